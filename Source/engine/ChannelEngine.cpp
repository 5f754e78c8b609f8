/*
 * Runs one mono channel of the whole amplifier: input stage, gate and compressor at the host rate,
 * then pedals and amplifier in one of several drive sections, then the cabinet. A drive section is
 * a full set of those stages prepared for one oversampling factor, and only the active one is
 * updated and run. A change of amplifier channel or of oversampling shares one mechanism: the
 * output fades to silence, the change is made at the start of a block, and the output fades back.
 * A second fade, ampEnable, crosses between the pedals alone and the full amplifier. prepare comes
 * before setOversampling, which needs its rate and section count.
 */
#include "ChannelEngine.h"
#include "FirstTouch.h"

namespace AmpCore
{

namespace
{
    constexpr double ampEnableRampSeconds = 0.023;
    // Length of one direction: a full change fades down and then up again, about 60 ms in all.
    constexpr double channelFadeSeconds = 0.03;
    constexpr float channelSwitchSilence = 1.0e-4f;
    constexpr float inputLimit = 1.0e6f;

    /** The drive section that runs a choice at a host rate: log2 of its factor. */
    int driveIndex (OversamplingChoice choice, double hostRate) noexcept
    {
        // A factor of 1 gives section 0 and a factor of 8 gives section 3. Rounding, not
        // truncating, keeps a log2 result just below a whole number from picking the section
        // below.
        return juce::roundToInt (std::log2 ((double) oversamplingFactor (choice, hostRate)));
    }

    /** Silence in every part of one drive section. */
    template <typename Drive>
    void resetDrive (Drive& drive) noexcept
    {
        drive.overdrive.reset();
        drive.booster.reset();
        drive.amp.reset();
        drive.resampler.reset();
        drive.dryDown.reset();
    }

    // driveRate is the rate inside the section, not the host's: section 2 at 48 kHz gets 192 kHz.
    template <typename Drive>
    void updateDrive (Drive& drive, const EngineSettings& s, double driveRate) noexcept
    {
        drive.overdrive.updateFromSettings (s, driveRate);
        drive.booster.updateFromSettings (s, driveRate);
        drive.amp.updateFromSettings (s, driveRate);
    }
}

ChannelEngine::ChannelEngine()
{
    // Both fades would otherwise start at 0, which bypasses the amplifier and mutes the output.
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

    // Only the factors some choice reaches at this rate; the others stay unprepared and unused.
    // The host-rate section runs until the first block takes the wanted one.
    preparedDrives = 0;
    // This also drops an earlier oversampling choice, so setOversampling has to be called again
    // after each prepare.
    activeDrive = pendingDrive = wantedDrive = 0;

    // Sections are counted up to the highest index in use: a top factor of 8 prepares four of
    // them, for 1, 2, 4 and 8.
    for (auto choice : oversamplingChoices)
        preparedDrives = juce::jmax (preparedDrives, driveIndex (choice, processSpec.sampleRate) + 1);

    for (int index = 0; index < preparedDrives; ++index)
    {
        auto& drive = drives[(size_t) index];
        const auto factor = 1 << index;
        // Both rate and block size grow with the factor: 512 samples at 48 kHz become 2048 at 192
        // kHz in section 2.
        const juce::dsp::ProcessSpec driveSpec { processSpec.sampleRate * factor, processSpec.maximumBlockSize * (juce::uint32) factor, 1 };

        drive.overdrive.prepare (driveSpec);
        drive.booster.prepare (driveSpec);
        drive.amp.prepare (driveSpec, factor);
        drive.resampler.prepare (factor, (int) processSpec.maximumBlockSize);
        drive.dryDown.prepare (factor, (int) processSpec.maximumBlockSize);
    }

    cabinet.prepare (processSpec);

    ampEnable.reset (processSpec.sampleRate, ampEnableRampSeconds);
    channelFade.reset (processSpec.sampleRate, channelFadeSeconds);
    preAmpCopy.setSize (1, (int) processSpec.maximumBlockSize);
    FirstTouch::buffer (preAmpCopy);
    resetFrame();
}

// Clears signal and fades but keeps the active and wanted drive sections, so the oversampling
// choice survives a reset.
void ChannelEngine::reset() noexcept
{
    input.reset();
    gate.reset();
    compressor.reset();

    for (int index = 0; index < preparedDrives; ++index)
        resetDrive (drives[(size_t) index]);

    cabinet.reset();
    resetFrame();
}

// With the seeded flags down, the next settings refresh places ampEnable and the next block takes
// over channel and drive section, all without a fade.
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

    // Only the running drive section follows; another one is brought up to date when it takes over.
    updateDrive (drives[(size_t) activeDrive], s, newSampleRate * (1 << activeDrive));

    // The first refresh after a reset jumps to the bypass state; later changes ramp, as their
    // target is set while a block is processed.
    if (! ampEnableSeeded)
    {
        ampEnable.setCurrentAndTargetValue (s.bypassAmp ? 0.0f : 1.0f);
        ampEnableSeeded = true;
    }

    cabinet.updateFromSettings (s, newSampleRate);
}

void ChannelEngine::process (const juce::dsp::ProcessContextReplacing<float>& context, const EngineSettings& s) noexcept
{
    auto&& block = context.getOutputBlock();
    jassert (block.getNumChannels() == 1);

    const auto maxBlock = (int) processSpec.maximumBlockSize;

    // With a maxBlock of 0 the loop below would never advance.
    if (block.getNumChannels() == 0 || maxBlock <= 0)
        return;

    auto* samples = block.getChannelPointer (0);
    const auto numSamples = (int) block.getNumSamples();

    // A longer block than prepared is cut up rather than allowed to overrun the scratch buffers.
    for (int start = 0; start < numSamples; start += maxBlock)
        processBlock (samples + start, juce::jmin (maxBlock, numSamples - start), s);
}

// Runs the chain on one piece of at most the prepared size. Channel and drive section are settled
// before any stage runs, so they hold for the whole piece.
void ChannelEngine::processBlock (float* samples, int numSamples, const EngineSettings& s) noexcept
{
    // Presence and depth are redesigned once per block, so they must not step coarsely while they ramp.
    if (numSamples > presenceChunk && drives[(size_t) activeDrive].amp.isPresenceOrDepthRamping())
    {
        // The pieces are no longer than presenceChunk, so the inner calls fail the test above and
        // the recursion goes just one level deep.
        for (int start = 0; start < numSamples; start += presenceChunk)
            processBlock (samples + start, juce::jmin (presenceChunk, numSamples - start), s);

        return;
    }

    const juce::ScopedNoDenormals noDenormals;

    if (! channelSeeded)
    {
        // Nothing has sounded since the reset, so the requested channel and drive section are
        // taken at once, with no fade.
        channelFade.setCurrentAndTargetValue (1.0f);
        active7170 = pending7170 = s.channel7170;
        switching = false;
        channelSeeded = true;

        if (wantedDrive != activeDrive)
            enterDrive (wantedDrive, s);
    }

    updateChannelSwitch (s.channel7170, s);

    sanitiseBlock (samples, numSamples, inputLimit);
    input.process (samples, numSamples, s, active7170);
    gate.process (samples, numSamples, s);
    compressor.process (samples, numSamples, s);

    // Section 0 has factor 1 and skips the resampler; processAmpEnclosure relies on this and
    // addresses drives[0] directly.
    if (activeDrive == 0)
    {
        auto& drive = drives[0];
        drive.overdrive.process (samples, numSamples, s);
        drive.booster.process (samples, numSamples, s);
        processAmpEnclosure (samples, numSamples, s);
    }
    else
    {
        processOversampled (samples, numSamples, s);
    }

    // Comes last, so the cabinet and room tails of the old channel are faded along with the rest.
    applyChannelFade (samples, numSamples);
}

// Only records the wish. The section changes later, in updateChannelSwitch once the output is
// silent, or directly in the first block after a reset.
void ChannelEngine::setOversampling (OversamplingChoice choice) noexcept
{
    wantedDrive = juce::jmin (driveIndex (choice, processSpec.sampleRate), preparedDrives - 1);
}

// Compares what is wanted with what is running and starts, redirects or cancels a change. A
// channel change and an oversampling change that arrive together, or during the same fade down,
// are made in one go.
void ChannelEngine::updateChannelSwitch (bool wanted7170, const EngineSettings& s) noexcept
{
    const auto differs = wanted7170 != active7170 || wantedDrive != activeDrive;

    if (! switching && differs)
    {
        pending7170 = wanted7170;
        pendingDrive = wantedDrive;
        switching = true;
        channelFade.setTargetValue (0.0f);
    }
    else if (switching && differs)
    {
        // The fade down carries on and only its destination changes, so quick switching back and
        // forth does not restart it.
        pending7170 = wanted7170;
        pendingDrive = wantedDrive;
    }
    else if (switching)
    {
        // Switched back before the old channel went silent: fade back up on the same channel.
        switching = false;
        pending7170 = active7170;
        pendingDrive = activeDrive;
        channelFade.setTargetValue (1.0f);
    }

    // The fade moves only in applyChannelFade, at the end of a block, so its end is noticed one
    // block later. At 48 kHz and 512 samples, a fade of 1440 samples ends within the third block,
    // and the change is made at the start of the fourth.
    if (switching && channelFade.getCurrentValue() <= channelSwitchSilence && ! channelFade.isSmoothing())
    {
        // Safe to change here because the last output was silent; the stages behind active7170 are
        // switched without any crossfade of their own.
        active7170 = pending7170;

        if (pendingDrive != activeDrive)
            enterDrive (pendingDrive, s);

        switching = false;
        channelFade.setTargetValue (1.0f);
    }
}

void ChannelEngine::enterDrive (int index, const EngineSettings& s) noexcept
{
    // Starts from silence with the settings of now, as after a reset.
    resetDrive (drives[(size_t) index]);
    // From here on updateFromSettings feeds this section. It missed all refreshes while inactive,
    // so it is updated before its first sample.
    activeDrive = index;
    updateDrive (drives[(size_t) index], s, processSpec.sampleRate * (1 << index));
}

void ChannelEngine::processAmpEnclosure (float* samples, int numSamples, const EngineSettings& s) noexcept
{
    ampEnable.setTargetValue (s.bypassAmp ? 0.0f : 1.0f);
    const auto ramping = ampEnable.isSmoothing();

    // The target is 0 or 1, so a settled value at or below 0.5 means bypassed: amplifier and
    // cabinet are skipped and the pedal signal stays in samples as it is.
    if (! ramping && ampEnable.getTargetValue() <= 0.5f)
    {
        ampEnable.skip (numSamples);
        return;
    }

    auto* dry = preAmpCopy.getWritePointer (0);

    // The amplifier and cabinet work in place, so the dry side of the crossfade must be saved
    // first. Outside a ramp it is not needed and not copied.
    if (ramping)
        std::copy (samples, samples + numSamples, dry);

    drives[0].amp.process (samples, numSamples, s, active7170);
    cabinet.process (samples, numSamples, s);

    // This is what advances ampEnable during a ramp; without the call the ramp would stand still.
    if (ramping)
        mixWithDry (samples, dry, numSamples);
}

void ChannelEngine::processOversampled (float* samples, int numSamples, const EngineSettings& s) noexcept
{
    auto& drive = drives[(size_t) activeDrive];
    auto* inner = drive.resampler.up (samples, numSamples);
    // The resampler returns factor times as many samples: 512 at factor 4 are 2048.
    const auto numInner = numSamples * drive.resampler.getFactor();

    drive.overdrive.process (inner, numInner, s);
    drive.booster.process (inner, numInner, s);

    ampEnable.setTargetValue (s.bypassAmp ? 0.0f : 1.0f);
    const auto ramping = ampEnable.isSmoothing();

    // The pedals alone take the second way down, so it is warm when a fade to the amplifier starts.
    if (! ramping && ampEnable.getTargetValue() <= 0.5f)
    {
        drive.dryDown.down (inner, samples, numSamples);
        ampEnable.skip (numSamples);
        return;
    }

    auto* dry = preAmpCopy.getWritePointer (0);

    // Taken before the valves overwrite inner. It uses its own downsampler because the main one
    // carries the state of the amplifier signal, and two signals through one filter would disturb
    // each other.
    if (ramping)
        drive.dryDown.down (inner, dry, numSamples);

    // What follows the power valves makes no new partials, so it runs after the way down.
    drive.amp.processThroughValves (inner, numInner, s, active7170);
    // From here on samples holds the amplifier signal at the host rate, so the remaining stages
    // get numSamples and not numInner.
    drive.resampler.down (inner, samples, numSamples);
    drive.amp.processVoicing (samples, numSamples, s, active7170);
    cabinet.process (samples, numSamples, s);

    if (ramping)
        mixWithDry (samples, dry, numSamples);
}

void ChannelEngine::mixWithDry (float* samples, const float* dry, int numSamples) noexcept
{
    // A linear crossfade: at 0.25 the result is a quarter amplifier and three quarters dry. The
    // smoother steps at the host rate, as both signals are already down there.
    for (int i = 0; i < numSamples; ++i)
        samples[i] = ampEnable.getNextValue() * (samples[i] - dry[i]) + dry[i];
}

void ChannelEngine::applyChannelFade (float* samples, int numSamples) noexcept
{
    if (! channelFade.isSmoothing())
    {
        // A settled fade is either 0 or 1, so 0.5 tells them apart; at 1 the samples pass
        // unchanged.
        if (channelFade.getCurrentValue() <= 0.5f)
            juce::FloatVectorOperations::clear (samples, numSamples);

        return;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        const auto fade = channelFade.getNextValue();

        // Writes an exact 0 instead of multiplying, since a NaN times 0 would remain NaN. Close to
        // 1 the multiply is left out.
        if (fade <= 1.0e-5f)
            samples[i] = 0.0f;
        else if (fade < 0.9999f)
            samples[i] *= fade;
    }
}

//==============================================================================
void ChannelEngine::setCabIndices (int cab1Index, int cab2Index) noexcept     { cabinet.setCabIndices (cab1Index, cab2Index); }
// The forwarders here keep the cabinet section's rules on threads and order: the user list goes in
// before prepare, and prepareConvolvers runs after it.
void ChannelEngine::setUserIRList (UserIRBank::ListSlot* slot) noexcept       { cabinet.setUserIRList (slot); }
int ChannelEngine::getUserIRIndex (int cab) const noexcept                    { return cabinet.getUserIRIndex (cab); }
void ChannelEngine::clearUserIR (int cab) noexcept                            { cabinet.clearUserIR (cab); }
void ChannelEngine::setUserIR (int cab, int index) noexcept                   { cabinet.setUserIR (cab, index); }
void ChannelEngine::rebuildConvolvers()                                       { cabinet.rebuildConvolvers(); }
void ChannelEngine::prepareConvolvers (int cab1Index, int cab2Index)          { cabinet.prepareConvolvers (cab1Index, cab2Index); }

} // namespace AmpCore
