/*
 * Ties the preset bar, the navigator, the popup menu and the dialogs together. Clicks on the bar
 * or in the popup end in the navigator for loading or in the provider for saving and deleting, and
 * the navigator's onLoaded brings a finished load back to update the name, flash and tell the
 * owner. After a save or delete the list is rescanned before the next load. Popup and dialog
 * callbacks can fire long after they were made, so those that reach back here hold a weak
 * reference and do nothing once the controller is gone.
 */
#include "presets/PresetController.h"

#include "presets/PresetDialogs.h"
#include "presets/PresetKeys.h"
#include "presets/PresetPopup.h"
#include "ui/OrvGlobalLNF.h"
#include "ui/SharedMenu.h"
#include "ui/SharedUntilShutdown.h"

namespace orvane::presets
{
namespace
{
// Loaded after a delete, and treated by promptSave as having no name worth suggesting.
constexpr const char* defaultKey = "Factory/Default";

/** The preset menu's own call-out look, distinct from the shared list menu's. */
class PresetMenuCalloutLnf : public TransparentCalloutLnf
{
};

// Asked before a save to see whether it would overwrite, and again afterwards to confirm that a
// file was really written.
bool isRealFile (const juce::File& file)
{
    return file.getFullPathName().isNotEmpty() && file.existsAsFile();
}
} // namespace

// Provider and parent must not be null, as both are dereferenced here. The navigator is given the
// options member, because the parameter has already been moved from.
Controller::Controller (Provider* providerToUse, juce::Component* parentComponent, Style styleToUse, Options optionsToUse)
    : provider (providerToUse), parent (parentComponent), style (styleToUse), options (std::move (optionsToUse)),
      navigator (*providerToUse, options), lookAndFeel (std::make_unique<OrvGlobalLNF>()),
      bar (std::make_unique<Bar> (*this)), flashOverlay (std::make_unique<FlashOverlay>())
{
    // Looks the callback up on each call, so one installed later through setCallbacks is still
    // reached.
    navigator.onBeforeLoad = [this] (const juce::String& key)
    {
        if (callbacks.onBeforeLoad)
            callbacks.onBeforeLoad (key);
    };
    navigator.onLoaded = [this] (const juce::String& key) { presetLoaded (key); };

    parent->setLookAndFeel (lookAndFeel.get());

    bar->applyStyle (style);
    bar->setVisible (true);
    parent->addAndMakeVisible (*bar);

    bar->flashOverlay = flashOverlay.get();
    bar->addChildComponent (*flashOverlay);
    // The overlay was attached after the bar was built, so the layout is run by hand to place it
    // over the name.
    bar->resized();

    updateDisplay();
}

Controller::~Controller()
{
    // The menu and dialogs go first, while everything their closing may touch still exists.
    dismissCallout (menuCallout);

    // An open dialog's callbacks would reach into this controller.
    for (auto& overlay : dialogOverlays)
        if (auto* open = dynamic_cast<ModalOverlay*> (overlay.getComponent()))
            open->close();

    // The parent holds a plain pointer to the look-and-feel, so it must be cleared before the
    // object is freed. If someone has since set another one, that is left in place.
    if (&parent->getLookAndFeel() == lookAndFeel.get())
        parent->setLookAndFeel (nullptr);   // tells the whole tree

    lookAndFeel.reset();
    bar.reset();
    flashOverlay.reset();
}

void Controller::setCallbacks (Callbacks newCallbacks)
{
    callbacks = std::move (newCallbacks);
}

void Controller::setCurrentPreset (const juce::String& key, bool isModified)
{
    navigator.setCurrentPreset (key, isModified);
    updateDisplay();
}

void Controller::refresh()
{
    navigator.rescan();
    updateDisplay();
}

bool Controller::tryLoad (const juce::String& key)
{
    return navigator.tryLoad (key);
}

void Controller::loadWithFallback (const juce::String& key)
{
    navigator.loadWithFallback (key);
}

void Controller::loadChosen (const juce::String& key)
{
    if (tryLoad (key))
        return;

    // The player asked for this preset by name: a fallback would silently replace the rig.
    const auto name = nameOfKey (key, options.separator);
    // openDialog runs this lambda before it returns, so it can borrow name by reference. Callbacks
    // that wait for a button need copies instead.
    openDialog ([&name] (juce::Component& p)
    {
        return showOkPrompt (p, "Load Failed", "The preset \"" + name + "\" could not be read.\n\nYour current settings are kept.", {}, "OK");
    });
}

void Controller::selectPrevious()
{
    navigator.selectPrevious();
}

void Controller::selectNext()
{
    navigator.selectNext();
}

// Runs for the loads the navigator reports. The owner's callback comes last, so it finds the name
// already updated and the flash started.
void Controller::presetLoaded (const juce::String& key)
{
    updateDisplay();
    flash();

    if (callbacks.onAfterLoad)
        callbacks.onAfterLoad (key);
}

void Controller::updateDisplay()
{
    auto& display = bar->getDisplayButton();
    // Sets the text member, which is what the button paints; its ordinary button text plays no
    // part.
    display.text = navigator.getDisplayText();
    display.repaint();
    display.setTooltip (getCurrentKey());
}

void Controller::flash()
{
    // An owner that supplies its own flash replaces the built-in one entirely.
    if (callbacks.onFlash)
    {
        callbacks.onFlash (*bar);
        return;
    }

    if (flashOverlay == nullptr)
        return;

    // Puts the overlay back if it has lost its parent; its bounds are then taken afresh from the
    // name display.
    if (flashOverlay->getParentComponent() == nullptr)
        bar->addChildComponent (*flashOverlay);

    flashOverlay->setBounds (bar->getDisplayButton().getBounds());
    flashOverlay->toFront (false);
    flashOverlay->arm (style.flashInMs, style.flashOutMs, style.flashAlpha);
}

Controller::FlashOverlay* Controller::getFlashOverlay() const noexcept
{
    return flashOverlay.get();
}

bool Controller::isFactoryKey (const juce::String& key) const
{
    // When the option is set it decides alone, and the provider is not asked.
    return options.isFactoryOverride ? options.isFactoryOverride (key) : provider->isFactoryPreset (key);
}

//==============================================================================
std::vector<PresetMenuRow> Controller::makeMenuRows() const
{
    return buildPresetMenuRows (navigator.getListing(), getCurrentKey(), options.separator,
                                { (bool) callbacks.onSelectUserIRs, (bool) callbacks.onReloadDefaultIRs });
}

// Works as a toggle: the first press opens the menu, and a press while it is open closes it and
// starts a short lockout.
void Controller::showPresetMenu()
{
    const auto now = juce::Time::getMillisecondCounter();

    // Ignores presses during the lockout. With a delay of 200 ms, a menu closed at 10000 stays
    // shut to presses until about 10200.
    if (isBeforeReopenTime (now, menuReopenTime))
        return;

    if (menuCallout != nullptr)
    {
        // The close is reported right here, so the polling timer must stop first or it would
        // report the same close again.
        stopTimer();
        dismissCallout (menuCallout);
        menuReopenTime = juce::Time::getMillisecondCounter() + (juce::uint32) style.menuReopenDelayMs;

        if (callbacks.onMenuClosed)
            callbacks.onMenuClosed();

        return;
    }

    // Picks up preset files added or removed since the last scan before the rows are built.
    navigator.rescan();

    juce::WeakReference<Controller> self (this);
    // Turns a pointer to a callback member into a click handler that looks the callback up when
    // clicked, so an empty one is skipped.
    const auto hook = [self] (std::function<void()> Callbacks::*member)
    {
        return [self, member]
        {
            if (self != nullptr && self->callbacks.*member)
                (self->callbacks.*member)();
        };
    };

    auto popup = std::make_unique<Popup> (
        *this, style, getCurrentKey(), makeMenuRows(),
        [self] (const juce::String& key) { if (self != nullptr) self->loadChosen (key); },
        [self] { if (self != nullptr) self->promptSave(); },
        [self] { if (self != nullptr) self->confirmDelete(); },
        hook (&Callbacks::onSelectUserIRs), hook (&Callbacks::onReloadDefaultIRs));
    popup->deleteAllowed = ! isFactoryKey (getCurrentKey());

    const auto barBounds = bar->getBounds();
    // With rows of 30 px and a limit of 10, 14 rows give 308 px and 3 rows give 98.
    const auto height = style.rowHeight * juce::jmin (style.maxVisibleRows, popup->getNumRows()) + 8;
    popup->setSize (barBounds.getWidth(), height);
    // The box takes ownership of the popup below, so a plain pointer is kept for the calls that
    // follow.
    auto* content = popup.get();

    auto& box = juce::CallOutBox::launchAsynchronously (std::move (popup), barBounds, parent);
    // The shared look is not a member of this controller, so the box can keep using it if it is
    // deleted later.
    box.setLookAndFeel (&SharedUntilShutdown<PresetMenuCalloutLnf>::get());
    box.setArrowSize (0.0f);
    // Overrides the size the box worked out for itself, so that the menu is exactly as wide as the
    // bar.
    box.setBounds (box.getX(), box.getY(), barBounds.getWidth(), height);
    const juce::Point<int> topLeft (barBounds.getX(), barBounds.getBottom() + 6);
    box.setTopLeftPosition (topLeft);

    // The box lays itself out once more after its first resize.
    juce::Component::SafePointer<juce::CallOutBox> safeBox (&box);
    // The box may already have been closed when the delay ends, hence the safe pointer.
    juce::Timer::callAfterDelay (1, [safeBox, topLeft]
                                 {
                                     if (safeBox != nullptr)
                                         safeBox->setTopLeftPosition (topLeft);
                                 });

    box.setAlpha (0.0f);
    // A click outside closes the menu without also pressing whatever lies beneath it.
    box.setDismissalMouseClicksAreAlwaysConsumed (true);
    // The target bounds equal the current ones, so alpha alone is animated, from 0 to 1 in 150 ms.
    juce::Desktop::getInstance().getAnimator().animateComponent (&box, box.getBounds(), 1.0f, 150, false, 1.0, 1.0);

    menuCallout = &box;

    if (callbacks.onMenuShown)
        callbacks.onMenuShown();

    // The box can close by itself, so the timer polls for its disappearance and onMenuClosed may
    // come some 33 ms late.
    startTimer (33);
    content->setCalloutAnchor (topLeft);

    // JUCE expects a component to be on screen before it takes the keyboard focus.
    if (content->isShowing())
        content->grabKeyboardFocus();
    // Repaints the buttons so that they read the popup flag again.
    bar->repaint();
}

void Controller::timerCallback()
{
    // While the box lives there is nothing to do; once its pointer is null, the buttons drop their
    // forced hover and the owner is told.
    if (menuCallout != nullptr)
        return;

    stopTimer();
    bar->repaint();

    if (callbacks.onMenuClosed)
        callbacks.onMenuClosed();
}

//==============================================================================
template <typename ShowDialog>
void Controller::openDialog (ShowDialog&& show)
{
    // Drops entries whose dialogs have been deleted, so the list does not grow with every prompt.
    dialogOverlays.erase (std::remove (dialogOverlays.begin(), dialogOverlays.end(), nullptr), dialogOverlays.end());
    dialogOverlays.emplace_back (show (*parent));
}

void Controller::promptSave()
{
    const auto key = getCurrentKey();
    auto initial = juce::String ("My Preset");

    // Suggests the current preset's name, but falls back to "My Preset" for a blank key or the
    // default preset, whatever its letter case.
    if (key.trim().isNotEmpty() && ! key.equalsIgnoreCase (defaultKey))
        initial = nameOfKey (key, options.separator).trim();

    juce::WeakReference<Controller> self (this);
    openDialog ([&] (juce::Component& p)
    {
        return showNamePrompt (p, "Save Preset", "Enter a name for the new preset", initial,
                               [self] (const juce::String& typed) { if (self != nullptr) self->saveWithName (typed); }, {});
    });
}

void Controller::saveWithName (const juce::String& typedText)
{
    const auto name = sanitisePresetName (typedText);

    // Tested after cleaning, so typed text of which nothing remains is refused as well.
    if (name.isEmpty())
    {
        openDialog ([] (juce::Component& p) { return showOkPrompt (p, "Invalid Name", "Enter a preset name to continue.", {}, "OK"); });
        return;
    }

    // Key and file are fixed together here, so a later confirmation writes exactly what was asked
    // about. The key starts with "User/" whatever is currently loaded.
    const PendingWrite pending { "User/" + name, provider->getFileForKey ("User/" + name) };

    if (! isRealFile (pending.file))
    {
        // Nothing is there to replace, so the provider is called without leave to overwrite; that
        // is given after the question below.
        writePreset (pending, false);
        return;
    }

    juce::WeakReference<Controller> self (this);
    openDialog ([&] (juce::Component& p)
    {
        return showConfirmDialog (p, "Overwrite Preset", "A preset called \"" + name + "\" already exists. Overwrite it?",
                                  [self, pending] { if (self != nullptr) self->writePreset (pending, true); }, {},
                                  "OVERWRITE", "CANCEL");
    });
}

void Controller::writePreset (const PendingWrite& pending, bool overwrite)
{
    const auto ok = provider->savePreset (pending.key, overwrite);

    // The provider's word is not enough: the file must also exist and hold at least one byte,
    // otherwise the failure dialog appears.
    if (ok && isRealFile (pending.file) && pending.file.getSize() > 0)
    {
        // Rescans first, so the navigator's list is up to date when the new preset is loaded.
        refresh();
        loadWithFallback (pending.key);
        return;
    }

    openDialog ([] (juce::Component& p)
    {
        return showOkPrompt (p, "Save Failed", "Could not write the preset file.\n\nPlease try a different name.", {}, "OK");
    });
}

void Controller::confirmDelete()
{
    const auto key = getCurrentKey();

    if (key.isEmpty())
        return;

    // Checked here again, independently of the popup's deleteAllowed, so a factory key stops at
    // this point however the call was made.
    if (isFactoryKey (key))
    {
        openDialog ([] (juce::Component& p) { return showOkPrompt (p, "Delete Preset", "Factory presets cannot be deleted.", {}, "DONE"); });
        return;
    }

    juce::WeakReference<Controller> self (this);
    openDialog ([&] (juce::Component& p)
    {
        // Captures the key by value, so the preset named in the question is the one deleted, even
        // if another is loaded meanwhile.
        return showConfirmDialog (p, "Delete Preset",
                                  "Are you sure you want to permanently delete\n\"" + nameOfKey (key, options.separator) + "\"?",
                                  [self, key] { if (self != nullptr) self->deleteCurrent (key); }, {}, "DELETE", "CANCEL");
    });
}

void Controller::deleteCurrent (const juce::String& key)
{
    // On success the list is rescanned and the default preset loaded in place of the deleted one;
    // on failure the current selection is left as it was.
    if (provider->deletePreset (key))
    {
        refresh();
        loadWithFallback (defaultKey);
        return;
    }

    openDialog ([] (juce::Component& p)
    {
        return showOkPrompt (p, "Delete Failed", "Could not delete the preset file.\n\nPlease check file permissions.", {}, "OK");
    });
}
} // namespace orvane::presets
