#include "standalone/shell/StandaloneInputLevelMeter.h"

#include "standalone/audio/take/DeviceClock.h"

namespace juce::gravlok_standalone
{
StandaloneInputLevelMeter::StandaloneInputLevelMeter (AudioDeviceManager& deviceManager, const InputLevel& level)
    : manager (deviceManager), inputLevel (level)
{
    startTimer (50);
}

StandaloneInputLevelMeter::~StandaloneInputLevelMeter()
{
    stopTimer();
}

float StandaloneInputLevelMeter::displayValue (float value)
{
    return std::exp (std::log (jmax (value, 1.0e-5f)) / 3.0f);
}

float StandaloneInputLevelMeter::nextLevel (float shown, float measured, bool inputRunning)
{
    if (inputRunning)
        return measured;

    const auto fallen = shown * 0.5f;
    return fallen < 1.0e-4f ? 0.0f : fallen;
}

bool StandaloneInputLevelMeter::isInputRunning (AudioIODevice* device)
{
    return device != nullptr && device->isOpen() && device->isPlaying() && ! device->getActiveInputChannels().isZero();
}

void StandaloneInputLevelMeter::timerCallback()
{
    if (! isShowing())
    {
        level = 0.0f;
        return;
    }

    const auto measured = inputLevel.get();
    // A device that hangs still says it plays: only audio that arrives is shown.
    const auto running = isInputRunning (manager.getCurrentAudioDevice()) && inputLevel.isArriving (DeviceClock::now());
    const auto current = nextLevel (level, measured, running);

    // Small steps of a running input are skipped, but no step of the fall and not the last one
    // down to silence.
    if (current != level && (std::abs (current - level) > 0.005f || current == 0.0f || ! running))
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
