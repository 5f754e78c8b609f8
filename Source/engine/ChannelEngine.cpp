#include "ChannelEngine.h"
#include "FirstTouch.h"

namespace AmpCore
{

namespace
{
    constexpr double ampEnableRampSeconds = 0.023;
    constexpr double channelFadeSeconds = 0.03;
    constexpr float channelSwitchSilence = 1.0e-4f;
    constexpr float inputLimit = 1.0e6f;
}

ChannelEngine::ChannelEngine()
{
    ampEnable.setCurrentAndTargetValue (1.0f);
    channelFade.setCurrentAndTargetValue (1.0f);
}

void ChannelEngine::prepare (const juce::dsp::ProcessSpec& monoSpec)
{
    jassert (monoSpec.numChannels == 1);
    processSpec = monoSpec;

    input.prepare (processSpec);
    gate.prepare (processSpec.sampleRate);
    compressor.prepare (processSpec);
    overdrive.prepare (processSpec);
    booster.prepare (processSpec);
    amp.prepare (processSpec);
    cabinet.prepare (processSpec);

    ampEnable.reset (processSpec.sampleRate, ampEnableRampSeconds);
    channelFade.reset (processSpec.sampleRate, channelFadeSeconds);
    preAmpCopy.setSize (1, (int) processSpec.maximumBlockSize);
    FirstTouch::buffer (preAmpCopy);
    resetFrame();
}

void ChannelEngine::reset() noexcept
{
    input.reset();
    gate.reset();
    compressor.reset();
    overdrive.reset();
    booster.reset();
    amp.reset();
    cabinet.reset();
    resetFrame();
}

void ChannelEngine::resetFrame() noexcept
{
    preAmpCopy.clear();
    ampEnable.setCurrentAndTargetValue (1.0f);
    ampEnableSeeded = false;
    channelFade.setCurrentAndTargetValue (1.0f);
    channelSeeded = false;
    switching = false;
}

void ChannelEngine::updateFromSettings (const EngineSettings& s, double newSampleRate) noexcept
{
    input.updateFromSettings (s, newSampleRate);
    gate.updateFromSettings (s, newSampleRate);
    overdrive.updateFromSettings (s, newSampleRate);
    booster.updateFromSettings (s, newSampleRate);

    if (! ampEnableSeeded)
    {
        ampEnable.setCurrentAndTargetValue (s.bypassAmp ? 0.0f : 1.0f);
        ampEnableSeeded = true;
    }

    amp.updateFromSettings (s, newSampleRate);
    cabinet.updateFromSettings (s, newSampleRate);
}

void ChannelEngine::process (const juce::dsp::ProcessContextReplacing<float>& context, const EngineSettings& s) noexcept
{
    auto&& block = context.getOutputBlock();
    jassert (block.getNumChannels() == 1);

    const auto maxBlock = (int) processSpec.maximumBlockSize;

    if (block.getNumChannels() == 0 || maxBlock <= 0)
        return;

    auto* samples = block.getChannelPointer (0);
    const auto numSamples = (int) block.getNumSamples();

    // A longer block than prepared is cut up rather than allowed to overrun the scratch buffers.
    for (int start = 0; start < numSamples; start += maxBlock)
        processBlock (samples + start, juce::jmin (maxBlock, numSamples - start), s);
}

void ChannelEngine::processBlock (float* samples, int numSamples, const EngineSettings& s) noexcept
{
    // Presence and depth are redesigned once per block, so they must not step coarsely while they ramp.
    if (numSamples > presenceChunk && amp.isPresenceOrDepthRamping())
    {
        for (int start = 0; start < numSamples; start += presenceChunk)
            processBlock (samples + start, juce::jmin (presenceChunk, numSamples - start), s);

        return;
    }

    const juce::ScopedNoDenormals noDenormals;

    if (! channelSeeded)
    {
        channelFade.setCurrentAndTargetValue (1.0f);
        active7170 = pending7170 = s.channel7170;
        switching = false;
        channelSeeded = true;
    }

    updateChannelSwitch (s.channel7170);

    sanitiseBlock (samples, numSamples, inputLimit);
    input.process (samples, numSamples, s, active7170);
    gate.process (samples, numSamples, s);
    compressor.process (samples, numSamples, s);
    overdrive.process (samples, numSamples, s);
    booster.process (samples, numSamples, s);

    processAmpEnclosure (samples, numSamples, s);
    applyChannelFade (samples, numSamples);
}

void ChannelEngine::updateChannelSwitch (bool wanted7170) noexcept
{
    if (! switching && wanted7170 != active7170)
    {
        pending7170 = wanted7170;
        switching = true;
        channelFade.setTargetValue (0.0f);
    }
    else if (switching && wanted7170 != active7170)
    {
        pending7170 = wanted7170;
    }
    else if (switching)
    {
        // Switched back before the old channel went silent: fade back up on the same channel.
        switching = false;
        pending7170 = active7170;
        channelFade.setTargetValue (1.0f);
    }

    if (switching && channelFade.getCurrentValue() <= channelSwitchSilence && ! channelFade.isSmoothing())
    {
        active7170 = pending7170;
        switching = false;
        channelFade.setTargetValue (1.0f);
    }
}

void ChannelEngine::processAmpEnclosure (float* samples, int numSamples, const EngineSettings& s) noexcept
{
    ampEnable.setTargetValue (s.bypassAmp ? 0.0f : 1.0f);
    const auto ramping = ampEnable.isSmoothing();

    if (! ramping && ampEnable.getTargetValue() <= 0.5f)
    {
        ampEnable.skip (numSamples);
        return;
    }

    auto* dry = preAmpCopy.getWritePointer (0);

    if (ramping)
        std::copy (samples, samples + numSamples, dry);

    amp.process (samples, numSamples, s, active7170);
    cabinet.process (samples, numSamples, s);

    if (ramping)
        for (int i = 0; i < numSamples; ++i)
            samples[i] = ampEnable.getNextValue() * (samples[i] - dry[i]) + dry[i];
}

void ChannelEngine::applyChannelFade (float* samples, int numSamples) noexcept
{
    if (! channelFade.isSmoothing())
    {
        if (channelFade.getCurrentValue() <= 0.5f)
            juce::FloatVectorOperations::clear (samples, numSamples);

        return;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        const auto fade = channelFade.getNextValue();

        if (fade <= 1.0e-5f)
            samples[i] = 0.0f;
        else if (fade < 0.9999f)
            samples[i] *= fade;
    }
}

//==============================================================================
void ChannelEngine::setCabIndices (int cab1Index, int cab2Index) noexcept     { cabinet.setCabIndices (cab1Index, cab2Index); }
void ChannelEngine::setUserIRList (UserIRBank::ListSlot* slot) noexcept       { cabinet.setUserIRList (slot); }
int ChannelEngine::getUserIRIndex (int cab) const noexcept                    { return cabinet.getUserIRIndex (cab); }
void ChannelEngine::clearUserIR (int cab) noexcept                            { cabinet.clearUserIR (cab); }
void ChannelEngine::setUserIR (int cab, int index) noexcept                   { cabinet.setUserIR (cab, index); }
void ChannelEngine::rebuildConvolvers()                                       { cabinet.rebuildConvolvers(); }
void ChannelEngine::prepareConvolvers (int cab1Index, int cab2Index)          { cabinet.prepareConvolvers (cab1Index, cab2Index); }

} // namespace AmpCore
