#pragma once

#include <juce_core/juce_core.h>

namespace orvane::presets
{
/** What the preset controller needs of the state owner; the editor implements it. */
struct Provider
{
    virtual ~Provider() = default;

    /** The preset root folder; it need not exist. */
    virtual juce::File getPresetRoot() const = 0;
};
} // namespace orvane::presets
