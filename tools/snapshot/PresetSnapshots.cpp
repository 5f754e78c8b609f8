/*
 * Drives the preset controller of a live editor through its states and hands pictures of them to
 * the caller's writers. The steps build on one another: the factory preset is loaded, changed and
 * reloaded, a user preset is saved, and the dialogs then depend on which preset is current and
 * what is already on disk. Failed pictures are counted and the run goes on.
 */
#include "PresetSnapshots.h"

#include "presets/PresetController.h"
#include "presets/PresetDialogs.h"
#include "presets/PresetPopup.h"
#include "processor/GravlokAudioProcessor.h"
#include "processor/PresetFolder.h"
#include "processor/ShippedPresets.h"
#include "processor/StateTree.h"
#include "processor/TemporaryHome.h"

namespace
{
using orvane::presets::Controller;

template <typename Type>
Type* findChild (juce::Component& parent)
{
    // Direct children only, not deeper ones; the first match wins.
    for (auto* child : parent.getChildren())
        if (auto* found = dynamic_cast<Type*> (child))
            return found;

    return nullptr;
}

void settle (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

void closeDialogs (juce::Component& editor)
{
    // Ends only once close() has taken the overlay out of the editor's children.
    while (auto* overlay = findChild<orvane::presets::ModalOverlay> (editor))
        overlay->close();
}
} // namespace

int writePresetSnapshots (juce::Component& editor, GravlokAudioProcessor& processor, const SnapshotWriter& write,
                          const ImageWriter& writeImage)
{
    auto* bar = findChild<Controller::Bar> (editor);

    if (bar == nullptr)
        return 1;

    const testsupport::ScopedTemporaryHome home;
    const auto stateType = StateTags::stateType.toString();
    // The presets have to be on disk before refresh() and the first load.
    prepareShippedPresets (getPresetRootFolder(), stateType, orvane::presets::listShippedPresets (stateType));

    auto& controller = bar->getController();
    controller.refresh();
    controller.loadWithFallback ("Factory/Default");
    settle (400);   // past the editor's load flash

    int failures = 0;
    const auto shot = [&] (const char* name, juce::Rectangle<int> area) { failures += write (name, area) ? 0 : 1; };
    const auto barArea = bar->getBounds().expanded (8);

    shot ("preset-bar.png", barArea);

    // The value is normalised, so 0.8 is 80 % of the way along the parameter's range.
    if (auto* gain = processor.parameters.getParameter ("inputGain"))
        gain->setValueNotifyingHost (0.8f);

    settle (400);   // the editor's timer pushes the modified mark
    shot ("preset-bar-modified.png", barArea);
    controller.loadWithFallback ("Factory/Default");

    // The menu drawn where it opens: its card 6 px under the bar, as wide as the bar. The real
    // menu is modal and needs a window on screen.
    {
        Controller::Popup popup (controller, Controller::Style {}, controller.getCurrentKey(), controller.makeMenuRows(),
                                 {}, {}, {}, {}, {});
        popup.deleteAllowed = ! controller.isFactoryKey (controller.getCurrentKey());
        popup.setSize (bar->getWidth(), popup.getHeight());
        failures += writeImage ("preset-menu.png", [&] (float scale)
        {
            auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, scale);
            juce::Graphics g (image);
            // The scale comes before the origin, so the origin is given in editor units: at scale
            // 2 a bar bottom of 60 becomes 66, then pixel row 132.
            g.addTransform (juce::AffineTransform::scale (scale));
            g.setOrigin (bar->getX(), bar->getBottom() + 6);
            popup.paintEntireComponent (g, true);
            return image;
        }) ? 0 : 1;
    }

    // The dialog stays open after its picture; the next call or closeDialogs() clears it.
    const auto dialog = [&] (const char* name, const std::function<void()>& open)
    {
        closeDialogs (editor);
        open();
        shot (name, editor.getLocalBounds());
    };

    dialog ("preset-dialog-save.png", [&] { controller.promptSave(); });
    dialog ("preset-dialog-invalid-name.png", [&] { controller.saveWithName ("  "); });

    closeDialogs (editor);
    controller.saveWithName ("My Tone");
    settle (400);   // past the load flash
    shot ("preset-bar-saved.png", barArea);
    // Same name as the save above, so this one meets an existing preset.
    dialog ("preset-dialog-overwrite.png", [&] { controller.saveWithName ("My Tone"); });
    dialog ("preset-dialog-delete.png", [&] { controller.confirmDelete(); });
    dialog ("preset-dialog-delete-failed.png", [&] { controller.deleteCurrent ("User/Missing"); });
    dialog ("preset-dialog-load-failed.png", [&] { controller.loadChosen ("User/Missing"); });

    // A folder now holds the name the preset file would need, so the save below fails.
    getPresetRootFolder().getChildFile ("User/Folder.orv").createDirectory();
    dialog ("preset-dialog-save-failed.png", [&] { controller.saveWithName ("Folder"); });

    // confirmDelete() takes no key and works on the current preset, so a factory one has to be
    // loaded first.
    controller.loadWithFallback ("Factory/Default");
    dialog ("preset-dialog-factory-delete.png", [&] { controller.confirmDelete(); });
    closeDialogs (editor);
    return failures;
}
