/*
 * Builds the overlay-and-card pairs behind the three show functions at the end. Each show function
 * creates the overlay first, wraps the caller's callbacks so that they also post its close, puts
 * them in a dialog and lets present attach the pair to the parent. A button or key then goes
 * through act, which passes on the first call; the wrapped callback runs the caller's code and
 * queues the deletion of overlay and dialog together. The deletion must wait for the message loop,
 * because the call starts inside a button or key handler that belongs to the dialog being deleted.
 */
#include "presets/PresetDialogs.h"

#include "ui/OrvGraOkDialogContent.h"
#include "ui/SharedFonts.h"

namespace orvane::presets
{
namespace
{
const juce::Colour headerText { 0xfff2f0e9 };
const juce::Colour messageText { 0xffe6e3da };
const juce::Colour divider { 0xff2e2e2e };
const juce::Colour fieldFill { 0xff2d2d2d };
const juce::Colour accent { 0xffd368ac };
// Each dialog constructor sets this size, and the overlay reads it back from the content to centre
// the card.
constexpr int dialogWidth = 640, dialogHeight = 224;

// Lets callers pass an empty string for a button label and still get a readable button.
juce::String orDefault (const juce::String& text, const char* fallback)
{
    return text.isEmpty() ? juce::String (fallback) : text;
}

// Tests Shift, Ctrl and Alt only. The dialogs use it for Escape, not for Return.
bool isPlain (const juce::KeyPress& key)
{
    const auto m = key.getModifiers();
    return ! (m.isShiftDown() || m.isCtrlDown() || m.isAltDown());
}

// Accepts the key code or a carriage return or line feed character, so a key that reports only the
// character still counts. Modifiers are not tested.
bool isReturn (const juce::KeyPress& key)
{
    const auto c = key.getTextCharacter();
    return key.getKeyCode() == juce::KeyPress::returnKey || c == '\r' || c == '\n';
}

void placePair (juce::Component& left, juce::Component& right, int w, int h)
{
    // The pair is 276 wide: two buttons of 128 with a gap of 20. In a 640 x 224 card x0 is 182, so
    // the buttons start at x 182 and 330, both at y 170, leaving 22 below them.
    const auto x0 = (w - 276) / 2;
    left.setBounds (x0, h - 54, 128, 32);
    right.setBounds (x0 + 148, h - 54, 128, 32);
}

void postClose (juce::Component::SafePointer<ModalOverlay> overlay)
{
    // The pointer is tested here and again when the message runs, because the overlay can be
    // deleted in between, for example by a direct call to close.
    if (overlay != nullptr)
        juce::MessageManager::callAsync ([overlay]
                                         {
                                             if (overlay != nullptr)
                                                 overlay->close();
                                         });
}

/** The caller's callback, then the overlay's close posted once the callback has returned. */
template <typename... Args>
std::function<void (Args...)> thenClose (std::function<void (Args...)> callback, ModalOverlay& overlay)
{
    // Holds the overlay through a SafePointer, so a callback that outlives it or closes it itself
    // leaves a null pointer, not a dangling one.
    return [callback = std::move (callback), safe = juce::Component::SafePointer<ModalOverlay> (&overlay)] (Args... args)
    {
        // An empty callback is allowed: the dialog still closes.
        if (callback)
            callback (args...);

        postClose (safe);
    };
}

ModalOverlay* present (juce::Component& parent, ModalOverlay* overlay, std::unique_ptr<juce::Component> dialog,
                       juce::Component* focusTarget)
{
    // The order matters. Attaching the overlay triggers its parentHierarchyChanged, which takes
    // the focus only if the overlay is already showing, so the content, focus target and
    // visibility must be set before it is added.
    overlay->setContent (std::move (dialog), parent, focusTarget);
    overlay->setVisible (true);
    parent.addChildComponent (overlay);   // front-most; it takes the focus once it shows
    return overlay;
}
} // namespace

//==============================================================================
ModalOverlay::ModalOverlay()
{
    // The fill is translucent, so the parent has to be painted underneath.
    setOpaque (false);
    // The overlay catches clicks itself, which keeps them from the parent, while its children
    // still receive theirs.
    setInterceptsMouseClicks (true, true);
}

void ModalOverlay::setContent (std::unique_ptr<juce::Component> dialog, juce::Component& parent, juce::Component* target)
{
    // Replacing the pointer destroys any dialog held before.
    content = std::move (dialog);
    addAndMakeVisible (*content);
    setBounds (0, 0, parent.getWidth(), parent.getHeight());
    focusTarget = target;
    // Called directly because setBounds does not call it when the size is unchanged, and new
    // content would then stay unplaced.
    resized();
    repaint();
}

void ModalOverlay::close()
{
    if (auto* parent = getParentComponent())
    {
        parent->setMouseCursor (juce::MouseCursor::NormalCursor);
        parent->removeChildComponent (this);
        // Refreshes the pointer at once, without waiting for the next mouse move.
        juce::Desktop::getInstance().getMainMouseSource().forceMouseCursorUpdate();
    }

    // Must stay the last statement, since no member may be touched after it. It also requires that
    // the overlay was created with new.
    delete this;
}

void ModalOverlay::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0x80000000));
}

void ModalOverlay::resized()
{
    if (content == nullptr)
        return;

    // Content without a size gets 640 x 384. A 640 x 224 card in a 1000 x 600 parent lands at x
    // 500 - 320 = 180 and y 300 - 112 = 188.
    const auto w = content->getWidth() > 0 ? content->getWidth() : 640;
    const auto h = content->getHeight() > 0 ? content->getHeight() : 384;
    content->setBounds (getWidth() / 2 - w / 2, getHeight() / 2 - h / 2, w, h);
}

void ModalOverlay::parentHierarchyChanged()
{
    auto* parent = getParentComponent();

    // Removal from the parent, as in close, also ends up here and needs no layout or focus.
    if (parent == nullptr)
        return;

    setBounds (0, 0, parent->getWidth(), parent->getHeight());

    if (isShowing())
    {
        // Raises the overlay and asks for the focus; a live focus target then takes it over. The
        // target is held weakly, so one that has been deleted is skipped.
        toFront (true);

        if (auto* target = focusTarget.get())
            target->grabKeyboardFocus();
    }
}

//==============================================================================
OrvDialogBase::OrvDialogBase (const juce::String& t) : title (t)
{
    // Needed for the keyPressed handlers of the derived dialogs to receive Return and Escape.
    setWantsKeyboardFocus (true);

    for (auto* label : { &makerLabel, &titleLabel })
    {
        addAndMakeVisible (*label);
        label->setJustificationType (juce::Justification::centredLeft);
        label->setColour (juce::Label::textColourId, headerText);
        label->setInterceptsMouseClicks (false, false);
    }

    makerLabel.setText ("orvane  |", juce::dontSendNotification);
    makerLabel.setFont (makeMontserratBoldFont (16.0f));
    titleLabel.setText (title, juce::dontSendNotification);
    titleLabel.setFont (makeMontserratMediumFont (16.0f));
}

void OrvDialogBase::resized()
{
    const auto w = getWidth(), h = getHeight();
    const auto hw = juce::jmax (0, w - 24);
    const auto hh = h < 48 ? juce::jmax (0, h - 12) : 36;
    // The title starts where the measured maker text ends. The limit to hw keeps the title's width
    // from going negative in a narrow card: at width 640 hw is 616, and a maker text of 60 leaves
    // 556 for the title.
    const auto makerWidth = juce::jmin (hw, measureTextWidth (makerLabel.getFont(), makerLabel.getText()));
    makerLabel.setBounds (12, 6, makerWidth, hh);
    titleLabel.setBounds (12 + makerWidth, 6, hw - makerWidth, hh);
}

void OrvDialogBase::paint (juce::Graphics& g)
{
    // The card goes first, or it would paint over the divider.
    OrvGraDialogCard::paint (g);
    g.setColour (divider);
    g.fillRect (12, juce::jmin (getHeight(), 48), getWidth() - 24, 1);
}

void OrvDialogBase::act (const std::function<void()>& callback)
{
    // The flag is set before the callback runs, so a second click or key arriving during the
    // callback is ignored too. An empty callback also uses up the single action.
    if (std::exchange (acted, true))
        return;

    if (callback)
        callback();
}

void OrvDialogBase::paintMessage (juce::Graphics& g, const juce::String& message)
{
    const auto w = getWidth(), h = getHeight();
    g.setColour (messageText);
    g.setFont (makeMontserratMediumFont (16.0f));
    // Takes 12, 56 and 44 off the height, stopping at zero: a height of 224 gives 212, then 156,
    // then 112. The text may shrink or wrap to at most six lines to fit.
    const auto boxHeight = juce::jmax (0, juce::jmax (0, juce::jmax (0, h - 12) - 56) - 44);
    g.drawFittedText (message, 14, 62, juce::jmax (0, w - 28), boxHeight, juce::Justification::centred, 6);
}

//==============================================================================
void OrvNamePrompt::FocusTextEditor::focusGained (FocusChangeType cause)
{
    // The editor's own focus handling runs before the hook.
    juce::TextEditor::focusGained (cause);

    if (onFocusGained)
        onFocusGained();
}

void OrvNamePrompt::FocusTextEditor::focusLost (FocusChangeType cause)
{
    juce::TextEditor::focusLost (cause);

    if (onFocusLost)
        onFocusLost();
}

void OrvNamePrompt::EditorBg::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (fieldFill);
    g.fillRoundedRectangle (bounds, 12.0f);

    if (focused)
    {
        g.setColour (juce::Colours::white);
        // Insetting by half a pixel keeps the one-pixel outline inside the component, where it is
        // not clipped.
        g.drawRoundedRectangle (bounds.reduced (0.5f), 12.0f, 1.0f);
    }
}

OrvNamePrompt::OrvNamePrompt (const juce::String& t, const juce::String& message, const juce::String& initialText,
                              std::function<void (const juce::String&)> confirmed, std::function<void()> cancelled)
    : OrvDialogBase (t), onConfirm (std::move (confirmed)), onCancel (std::move (cancelled)),
      saveButton ("SAVE", makeMontserratMediumFont (16.0f)), cancelButton ("CANCEL", makeMontserratMediumFont (16.0f))
{
    addAndMakeVisible (messageLabel);
    messageLabel.setText (message, juce::dontSendNotification);
    messageLabel.setFont (makeMontserratMediumFont (15.0f));
    messageLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    messageLabel.setJustificationType (juce::Justification::centred);

    // Added before the field so that it lies behind it; the field's own background and outlines
    // are transparent to let it show.
    addAndMakeVisible (fieldBackground);
    addAndMakeVisible (field);
    field.setFont (makeMontserratMediumFont (16.0f));
    field.setMultiLine (false);
    field.setReturnKeyStartsNewLine (false);
    field.setJustification (juce::Justification::centred);
    field.setSelectAllWhenFocused (true);
    field.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    field.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    field.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    field.setColour (juce::TextEditor::textColourId, juce::Colours::white);
    field.setColour (juce::TextEditor::highlightColourId, juce::Colour (0x42d368ac));
    field.setColour (juce::TextEditor::highlightedTextColourId, juce::Colours::white);
    field.setColour (juce::CaretComponent::caretColourId, accent);
    field.setColour (juce::ScrollBar::thumbColourId, juce::Colour (0x80ffffff));
    field.setColour (juce::ScrollBar::trackColourId, juce::Colour (0xff383838));
    // Comes after the font and text colour, which a TextEditor applies to text inserted later. The
    // false suppresses the change notification.
    field.setText (initialText, false);
    // The focused editor handles Return and Escape itself, so this dialog uses its hooks in place
    // of a keyPressed override.
    field.onReturnKey = [this] { confirm(); };
    field.onEscapeKey = [this] { cancel(); };
    field.onFocusGained = [this] { fieldBackground.focused = true; fieldBackground.repaint(); };
    field.onFocusLost = [this] { fieldBackground.focused = false; fieldBackground.repaint(); };

    addAndMakeVisible (saveButton);
    addAndMakeVisible (cancelButton);
    saveButton.onClick = [this] { confirm(); };
    cancelButton.onClick = [this] { cancel(); };
    // Triggers resized, which places the children created above.
    setSize (dialogWidth, dialogHeight);
}

void OrvNamePrompt::confirm()
{
    // Trims the name, so "  Lead  " arrives as "Lead". An empty name is passed on as well;
    // rejecting it is left to the callback.
    act ([this] { if (onConfirm) onConfirm (field.getText().trim()); });
}

void OrvNamePrompt::cancel()
{
    act (onCancel);
}

void OrvNamePrompt::resized()
{
    OrvDialogBase::resized();
    const auto w = getWidth(), h = getHeight();
    const auto m = juce::jmin (h, 48);
    // Centres a 122-high block between the header and the bottom edge. At height 224, m is 48 and
    // c is 48 + 54 / 2 = 75, so the message starts at y 65 and the field at y 95, clear of the
    // buttons at y 170.
    const auto c = m + juce::jmax (0, (h - m - 122) / 2);
    messageLabel.setBounds (12, c - 10, juce::jmax (0, w - 24), 16);
    fieldBackground.setBounds (24, c + 20, juce::jmax (0, w - 48), 32);
    field.setBounds (fieldBackground.getBounds());
    placePair (saveButton, cancelButton, w, h);
}

void OrvNamePrompt::parentHierarchyChanged()
{
    // The flag is set only once there is a parent, so the focus is requested a single time per
    // dialog.
    if (getParentComponent() == nullptr || std::exchange (firstFocusRequested, true))
        return;

    juce::Component::SafePointer<FocusTextEditor> safeField (&field);
    // The first call comes from setContent, before the overlay is attached, when the field cannot
    // take the focus yet. Posting the request lets present finish, and the field then takes the
    // focus from the prompt. The dialog may be gone or hidden by then, hence the test.
    juce::MessageManager::callAsync ([safeField]
                                     {
                                         if (safeField != nullptr && safeField->isShowing())
                                         {
                                             safeField->grabKeyboardFocus();
                                             safeField->selectAll();
                                         }
                                     });
}

//==============================================================================
OrvOK::OrvOK (const juce::String& t, const juce::String& m, std::function<void()> done, const juce::String& buttonText)
    : OrvDialogBase (t), onDone (std::move (done)), message (m),
      button (orDefault (buttonText, "OK"), makeMontserratMediumFont (16.0f))
{
    addAndMakeVisible (button);
    button.onClick = [this] { act (onDone); };
    setSize (dialogWidth, dialogHeight);
}

void OrvOK::resized()
{
    OrvDialogBase::resized();
    button.setBounds ((getWidth() - 128) / 2, getHeight() - 54, 128, 32);
}

bool OrvOK::keyPressed (const juce::KeyPress& key)
{
    // With a single button, Escape and Return both mean done. The key is consumed even if the
    // dialog has already acted.
    if ((isPlain (key) && key.isKeyCode (juce::KeyPress::escapeKey)) || isReturn (key))
    {
        act (onDone);
        return true;
    }

    return false;
}

//==============================================================================
OrvConfirm::OrvConfirm (const juce::String& t, const juce::String& m, std::function<void()> confirmed,
                        std::function<void()> cancelled, const juce::String& confirmText, const juce::String& cancelText)
    : OrvDialogBase (t), onConfirm (std::move (confirmed)), onCancel (std::move (cancelled)), message (m),
      confirmButton (orDefault (confirmText, "OK"), makeMontserratMediumFont (16.0f)),
      cancelButton (orDefault (cancelText, "CANCEL"), makeMontserratMediumFont (16.0f))
{
    addAndMakeVisible (confirmButton);
    addAndMakeVisible (cancelButton);
    confirmButton.onClick = [this] { act (onConfirm); };
    cancelButton.onClick = [this] { act (onCancel); };
    setSize (dialogWidth, dialogHeight);
}

void OrvConfirm::resized()
{
    OrvDialogBase::resized();
    placePair (confirmButton, cancelButton, getWidth(), getHeight());
}

bool OrvConfirm::keyPressed (const juce::KeyPress& key)
{
    // Escape cancels and Return confirms; other keys are reported as unhandled so JUCE can offer
    // them to the parent components.
    if (isPlain (key) && key.isKeyCode (juce::KeyPress::escapeKey))
    {
        act (onCancel);
        return true;
    }

    if (isReturn (key))
    {
        act (onConfirm);
        return true;
    }

    return false;
}

//==============================================================================
ModalOverlay* showNamePrompt (juce::Component& parent, const juce::String& title, const juce::String& message,
                              const juce::String& initialText, std::function<void (const juce::String&)> onConfirm,
                              std::function<void()> onCancel)
{
    // Created before the dialog because both wrapped callbacks need a pointer to it.
    auto* overlay = new ModalOverlay();
    auto dialog = std::make_unique<OrvNamePrompt> (title, message, initialText, thenClose (std::move (onConfirm), *overlay),
                                                   thenClose (std::move (onCancel), *overlay));
    // Taken before the dialog is moved away. The target is the prompt itself; its posted request
    // moves the focus on to the text field.
    auto* focus = dialog.get();
    return present (parent, overlay, std::move (dialog), focus);
}

ModalOverlay* showConfirmDialog (juce::Component& parent, const juce::String& title, const juce::String& message,
                                 std::function<void()> onConfirm, std::function<void()> onCancel,
                                 const juce::String& confirmText, const juce::String& cancelText)
{
    auto* overlay = new ModalOverlay();
    auto dialog = std::make_unique<OrvConfirm> (title, message, thenClose (std::move (onConfirm), *overlay),
                                                thenClose (std::move (onCancel), *overlay), confirmText, cancelText);
    // Without a focus target, the focus request made when the overlay comes to the front is the
    // only one.
    return present (parent, overlay, std::move (dialog), nullptr);
}

ModalOverlay* showOkPrompt (juce::Component& parent, const juce::String& title, const juce::String& message,
                            std::function<void()> onDone, const juce::String& buttonText)
{
    auto* overlay = new ModalOverlay();
    auto dialog = std::make_unique<OrvOK> (title, message, thenClose (std::move (onDone), *overlay), buttonText);
    return present (parent, overlay, std::move (dialog), nullptr);
}
} // namespace orvane::presets
