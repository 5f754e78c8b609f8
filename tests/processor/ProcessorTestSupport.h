/*
 * Gives the processor tests a way into private state and a set of helpers for driving a processor.
 * The access struct reads and writes members directly and calls the timer and async callbacks at
 * once, so a test decides when they run and needs no message loop for them. The free functions set
 * parameters and bus layouts as a host would, make phase-continuous test signals, wait for
 * message-thread work and check output samples. They report failures through the test framework,
 * so they must be called from within a running test.
 */
#pragma once

#include "processor/GravlokAudioProcessor.h"

#include <gtest/gtest.h>

#include <functional>

/** Lets the processor tests look at the block chain's private state. */
struct GravlokAudioProcessorTestAccess
{
    using Processor = GravlokAudioProcessor;

    static int settleCount (const Processor& p) { return p.settleCounter.load(); }
    // Setting 0 ends the settle period early, after which a block refreshes only what the change
    // flags ask for.
    static void setSettleCount (Processor& p, int count) { p.settleCounter = count; }
    // A reference to the live record, not a copy: it changes with the next block.
    static const AmpCore::EngineSettings& settings (const Processor& p) { return p.settings; }
    static double sampleRate (const Processor& p) { return p.sampleRate; }
    static int maxBlockSize (const Processor& p) { return p.maxBlockSize; }
    static bool startupDone (const Processor& p) { return p.startupDone.load(); }
    static const TunerFifo* tunerFifo (const Processor& p) { return p.tunerFifo.get(); }
    static bool hasTunerEngine (const Processor& p) { return p.tunerEngine != nullptr; }
    static const Limiter& limiter (const Processor& p) { return p.limiter; }
    static const CabEqStage& cabEq (const Processor& p) { return p.cabEq; }
    static int tempoRampLength (const Processor& p) { return rampLength (p.tempoRamp); }
    static int tunerMuteRampLength (const Processor& p) { return rampLength (p.tunerMuteRamp); }

    /** Steps a copy of the ramp takes to a new target. */
    static int rampLength (juce::SmoothedValue<float> ramp)
    {
        // A target equal to the present one would start no ramp, so it is moved by 1. The ramp was
        // passed by value, which leaves the processor's own ramp untouched. A ramp with no length
        // reaches its target at once and gives 0.
        ramp.setTargetValue (ramp.getTargetValue() + 1.0f);
        int steps = 0;

        for (; ramp.isSmoothing(); ++steps)
            ramp.getNextValue();

        return steps;
    }
    static float unmudIndicatorLevel (const Processor& p) { return p.unmudIndicatorLevel.load(); }
    static float inputLevel (const Processor& p) { return p.inputLevel.load(); }
    static float outputLevel (const Processor& p) { return p.outputLevel.load(); }
    static const AmpCore::Unmud& unmud (const Processor& p, int index) { return p.unmud[(size_t) index]; }
    // Writes the reported gain change directly, so the indicator can be tested without audio that
    // would produce it.
    static void setUnmudReport (Processor& p, int index, float db) { p.unmud[(size_t) index].gainChangeDb = db; }
    static void updateUnmudIndicator (Processor& p, int n, bool on, bool dual) { p.updateUnmudIndicator (n, on, dual); }
    static void pushTunerInput (Processor& p, const float* samples, int n) { p.pushTunerInput (samples, n); }
    static size_t numRawParams() { return Processor::numRawParams; }
    static const char* rawParamId (size_t i) { return Processor::rawParamIds[i]; }
    static bool rawBound (const Processor& p, size_t i) { return p.rawParams[i] != nullptr; }
    // Runs the callback on the calling thread, whether or not the timer has fired.
    static void timerTick (Processor& p) { p.timerCallback(); }
    static void asyncUpdate (Processor& p) { p.handleAsyncUpdate(); }
    static bool asyncUpdatePending (const Processor& p) { return p.isUpdatePending(); }
    static void sanitise (juce::AudioBuffer<float>& b, int ch, int n) { Processor::sanitiseOutput (b, ch, n); }

    /** The seven change flags, in the order general, tone, presenceDepth, cabRoom, cabEq, racks, stageCard. */
    static std::array<bool, 7> flags (const Processor& p)
    {
        // The flags are loaded one after another, so this is not a single atomic snapshot. Tests
        // read them while no other thread is changing parameters.
        const auto& f = p.changeFlags;
        return { f.general.load(), f.tone.load(), f.presenceDepth.load(), f.cabRoom.load(),
                 f.cabEq.load(), f.racks.load(), f.stageCard.load() };
    }

    static size_t numAdoptedJobs (Processor& p)
    {
        // The lock keeps the count from being read while another thread changes the list under the
        // same mutex.
        const std::lock_guard<std::mutex> lock (p.jobMutex);
        return p.jobThreads.size();
    }

    // Lowering all seven first lets a test put any raised flag down to its own change.
    static void clearFlags (Processor& p)
    {
        auto& f = p.changeFlags;

        // Goes through pointers because atomics cannot be copied into the list.
        for (auto* flag : { &f.general, &f.tone, &f.presenceDepth, &f.cabRoom, &f.cabEq, &f.racks, &f.stageCard })
            flag->store (false);
    }
};

namespace processortest
{
using Access = GravlokAudioProcessorTestAccess;

/** Sets a parameter by its plain value, as a host would. */
inline void setPlain (GravlokAudioProcessor& p, const juce::String& id, float plainValue)
{
    auto* parameter = p.parameters.getParameter (id);
    // An unknown id ends only this helper. The calling test is marked as failed but carries on.
    ASSERT_NE (parameter, nullptr) << id;
    // Hosts work in the range 0 to 1, so the plain value is converted with the parameter's own
    // range first.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

// Asks for one input and one output bus. Returns false if the processor refuses the layout, so
// callers should check the result.
inline bool setLayout (GravlokAudioProcessor& p, const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    return p.setBusesLayout (layout);
}

/** Fills every channel with a sine (channel c scaled by scales[c], or 1). */
inline void fillSine (juce::AudioBuffer<float>& buffer, double& phase, double frequency, double rate,
                      float amplitude, std::initializer_list<float> scales = {})
{
    // Every channel starts from the same phase, which keeps them aligned. The end phase is handed
    // back to the caller, so consecutive buffers join without a jump; a buffer with no channels
    // leaves it unchanged.
    const auto startPhase = phase;

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        // Channels beyond the end of the list get 1, so a list of just 0.5 halves the first
        // channel only.
        const auto scale = (size_t) ch < scales.size() ? *(scales.begin() + ch) : 1.0f;
        auto p = startPhase;

        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            buffer.setSample (ch, i, scale * amplitude * (float) std::sin (p));
            // At 1000 Hz and 48000 Hz the step is a 48th of a turn, about 0.131 radians.
            p += juce::MathConstants<double>::twoPi * frequency / rate;
        }

        phase = p;
    }
}

/** A host whose transport rolls at 90 BPM. */
struct RollingPlayHead : public juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        // Only the tempo and the playing state are filled in. One beat at 90 BPM lasts about 667
        // ms.
        PositionInfo info;
        info.setBpm (90.0);
        info.setIsPlaying (true);
        return info;
    }
};

/** Runs the message loop until done, or fails once 30 s pass. */
inline void runMessageLoopUntil (const std::function<bool()>& done)
{
    const auto deadline = juce::Time::getMillisecondCounter() + 30000;

    // Dispatches messages in slices of 5 ms and tests the condition between them. It must run on
    // the message thread.
    while (! done() && juce::Time::getMillisecondCounter() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

    // The condition is evaluated once more here, so it must stay true once met and must not have
    // side effects that matter.
    EXPECT_TRUE (done());
}

// Stops at the first bad sample and names it as channel:index, instead of reporting thousands of
// failures. The limit itself is allowed.
inline void expectFiniteWithin (const juce::AudioBuffer<float>& buffer, float limit)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto x = buffer.getSample (ch, i);
            ASSERT_TRUE (std::isfinite (x)) << ch << ":" << i;
            ASSERT_LE (std::abs (x), limit) << ch << ":" << i;
        }
}
} // namespace processortest
