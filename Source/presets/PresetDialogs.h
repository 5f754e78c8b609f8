#pragma once

#include "ui/OrvDialogButton.h"
#include "ui/OrvGraDialogCard.h"

#include <functional>

/*  The preset flows' own modal dialogs: a name prompt, a confirmation and a message, each a
    640 x 224 card centred on an overlay that dims the parent and blocks clicks around it.
    A dialog acts once: input after its first callback is ignored until its overlay closes.
*/

namespace orvane::presets
{
using DialogButton = OrvDialogButton;

/** The dimming layer that owns one dialog. Nobody owns the overlay: it stays a child of its
    parent until close deletes it. */
class ModalOverlay : public juce::Component
{
public:
    ModalOverlay();

    void setContent (std::unique_ptr<juce::Component> dialog, juce::Component& parent, juce::Component* focusTarget);
    juce::Component* getContent() const noexcept { return content.get(); }

    /** Removes the overlay from its parent and deletes it (and the dialog). */
    void close();

    void paint (juce::Graphics&) override;
    void resized() override;
    void parentHierarchyChanged() override;

private:
    std::unique_ptr<juce::Component> content;
    juce::WeakReference<juce::Component> focusTarget;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModalOverlay)
};

/** The card, the header with maker and title, and the act-once guard shared by the dialogs. */
class OrvDialogBase : public OrvGraDialogCard
{
public:
    explicit OrvDialogBase (const juce::String& title);

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Runs the callback unless the dialog has acted already. */
    void act (const std::function<void()>& callback);
    bool hasActed() const noexcept { return acted; }
    const juce::String& getTitle() const noexcept { return title; }

protected:
    /** The message in its fitted box below the header. */
    void paintMessage (juce::Graphics&, const juce::String& message);

    juce::String title;
    juce::Label makerLabel, titleLabel;

private:
    bool acted = false;
};

/** A one-line name field with "SAVE" and "CANCEL". */
class OrvNamePrompt : public OrvDialogBase
{
public:
    class FocusTextEditor : public juce::TextEditor
    {
    public:
        std::function<void()> onFocusGained, onFocusLost;
        void focusGained (FocusChangeType) override;
        void focusLost (FocusChangeType) override;
    };

    class EditorBg : public juce::Component
    {
    public:
        void paint (juce::Graphics&) override;
        bool focused = false;
    };

    OrvNamePrompt (const juce::String& title, const juce::String& message, const juce::String& initialText,
                   std::function<void (const juce::String&)> onConfirm, std::function<void()> onCancel);

    void resized() override;
    void parentHierarchyChanged() override;

    void confirm();
    void cancel();

    FocusTextEditor& getField() noexcept { return field; }
    juce::Label& getMessageLabel() noexcept { return messageLabel; }
    DialogButton& getSaveButton() noexcept { return saveButton; }
    DialogButton& getCancelButton() noexcept { return cancelButton; }

private:
    std::function<void (const juce::String&)> onConfirm;
    std::function<void()> onCancel;
    juce::Label messageLabel;
    EditorBg fieldBackground;
    FocusTextEditor field;
    DialogButton saveButton, cancelButton;
    bool firstFocusRequested = false;
};

/** A message with one button. */
class OrvOK : public OrvDialogBase
{
public:
    OrvOK (const juce::String& title, const juce::String& message, std::function<void()> onDone, const juce::String& buttonText);

    void resized() override;
    void paintOverChildren (juce::Graphics& g) override { paintMessage (g, message); }
    bool keyPressed (const juce::KeyPress&) override;

    DialogButton& getButton() noexcept { return button; }
    const juce::String& getMessage() const noexcept { return message; }

private:
    std::function<void()> onDone;
    juce::String message;
    DialogButton button;
};

/** A question with a confirm and a cancel button. */
class OrvConfirm : public OrvDialogBase
{
public:
    OrvConfirm (const juce::String& title, const juce::String& message, std::function<void()> onConfirm,
                std::function<void()> onCancel, const juce::String& confirmText, const juce::String& cancelText);

    void resized() override;
    void paintOverChildren (juce::Graphics& g) override { paintMessage (g, message); }
    bool keyPressed (const juce::KeyPress&) override;

    DialogButton& getConfirmButton() noexcept { return confirmButton; }
    const juce::String& getMessage() const noexcept { return message; }
    DialogButton& getCancelButton() noexcept { return cancelButton; }

private:
    std::function<void()> onConfirm, onCancel;
    juce::String message;
    DialogButton confirmButton, cancelButton;
};

/** Each opens its dialog on the parent and returns the overlay, which closes itself (posted)
    after the dialog's first callback. */
ModalOverlay* showNamePrompt (juce::Component& parent, const juce::String& title, const juce::String& message,
                              const juce::String& initialText, std::function<void (const juce::String&)> onConfirm,
                              std::function<void()> onCancel);

ModalOverlay* showConfirmDialog (juce::Component& parent, const juce::String& title, const juce::String& message,
                                 std::function<void()> onConfirm, std::function<void()> onCancel,
                                 const juce::String& confirmText, const juce::String& cancelText);

ModalOverlay* showOkPrompt (juce::Component& parent, const juce::String& title, const juce::String& message,
                            std::function<void()> onDone, const juce::String& buttonText);
} // namespace orvane::presets
