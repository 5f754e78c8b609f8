/*
 * Keeps recent input in one ring per channel and blends a delayed copy of it over the processed
 * block. After prepare, each block needs write before its input is overwritten, then mix, which
 * reads from the blockStart and inputsWritten that write left. The counters bypassPosition and
 * tapPosition persist between blocks, so a fade can span several.
 */
#include "processor/HostBypass.h"

#include "engine/FirstTouch.h"

void HostBypass::prepare (double sampleRate, int numChannels, int maxBlockSize, int maxDelaySamples)
{
    maxDelay = std::max (0, maxDelaySamples);
    // A power of two lets "& mask" do the wrapping. A 512-sample block with a maximum delay of 100
    // needs 613, so the ring holds 1024 and mask is 1023.
    const auto capacity = juce::nextPowerOfTwo (std::max (1, maxBlockSize) + maxDelay + 1);
    ring.setSize (std::max (1, numChannels), capacity);
    AmpCore::FirstTouch::buffer (ring);
    mask = capacity - 1;
    writePosition = blockStart = inputsWritten = 0;
    fadeSamples = std::max (1, (int) std::lround (sampleRate * fadeSeconds));
    started = false;
    bypassPosition = 0;
    delay = previousDelay = 0;
    tapPosition = fadeSamples;
}

void HostBypass::write (const float* const* input, int numInputs, int numSamples) noexcept
{
    inputsWritten = ring.getNumSamples() > 0 ? std::min (numInputs, ring.getNumChannels()) : 0;
    jassert (inputsWritten == 0 || numSamples <= ring.getNumSamples() - maxDelay - 1);
    blockStart = writePosition;

    for (int ch = 0; ch < inputsWritten; ++ch)
    {
        auto* line = ring.getWritePointer (ch);

        for (int i = 0; i < numSamples; ++i)
            line[(blockStart + i) & mask] = input[ch][i];
    }

    writePosition = (blockStart + numSamples) & mask;
}

float HostBypass::dryAt (int channel, int position) const noexcept
{
    const auto* line = ring.getReadPointer (channel);
    // The mask also wraps negative indices: position 10 with delay 100 gives -90, which lands on
    // 934 in a 1024-sample ring.
    const auto now = line[(position - delay) & mask];

    if (tapPosition >= fadeSamples)
        return now;

    const auto before = line[(position - previousDelay) & mask];
    return before + (float) tapPosition / (float) fadeSamples * (now - before);
}

void HostBypass::startTapFadeIfWanted (int delaySamples) noexcept
{
    // A change during a tap fade waits for its end, so the dry signal never jumps.
    if (tapPosition >= fadeSamples && delaySamples != delay)
    {
        previousDelay = delay;
        delay = delaySamples;
        tapPosition = 0;
    }
}

void HostBypass::mix (float* const* output, int numOutputs, int numSamples, bool bypassed, int delaySamples) noexcept
{
    if (inputsWritten <= 0)
        return;

    // A longer delay would read history the next block may already have overwritten.
    delaySamples = juce::jlimit (0, maxDelay, delaySamples);
    const auto target = bypassed ? fadeSamples : 0;

    if (! started)
    {
        started = true;
        bypassPosition = target;
        delay = previousDelay = delaySamples;
        tapPosition = fadeSamples;
    }

    // Nothing of the dry signal is heard: the tap may move at once.
    if (bypassPosition == 0 && ! bypassed)
    {
        delay = previousDelay = delaySamples;
        tapPosition = fadeSamples;
        return;
    }

    startTapFadeIfWanted (delaySamples);

    for (int i = 0; i < numSamples; ++i)
    {
        // One step per sample towards the target, so a toggle during a fade turns back from the
        // current mix without a jump.
        bypassPosition += juce::jlimit (-1, 1, target - bypassPosition);
        tapPosition = std::min (fadeSamples, tapPosition + 1);
        const auto amount = (float) bypassPosition / (float) fadeSamples;
        const auto position = blockStart + i;

        for (int ch = 0; ch < numOutputs; ++ch)
        {
            const auto dry = dryAt (std::min (ch, inputsWritten - 1), position);
            auto& out = output[ch][i];
            // At full bypass the processed sample is not read at all, so the output equals the dry
            // signal exactly, without rounding.
            out = bypassPosition == fadeSamples ? dry : out + amount * (dry - out);
        }
    }
}
