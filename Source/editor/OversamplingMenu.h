#pragma once

#include "engine/Oversampling.h"
#include "ui/SharedMenu.h"

#include <functional>
#include <vector>

/** The wordmark's menu rows: "Oversampling: Off" .. "Oversampling: 8x", the current choice
    ticked, each calling choose with its choice; last the product name and version, which only
    informs. */
std::vector<orvane::presets::SharedMenuItem> makeOversamplingMenuItems (AmpCore::OversamplingChoice current,
                                                                        const juce::String& productAndVersion,
                                                                        const std::function<void (AmpCore::OversamplingChoice)>& choose);
