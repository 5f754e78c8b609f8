/*
 * Brings the audio engines up and down around playback and manages the tuner's worker thread. A
 * prepare sizes the buffers, reads the settings, loads the cabinets and rebuilds the tuner; a
 * release stops the tuner and marks the processor unprepared with a sample rate of zero. While
 * blockGate stands at noBlockYet, a restored rig can still be prepared from scratch; afterwards
 * the convolvers are handed over to running engines. hostCallLock serialises the host-facing calls
 * and must be re-entrant, because a state restore holds it while calling functions here that take
 * it again.
 */
#include "processor/GravlokAudioProcessor.h"

#include "engine/DspHelpers.h"
#include "engine/FirstTouch.h"
#include "engine/TunerEngine.h"

#include <algorithm>

namespace
{
constexpr double gainRampSeconds = 0.023;
constexpr double tempoRampSeconds = 0.3;
constexpr double tunerMuteSeconds = 0.03;
// At 48 kHz this gives the tuner's queue 21600 samples.
constexpr double tunerQueueSeconds = 0.45;
constexpr int tunerStopTimeoutMs = 1000;
} // namespace

//==============================================================================
void GravlokAudioProcessor::prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock)
{
    const HostCallGuard lock (hostCallLock);

    prepareEngines (newSampleRate, maximumExpectedSamplesPerBlock);
    // Reopened after the build, so that a restore arriving before the first block can claim it
    // through holdOffFirstBlock.
    blockGate = noBlockYet;
}

// Takes no lock of its own: prepareToPlay holds hostCallLock, and playRestoredRig runs with it
// held and the gate claimed.
void GravlokAudioProcessor::prepareEngines (double newSampleRate, int maximumExpectedSamplesPerBlock)
{
    sampleRate = newSampleRate;
    // A host that announces a block of 0 still gets buffers of one sample.
    maxBlockSize = std::max (1, maximumExpectedSamplesPerBlock);

    processedSamples = 0;
    lastSeenProcessed = 0;
    idleTicks = 0;

    tempoRamp.reset (newSampleRate, tempoRampSeconds);
    // Current and target start equal, so the tempo does not glide in from an old value after a
    // restart.
    tempoRamp.setCurrentAndTargetValue (hostBpm);
    tempoStarted = true;

    monoSpec = { newSampleRate, (juce::uint32) maxBlockSize, 1 };

    const auto choice = getOversampling();

    for (auto& engine : channelEngines)
    {
        engine.setUserIRList (&userIRs);
        engine.prepare (monoSpec);
        engine.setOversampling (choice);
    }

    // The latency of each oversampling choice is worked out, not just the current one: the host is
    // told the current figure, and the bypass is prepared with the largest.
    for (size_t i = 0; i < bypassDelays.size(); ++i)
        bypassDelays[i] = AmpCore::oversamplingLatency (AmpCore::oversamplingChoices[i], newSampleRate);

    setLatencySamples (bypassDelays[(size_t) choice]);
    hostBypass.prepare (newSampleRate, 2, maxBlockSize, *std::max_element (bypassDelays.begin(), bypassDelays.end()));

    stereoSpec = { newSampleRate, (juce::uint32) maxBlockSize, 2 };
    rackEngine.prepare (stereoSpec);

    // Each prepare fades the output in from silence, as the first one does.
    for (auto* gain : { &outputGainStereo, &outputGainMono })
    {
        gain->setRampDurationSeconds (gainRampSeconds);
        gain->prepare (stereoSpec);
        // Zero is the start of the fade. updateOutputGainTargets further down sets the level it
        // climbs to, so that call has to stay after this one.
        AmpCore::restartGain (*gain, 0.0f);
    }

    cabEq.prepare (newSampleRate, maxBlockSize, readCabEqTargets(),
                   ! (isRawFlagOn (Raw::tabBypassCab) || isRawFlagOn (Raw::cabEqBypass)));

    limiter.prepare (newSampleRate, maxBlockSize, getTotalNumOutputChannels());

    scratchMono.setSize (1, maxBlockSize);
    scratchStereo.setSize (2, maxBlockSize);
    scratchMix.setSize (1, maxBlockSize);

    for (auto* buffer : { &scratchMono, &scratchStereo, &scratchMix })
        AmpCore::FirstTouch::buffer (*buffer);

    // Fills settings, which the limiter, engine, rack, gain and cabinet steps below read. Passing
    // true also designs the cabinet EQ at once, so this comes after cabEq.prepare.
    refreshEngineSettings (true);

    limiter.startAt (settings.limiterOn);
    tunerMuteRamp.reset (newSampleRate, tunerMuteSeconds);
    // A tuner that mutes keeps the output silent through a restart, with no fade back in.
    tunerMuteRamp.setCurrentAndTargetValue (tunerRunning && tunerOutputMute ? 0.0f : 1.0f);
    tunerMuteStarted = true;

    for (auto& engine : channelEngines)
        engine.updateFromSettings (settings, newSampleRate);

    rackEngine.updateParameters (settings, stereoSpec);

    if (rawParams[(size_t) Raw::unmudThresh] != nullptr)
        setUnmudThreshold (rawValueOr (Raw::unmudThresh, -6.0f));

    updateOutputGainTargets();

    for (auto& engine : channelEngines)
        engine.setCabIndices (settings.cab1Index, settings.cab2Index);

    // Loaded directly with the indices just set, not handed over for a crossfade as in a rig that
    // is playing.
    for (auto& engine : channelEngines)
        engine.prepareConvolvers (settings.cab1Index, settings.cab2Index);

    triggerAsyncUpdate();

    rebuildTunerEngine (newSampleRate);

    const auto unmudOn = isRawFlagOn (Raw::unmudOn);
    const auto threshold = juce::jlimit (-24.0f, 0.0f, rawValueOr (Raw::unmudThresh, -6.0f));

    // The switch becomes an amount of 1 or 0, and a stored threshold of -30 dB would run at -24.
    for (auto& unit : unmud)
    {
        unit.prepare (newSampleRate);
        unit.params.link = 0.0f;
        unit.params.thresholdDb = threshold;
        unit.params.rangeDb = 12.0f;
        unit.params.amount = unmudOn ? 1.0f : 0.0f;
    }

    unmudIndicator = 0.0f;
    unmudIndicatorLevel = 0.0f;
    armSettleCounter();
}

// Leaves tunerRunning alone, so a tuner that was on starts again with the next prepare.
void GravlokAudioProcessor::releaseResources()
{
    const HostCallGuard lock (hostCallLock);

    blockGate = noBlockYet;

    cancelPendingUpdate();
    // Has to be cleared along with the cancelled update: markChangePending triggers only when this
    // goes from false to true, so a flag left set would hold back later change messages.
    changePending = false;
    suppressModifiedTracking = false;

    destroyTunerEngine();

    for (auto& engine : channelEngines)
        engine.reset();

    rackEngine.reset();
    limiter.release();
    // Zero marks the processor as released: holdOffFirstBlock then refuses, and
    // buildCabinetSelection stops after passing on the indices.
    sampleRate = 0.0;
    cabEq.reset();

    for (auto& unit : unmud)
        unit.reset();

    tempoStarted = false;
    hostBpm = 120.0f;

    processedSamples = 0;
    lastSeenProcessed = 0;
    idleTicks = 0;
    settleCounter = 0;
}

//==============================================================================
bool GravlokAudioProcessor::holdOffFirstBlock() noexcept
{
    // The swap succeeds only while the gate still reads noBlockYet. A caller that gets true holds
    // the gate and must put noBlockYet back when its work is done.
    auto expected = (int) noBlockYet;
    return sampleRate > 0.0 && blockGate.compare_exchange_strong (expected, preparingAgain);
}

void GravlokAudioProcessor::playRestoredRig()
{
    // Nothing played yet: the blocks start exactly as after a restore made before prepare.
    if (holdOffFirstBlock())
    {
        prepareEngines (sampleRate, maxBlockSize);
        blockGate = noBlockYet;
        return;
    }

    buildCabinetSelection();
}

void GravlokAudioProcessor::buildCabinetSelection()
{
    const HostCallGuard lock (hostCallLock);

    // Rounded, so a float stored as 2.9999 still selects 3.
    const auto cab1 = (int) std::lround (rawValueOr (Raw::cab1Index, 1.0f));
    const auto cab2 = (int) std::lround (rawValueOr (Raw::cab2Index, 2.0f));

    for (auto& engine : channelEngines)
        engine.setCabIndices (cab1, cab2);

    // Released: the next prepare loads them.
    if (sampleRate <= 0.0)
        return;

    if (holdOffFirstBlock())
    {
        for (auto& engine : channelEngines)
            engine.prepareConvolvers (cab1, cab2);

        blockGate = noBlockYet;
        return;
    }

    // Handed over now; the next block crossfades to them.
    for (auto& engine : channelEngines)
        engine.rebuildConvolvers();
}

//==============================================================================
void GravlokAudioProcessor::handleAsyncUpdate()
{
    const MessageWorkGate::Pass pass (messageWork);

    if (! pass.isOpen())
        return;

    {
        // The lock covers the rebuild alone; the change message below goes out without it.
        const HostCallGuard lock (hostCallLock);

        for (auto& engine : channelEngines)
            engine.rebuildConvolvers();
    }

    // Cleared before sending, so a change that arrives from here on triggers an update of its own.
    if (changePending.exchange (false))
        sendChangeMessage();
}

// Compares the sample counter with its value at the previous tick to tell whether audio is
// running, and lets the meters fall when it is not.
void GravlokAudioProcessor::idleTick()
{
    const HostCallGuard lock (hostCallLock);

    const auto processed = processedSamples.load();
    const auto previous = lastSeenProcessed;
    lastSeenProcessed = processed;

    for (auto& engine : channelEngines)
        engine.rebuildConvolvers();

    if (processed != previous)
    {
        idleTicks = 0;
        return;
    }

    // One tick without progress may simply fall between two blocks, so the decay waits for the
    // second in a row.
    if (++idleTicks < 2)
        return;

    // About 0.875 per 16 ms tick: the meters fall like the 100 ms release they show while playing.
    const auto decay = std::exp (-2.0f / 15.0f);
    const auto in = inputLevel.load() * decay;
    const auto out = outputLevel.load() * decay;
    const auto indicator = unmudIndicatorLevel.load() * decay;

    // A level of 1.0 gets here after 87 idle ticks, about 1.4 s. The indicator is cleared with the
    // two levels, whatever it still holds.
    if (in < 1.0e-5f && out < 1.0e-5f)
    {
        for (auto* value : { &inputLevel, &outputLevel, &inputMeter, &outputMeter, &unmudIndicator, &unmudIndicatorLevel })
            value->store (0.0f);

        return;
    }

    inputLevel = in;
    outputLevel = out;
    unmudIndicatorLevel = indicator;
    inputMeter = levelToMeterPosition (in);
    outputMeter = levelToMeterPosition (out);
    unmudIndicator = juce::jlimit (0.0f, 1.0f, indicator);
}

//==============================================================================
void GravlokAudioProcessor::pushTunerInput (const float* samples, int numSamples) noexcept
{
    // Before the first prepare and after a release there is no queue, and the samples are dropped.
    if (tunerFifo != nullptr)
        tunerFifo->push (samples, numSamples);
}

void GravlokAudioProcessor::stopTunerEngine()
{
    if (tunerEngine == nullptr)
        return;

    // The exit request comes before the wake-up; the other way round, the thread could wake, find
    // no request and go back to waiting.
    tunerEngine->signalThreadShouldExit();
    tunerEngine->notify();
    tunerEngine->stopThread (tunerStopTimeoutMs);
}

// The engine was built on a reference to the queue, so its thread stops first, then the engine
// goes, and the queue last.
void GravlokAudioProcessor::destroyTunerEngine()
{
    stopTunerEngine();
    tunerEngine.reset();
    tunerFifo.reset();
}

// A new engine knows nothing of earlier choices, so the fast mode and the reference pitch are
// applied again from the processor's own copies.
void GravlokAudioProcessor::rebuildTunerEngine (double newSampleRate)
{
    destroyTunerEngine();
    tunerFifo = std::make_unique<TunerFifo> ((int) std::lround (newSampleRate * tunerQueueSeconds));
    tunerEngine = std::make_unique<TunerEngine> (*tunerFifo, tunerMutex, tunerReading);
    tunerEngine->prepare (newSampleRate);
    tunerEngine->setFastMode (tunerFastMode);
    tunerEngine->setReferenceA4 (tunerReference);

    // A tuner switched on stays on through a device restart or a host's deactivation.
    if (tunerRunning)
    {
        tunerEngine->resetTracking();
        tunerEngine->startThread();
    }
}

void GravlokAudioProcessor::startTuner()
{
    const HostCallGuard lock (hostCallLock);

    // Without an engine the tuner is only switched on; the next prepare starts its thread.
    if (tunerEngine == nullptr)
    {
        tunerRunning = true;
        return;
    }

    // Runs even when the tuner is already on, so a repeated start clears the drop counts without
    // disturbing the tracking.
    tunerFifo->resetDropCounters();

    if (tunerRunning)
        return;

    tunerEngine->resetTracking();

    if (! tunerEngine->isThreadRunning())
        tunerEngine->startThread();

    tunerRunning = true;
}

// Ends the thread but keeps the engine and its queue, which lets startTuner resume without a
// prepare.
void GravlokAudioProcessor::stopTuner()
{
    const HostCallGuard lock (hostCallLock);

    if (! tunerRunning)
        return;

    tunerRunning = false;
    stopTunerEngine();
}

void GravlokAudioProcessor::setTunerFastMode (bool shouldBeFast)
{
    const HostCallGuard lock (hostCallLock);

    tunerFastMode = shouldBeFast;

    if (tunerEngine != nullptr)
        tunerEngine->setFastMode (shouldBeFast);
}

// Limits the pitch to 390 to 470 Hz: a request for 500 is stored, and later reported, as 470.
void GravlokAudioProcessor::setTunerReference (float hz)
{
    const HostCallGuard lock (hostCallLock);

    // Kept here too, so the next engine a prepare builds tunes to the same A4.
    tunerReference = juce::jlimit (390.0f, 470.0f, hz);

    if (tunerEngine != nullptr)
        tunerEngine->setReferenceA4 (tunerReference);
}

float GravlokAudioProcessor::getTunerReference() const
{
    const HostCallGuard lock (hostCallLock);

    return tunerReference;
}

// Uses tunerMutex, which the engine was given together with the reading, and not hostCallLock, so
// a caller does not wait for a running prepare.
TunerReading GravlokAudioProcessor::getTunerReading() const
{
    const std::lock_guard<std::mutex> lock (tunerMutex);
    return tunerReading;
}
