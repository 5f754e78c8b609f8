/*
 * Owns a stack of dialog hosts and opens, orders and closes them, so that dialogs can be tested
 * without a full editor. The newest host is last in openDialogs and is kept in front. A dialog
 * asks to be closed through a callback that leads back to closeDialog, which destroys the host and
 * returns the keyboard focus.
 */
#pragma once

#include "editor/ComponentTree.h"
#include "editor/DialogHost.h"
#include "editor/OverlayClickCatcher.h"
#include "editor/OrvGraDialogLookAndFeel.h"
#include "editor/OrvGraOkDialogContent.h"

#include <vector>

namespace uitest
{
/** The editor's dialog operations on a plain component, as the editor window runs them. */
class DialogTestEditor : public juce::Component
{
public:
    DialogTestEditor()
    {
        setWantsKeyboardFocus (true);
        setSize (992, 720);
    }

    ~DialogTestEditor() override
    {
        // Set first, so that a close request still held elsewhere returns without touching the
        // list.
        isBeingDestroyed = true;
        closeAllDialogs();
    }

    void showOkDialog (const juce::String& title, const juce::String& message, std::function<void()> onClose,
                       const juce::String& buttonText)
    {
        auto host = std::make_unique<DialogHost>();
        host->setLookAndFeel (&sharedDialogLookAndFeel());

        // The content below receives its own copy of the request, which clearing requestClose on
        // the host does not disarm. These pointers turn null once their component is deleted, so a
        // late call does nothing.
        juce::Component::SafePointer<DialogTestEditor> editor (this);
        juce::Component::SafePointer<DialogHost> hostPointer (host.get());
        host->requestClose = [editor, hostPointer]
        {
            if (editor != nullptr && hostPointer != nullptr && ! editor->isBeingDestroyed)
                editor->closeDialog (hostPointer.getComponent());
        };

        host->content = std::make_unique<OrvGraOkDialogContent> (title, message, host->requestClose, std::move (onClose), buttonText);
        host->addAndMakeVisible (*host->content);
        addAndMakeVisible (*host);
        host->setBounds (getLocalBounds());
        openDialogs.push_back (std::move (host));
        bringOverlaysToFront();

        if (isShowing())
            openDialogs.back()->grabKeyboardFocus();
    }

    void closeDialog (DialogHost* host)
    {
        const auto found = std::find_if (openDialogs.begin(), openDialogs.end(), [host] (const auto& h) { return h.get() == host; });

        // A null host or one already closed is ignored, so a repeated close does no harm.
        if (host == nullptr || found == openDialogs.end())
            return;

        host->requestClose = nullptr;
        resetLookAndFeelRecursive (*host);
        removeChildComponent (host);
        // Destroys the host, so the pointer must not be used after this.
        openDialogs.erase (found);

        if (! isBeingDestroyed)
        {
            bringOverlaysToFront();

            if (isShowing())
                grabKeyboardFocus();
        }
    }

    void closeAllDialogs()
    {
        for (auto& host : openDialogs)
        {
            host->requestClose = nullptr;
            resetLookAndFeelRecursive (*host);
            removeChildComponent (host.get());
        }

        openDialogs.clear();
    }

    void bringOverlaysToFront()
    {
        // The last one raised ends up on top, which is the newest. Passing false leaves the focus
        // where it is.
        for (auto& host : openDialogs)
            if (host->getParentComponent() == this)
                host->toFront (false);
    }

    int keysSeen = 0;
    bool keyPressed (const juce::KeyPress&) override
    {
        // Counts keys that no dialog consumed, and consumes them here.
        ++keysSeen;
        return true;
    }

    std::vector<std::unique_ptr<DialogHost>> openDialogs;
    bool isBeingDestroyed = false;
};

inline OrvGraOkDialogContent& contentOf (DialogHost& host)
{
    return *dynamic_cast<OrvGraOkDialogContent*> (host.content.get());
}
} // namespace uitest
