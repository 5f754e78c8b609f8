/*
 * Turns settings snapshots into targets and on/off events for a delay, a chorus and a reverb, then
 * runs those in series on the block. updateParameters finds events by comparing the snapshot with
 * the one before, so it should see each snapshot in turn. process works in place and first keeps a
 * dry copy, which the bypass crossfade blends back in. Racks that are switched off keep running
 * while they report themselves active, so their tails can ring out.
 */
#include "RackEngine.h"
#include "FirstTouch.h"
#include "RackRamp.h"

namespace AmpCore
{

//==============================================================================
void RackEngine::prepare (const juce::dsp::ProcessSpec& processSpec)
{
    sampleRate = processSpec.sampleRate;
    maxBlockSize = processSpec.maximumBlockSize;

    bypassGain.reset (processSpec.sampleRate, 0.01);
    // 1 means the racks are heard and 0 means the dry input is heard.
    bypassGain.setCurrentAndTargetValue (1.0f);

    // At least two channels, whatever the spec says, because process copies up to two.
    dryBuffer.setSize (juce::jmax (2, (int) processSpec.numChannels), (int) maxBlockSize);
    FirstTouch::buffer (dryBuffer);

    delay.prepare (processSpec);
    reverb.prepare (processSpec);
    chorus.prepare (processSpec);

    prevDivision = 0;
    lastBpm = 120.0;
    prevSync = prevVibrato = prevStereo = false;

    // Every rack is silent after prepare, so a rack that is on must go through its switch-on
    // (warm-up, predelay gate) again rather than fade straight in.
    prevDelayOn = prevReverbOn = prevChorusOn = false;
}

void RackEngine::reset() noexcept
{
    bypassGain.setCurrentAndTargetValue (1.0f);
    dryBuffer.clear();
    delay.reset();
    reverb.reset();
    reverb.clearShimmer();
    chorus.reset();
    lastBpm = 120.0;
}

//==============================================================================
double RackEngine::delayTimeMs (const EngineSettings& settings, double& lastUsableBpm) noexcept
{
    auto timeMs = (double) settings.delayTimeMs;

    if (settings.delaySync)
    {
        auto bpm = (double) settings.tempoBpm;

        // A tempo has to be finite and above 1 to be used and remembered. Otherwise the last good
        // one holds the delay time steady, and 120 serves when there is none.
        if (std::isfinite (bpm) && bpm > 1.0)
            lastUsableBpm = bpm;
        else if (std::isfinite (lastUsableBpm) && lastUsableBpm > 1.0)
            bpm = lastUsableBpm;
        else
            bpm = lastUsableBpm = 120.0;

        // An out-of-range division takes the nearest end of the table instead of reading past it.
        const auto index = (size_t) juce::jlimit (0, (int) DelayRack::DivisionBeats.size() - 1, settings.delayDivision);
        // 60000 / bpm is one beat in ms: at 120 bpm a beat lasts 500 ms, so an entry of 0.5 beats
        // gives 250 ms.
        timeMs = 60000.0 / bpm * DelayRack::DivisionBeats[index];
    }

    // This has to come before the clamp, because a NaN fails both of jlimit's comparisons and
    // would pass through.
    if (! std::isfinite (timeMs))
        timeMs = 250.0;

    // Slow tempos cap long notes too.
    return juce::jlimit (20.0, 2000.0, timeMs);
}

void RackEngine::updateParameters (const EngineSettings& settings, const juce::dsp::ProcessSpec& processSpec) noexcept
{
    bypassGain.setTargetValue (settings.bypassRacks ? 0.0f : 1.0f);

    // Comparing with the previous snapshot makes this fire once, at the moment of switching off,
    // and not on every later update.
    if (! settings.reverbOn && prevReverbOn)
        reverb.beginTail();

    reverb.setShimmer (juce::jlimit (0.0f, 1.0f, settings.reverbShimmer));
    reverb.setParameters (settings);
    chorus.setParameters (settings.chorusRateHz, settings.chorusDepth, settings.chorusMix);

    // lastBpm is passed by reference, so a usable tempo is kept for later snapshots that lack one.
    const auto timeMs = delayTimeMs (settings, lastBpm);
    // -100 dB and below counts as silence, and a NaN level fails the test and is silent too. Above
    // that it is the usual 10^(dB / 20), so -6 dB gives about 0.5.
    const auto levelGain = settings.delayLevelDb > -100.0f ? std::pow (10.0f, settings.delayLevelDb * 0.05f) : 0.0f;
    // Feedback may go up to 1.5, past unity, while mix and modulation depth stop at 1.
    delay.setTargets ((float) timeMs,
                      juce::jlimit (0.0f, 1.0f, settings.delayMix),
                      juce::jlimit (0.0f, 1.5f, settings.delayFeedback),
                      levelGain,
                      juce::jlimit (0.0f, 1.0f, settings.delayModDepth));
    delay.setSync (settings.delaySync);

    if (settings.delayOn)
    {
        // Sync has to be on in both snapshots, so turning sync on does not count as a change of
        // division.
        if (settings.delaySync && prevSync && settings.delayDivision != prevDivision)
        {
            // Converts ms to samples: 500 ms at 48 kHz is 24000 samples.
            delay.requestCrossfade ((float) (timeMs * processSpec.sampleRate / 1000.0), DelayRack::division);
            delay.startToneWindow (processSpec.sampleRate);
        }

        // Only the mode changes here, not the delay time, so the crossfade aims at the target the
        // delay already has.
        if (settings.delayModVibrato != prevVibrato)
            delay.requestCrossfade (delay.currentTargetSamples(), DelayRack::modulationMode);

        if (settings.delayStereo != prevStereo)
            delay.requestCrossfade (delay.currentTargetSamples(), DelayRack::stereoMode);
    }

    if (! settings.delayOn && prevDelayOn)
        delay.beginTail();

    if (settings.delayOn && ! prevDelayOn)
        delay.switchOn();

    if (settings.delayOn && settings.playbackStarted)
        delay.noteTransportStart();

    delay.setOn (settings.delayOn);

    // A rack only knows it was silent (and so clears itself and gates its start) while no
    // input ramp runs, so each switch-on is taken before setOn starts that ramp.
    if (settings.chorusOn && ! prevChorusOn)
        chorus.switchOn();

    chorus.setOn (settings.chorusOn);
    chorus.setPost (settings.chorusPost);

    reverb.setMix (juce::jlimit (0.0f, 1.0f, settings.reverbMix));

    // Like the other racks, switchOn comes before setOn; the predelay is handed over at this
    // point.
    if (settings.reverbOn && ! prevReverbOn)
        reverb.switchOn (processSpec.sampleRate, settings.reverbPredelayMs);

    reverb.setOn (settings.reverbOn);

    if (settings.reverbOn && settings.playbackStarted)
        reverb.noteTransportStart (processSpec.sampleRate);

    if (! settings.chorusOn && prevChorusOn)
        chorus.beginRinging();

    // With the mix practically at zero the chorus is inaudible, so a transport start is not passed
    // on.
    if (settings.chorusOn && settings.playbackStarted && settings.chorusMix > 0.0001f)
        chorus.noteTransportStart();

    // Saved last, since every comparison above needs the old values. They are saved with the delay
    // off as well, so a division or mode changed meanwhile does not trigger a crossfade when it
    // comes back on.
    prevDelayOn = settings.delayOn;
    prevReverbOn = settings.reverbOn;
    prevChorusOn = settings.chorusOn;
    prevVibrato = settings.delayModVibrato;
    prevStereo = settings.delayStereo;
    prevDivision = settings.delayDivision;
    prevSync = settings.delaySync;
}

//==============================================================================
bool RackEngine::needsProcessing (const EngineSettings& settings) const noexcept
{
    // A bypass that has settled still counts as work, because process has to replace the rack
    // output with the dry copy on each block.
    return settings.delayOn || settings.reverbOn || settings.chorusOn
        || bypassGain.isSmoothing() || bypassGain.getTargetValue() < 0.999f
        || delay.isActive() || reverb.isActive() || chorus.isActive();
}

void RackEngine::process (const juce::dsp::ProcessContextReplacing<float>& context,
                          const juce::dsp::ProcessSpec& processSpec,
                          const EngineSettings& settings) noexcept
{
    const auto& block = context.getOutputBlock();
    const auto n = (int) block.getNumSamples();
    const auto channels = (int) block.getNumChannels();

    // The dry copy only holds the prepared block size; the racks skip larger blocks too.
    if (n == 0 || channels == 0 || (juce::uint32) n > maxBlockSize)
        return;

    // Taken before any rack runs, because the context is replaced in place and the input would be
    // lost.
    for (int i = 0; i < juce::jmin (2, channels); ++i)
        dryBuffer.copyFrom (i, 0, block.getChannelPointer ((size_t) juce::jmin (i, channels - 1)), n);

    // A pending move takes effect only between blocks. Activity and position are then read once,
    // so the chorus runs at most once per block, before or after the reverb.
    chorus.applyPendingPlacement();
    const auto chorusActive = chorus.isActive();
    const auto chorusPost = chorus.isPost();

    if (delay.isActive())
        delay.process (context, processSpec, settings.delayModVibrato, settings.delayStereo);

    if (chorusActive && ! chorusPost)
        chorus.process (context);

    if (reverb.isActive())
        reverb.process (context, processSpec);

    if (chorusActive && chorusPost)
        chorus.process (context);

    if (bypassGain.isSmoothing() || bypassGain.getTargetValue() < 0.999f)
        crossfadeBypass (block);
}

void RackEngine::crossfadeBypass (const juce::dsp::AudioBlock<float>& block) noexcept
{
    const auto n = (int) block.getNumSamples();
    // Advanced once, outside the channel loop: both channels then share one ramp and the smoother
    // moves by exactly n samples.
    const auto ramp = RackRamp::advance (bypassGain, n);
    const auto dryChannels = dryBuffer.getNumChannels();

    for (int c = 0; c < juce::jmin (2, (int) block.getNumChannels()); ++c)
    {
        auto* samples = block.getChannelPointer ((size_t) c);
        const auto* dry = dryBuffer.getReadPointer (juce::jmin (c, dryChannels - 1));

        for (int k = 0; k < n; ++k)
        {
            const auto g = juce::jlimit (0.0f, 1.0f, ramp.at (RackRamp::position (k, n)));
            // Non-finite values are replaced before mixing, as NaN times a gain of 0 is still NaN.
            // A bad dry sample becomes 0 and a bad rack sample becomes the dry one, so drySample
            // has to be worked out first.
            const auto drySample = std::isfinite (dry[k]) ? dry[k] : 0.0f;
            const auto rackSample = std::isfinite (samples[k]) ? samples[k] : drySample;
            // A linear blend: rack 0.8, dry 0.4 and g 0.25 give 0.5.
            samples[k] = (rackSample - drySample) * g + drySample;
        }
    }
}

} // namespace AmpCore
