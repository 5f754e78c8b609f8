/*
 * A 50 ms timer polls the device manager's input level and repaints the meter only after a change
 * of more than 0.005.
 */
#include "standalone/StandaloneInputLevelMeter.h"

namespace juce::gravlok_standalone
{
StandaloneInputLevelMeter::StandaloneInputLevelMeter (AudioDeviceManager& deviceManager)
    : levelGetter (deviceManager.getInputLevelGetter())
{
    startTimer (50);
}

StandaloneInputLevelMeter::~StandaloneInputLevelMeter()
{
    stopTimer();
    levelGetter = nullptr;
}

float StandaloneInputLevelMeter::displayValue (float value)
{
    // This is a cube root, which lifts quiet levels: 0.001 shows as 0.1. The lower limit keeps the
    // logarithm off zero.
    return std::exp (std::log (jmax (value, 1.0e-5f)) / 3.0f);
}

void StandaloneInputLevelMeter::timerCallback()
{
    if (! isShowing())
    {
        // A hidden meter starts again from zero.
        level = 0.0f;
        return;
    }

    const auto current = levelGetter != nullptr ? (float) levelGetter->getCurrentLevel() : 0.0f;

    if (std::abs (current - level) > 0.005f)
    {
        level = current;
        repaint();
    }
}

void StandaloneInputLevelMeter::paint (Graphics& g)
{
    getLookAndFeel().drawLevelMeter (g, getWidth(), getHeight(), displayValue (level));
}
} // namespace juce::gravlok_standalone
