/*
 * Shows message dialogs as children that cover the whole editor. openDialogs owns each DialogHost,
 * and the host's requestClose leads from the content back to closeDialog, which destroys it.
 * Whenever a dialog opens or closes, the overlays are stacked again so that dialogs lie above the
 * tuner.
 */
#include "editor/GravlokAudioProcessorEditor.h"

#include "editor/ComponentTree.h"
#include "ui/OrvGraDialogLookAndFeel.h"
#include "ui/OrvGraOkDialogContent.h"
#include "views/TunerComponent.h"

#include <algorithm>

void GravlokAudioProcessorEditor::showOkDialog (const juce::String& title, const juce::String& message,
                                                std::function<void()> onClose, const juce::String& buttonText)
{
    auto host = std::make_unique<DialogHost>();

    if (&host->getLookAndFeel() != &sharedDialogLookAndFeel())
        host->setLookAndFeel (&sharedDialogLookAndFeel());

    juce::Component::SafePointer<GravlokAudioProcessorEditor> safeEditor (this);
    juce::Component::SafePointer<DialogHost> safeHost (host.get());

    // The callback can outlive the editor or the dialog, so it holds safe pointers to both and
    // does nothing once either is gone.
    host->requestClose = [safeEditor, safeHost]
    {
        if (safeEditor != nullptr && safeHost != nullptr && ! safeEditor->isBeingDestroyed)
            safeEditor->closeDialog (safeHost.getComponent());
    };

    host->content = std::make_unique<OrvGraOkDialogContent> (title, message, host->requestClose, std::move (onClose), buttonText);
    host->addAndMakeVisible (*host->content);

    addAndMakeVisible (*host);
    host->setBounds (getLocalBounds());

    // Ownership moves into the list on the next line, which must happen before the restacking for
    // this dialog to be raised too.
    auto* hostPointer = host.get();
    openDialogs.push_back (std::move (host));
    bringOverlaysToFront();

    if (hostPointer->isShowing())
        hostPointer->grabKeyboardFocus();
}

void GravlokAudioProcessorEditor::showMessage (const juce::String& title, const juce::String& message, std::function<void()> onClose)
{
    showOkDialog (title, message, std::move (onClose), "OK");
}

void GravlokAudioProcessorEditor::closeDialog (DialogHost* host)
{
    // The pointer is only compared, not followed, until it is found in the list, so closing a
    // dialog twice is harmless.
    const auto found = std::find_if (openDialogs.begin(), openDialogs.end(), [host] (const auto& h) { return h.get() == host; });

    if (host == nullptr || found == openDialogs.end())
        return;

    // The erase below destroys the host, so everything that still touches it comes first.
    host->requestClose = nullptr;
    resetLookAndFeelRecursive (*host);
    removeChildComponent (host);
    openDialogs.erase (found);

    if (! isBeingDestroyed)
    {
        bringOverlaysToFront();

        if (isShowing())
            grabKeyboardFocus();
    }
}

void GravlokAudioProcessorEditor::closeAllDialogs()
{
    for (auto& host : openDialogs)
    {
        host->requestClose = nullptr;
        resetLookAndFeelRecursive (*host);
        removeChildComponent (host.get());
    }

    openDialogs.clear();
}

void GravlokAudioProcessorEditor::bringOverlaysToFront()
{
    const auto raise = [this] (juce::Component* c)
    {
        // Passing false leaves the keyboard focus alone. Each call puts its component above those
        // raised before, so the call order is the stacking order.
        if (c != nullptr && c->getParentComponent() == this)
            c->toFront (false);
    };

    raise (tunerClickCatcher.get());
    raise (tunerView.get());

    for (auto& host : openDialogs)
        raise (host.get());
}

void GravlokAudioProcessorEditor::resetLookAndFeelRecursive (juce::Component& component)
{
    ::resetLookAndFeelRecursive (component);
}
