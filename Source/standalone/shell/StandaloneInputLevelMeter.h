#pragma once

#include "standalone/audio/take/InputLevel.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace juce::gravlok_standalone
{
/** The chosen input's level as seven segments (drawn by the look-and-feel), polled every 50 ms.
    The level keeps its last value when the callbacks stop, so without a running input, or without
    callbacks arriving, the meter falls on its own. */
class StandaloneInputLevelMeter : public Component,
                                  private Timer
{
public:
    StandaloneInputLevelMeter (AudioDeviceManager& deviceManager, const InputLevel& inputLevel);
    ~StandaloneInputLevelMeter() override;

    void paint (Graphics&) override;

    /** The value drawn for a level: its cube root, with silence floored at 1e-5. */
    static float displayValue (float level);

    /** The level shown after one tick: the measured one while the input runs, otherwise the
        shown one halved, and 0 once it is below 1e-4. */
    static float nextLevel (float shown, float measured, bool inputRunning);

    /** A device that plays with at least one input channel on. */
    static bool isInputRunning (AudioIODevice* device);

    float getLevel() const noexcept { return level; }

private:
    void timerCallback() override;

    AudioDeviceManager& manager;
    const InputLevel& inputLevel;
    float level = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandaloneInputLevelMeter)
};
} // namespace juce::gravlok_standalone
