/*
 * Builds the menu rows from the engine's own list of choices, so a choice added there appears here
 * too, and closes with a row that has no action.
 */
#include "editor/OversamplingMenu.h"

std::vector<orvane::presets::SharedMenuItem> makeOversamplingMenuItems (AmpCore::OversamplingChoice current,
                                                                        const juce::String& productAndVersion,
                                                                        const std::function<void (AmpCore::OversamplingChoice)>& choose)
{
    std::vector<orvane::presets::SharedMenuItem> items;

    // Each row holds its own copy of the callback, which may run long after this function has
    // returned.
    for (const auto choice : AmpCore::oversamplingChoices)
        items.push_back ({ "Oversampling: " + AmpCore::oversamplingName (choice), choice == current, false, true,
                           [choose, choice] { if (choose) choose (choice); } });

    items.push_back ({ productAndVersion, false, false, false, {} });
    return items;
}
