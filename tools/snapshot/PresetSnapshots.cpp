#include "PresetSnapshots.h"

#include "presets/PresetController.h"
#include "presets/PresetDialogs.h"
#include "presets/ShippedPresets.h"
#include "processor/GravlokAudioProcessor.h"
#include "processor/PresetFolder.h"
#include "processor/StateTree.h"
#include "processor/TemporaryHome.h"

namespace
{
using orvane::presets::Controller;

template <typename Type>
Type* findChild (juce::Component& parent)
{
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
    while (auto* overlay = findChild<orvane::presets::ModalOverlay> (editor))
        overlay->close();
}
} // namespace

int writePresetSnapshots (juce::Component& editor, GravlokAudioProcessor& processor,
                          const std::function<bool (const char*, juce::Rectangle<int>)>& write)
{
    auto* bar = findChild<Controller::Bar> (editor);

    if (bar == nullptr)
        return 1;

    const testsupport::ScopedTemporaryHome home;
    const auto stateType = StateTags::stateType.toString();
    prepareShippedPresets (getPresetRootFolder(), stateType, orvane::presets::listShippedPresets (stateType));

    auto& controller = bar->getController();
    controller.refresh();
    controller.loadWithFallback ("Factory/Default");
    settle (100);

    int failures = 0;
    const auto shot = [&] (const char* name, juce::Rectangle<int> area) { failures += write (name, area) ? 0 : 1; };
    const auto barArea = bar->getBounds().expanded (8);

    shot ("preset-bar.png", barArea);

    if (auto* gain = processor.parameters.getParameter ("inputGain"))
        gain->setValueNotifyingHost (0.8f);

    settle (100);   // the editor's timer pushes the modified mark
    shot ("preset-bar-modified.png", barArea);
    controller.loadWithFallback ("Factory/Default");

    controller.showPresetMenu();

    if (auto* box = controller.getMenuCallout())
        juce::Desktop::getInstance().getAnimator().cancelAnimation (box, true);

    shot ("preset-menu.png", editor.getLocalBounds());
    controller.showPresetMenu();
    settle (300);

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
    dialog ("preset-dialog-overwrite.png", [&] { controller.saveWithName ("My Tone"); });
    dialog ("preset-dialog-delete.png", [&] { controller.confirmDelete(); });
    dialog ("preset-dialog-delete-failed.png", [&] { controller.deleteCurrent ("User/Missing"); });

    getPresetRootFolder().getChildFile ("User/Folder.orv").createDirectory();
    dialog ("preset-dialog-save-failed.png", [&] { controller.saveWithName ("Folder"); });

    controller.loadWithFallback ("Factory/Default");
    dialog ("preset-dialog-factory-delete.png", [&] { controller.confirmDelete(); });
    closeDialogs (editor);
    return failures;
}
