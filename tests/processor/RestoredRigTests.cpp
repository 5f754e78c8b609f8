#include "SoundTestSupport.h"
#include "StateTestSupport.h"
#include "TemporaryHome.h"

#include <gtest/gtest.h>

// A restored rig plays what was saved from the first block after the restore, however the host
// runs its message loop around it: what reaches the engines never waits for a later event.

namespace
{
using namespace soundtest;

constexpr size_t startupFade = (size_t) (0.05 * testRate);

/** The host's message loop between its calls, for as long as the case asks. */
void runMessageLoop (int milliseconds)
{
    if (milliseconds > 0)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

/** Prepared as the small host prepares it, with the start-up tick behind it, playing. */
void startPlaying (GravlokAudioProcessor& p)
{
    EXPECT_TRUE (setLayout (p, juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo()));
    p.prepareToPlay (testRate, testBlock);
    runMessageLoopUntil ([&] { return Access::startupDone (p); });
    playThrough (p, plucks (0.5), testBlock);
}

/** Saved by the plug-in: Default with both cabinets, their blend and the amplifier channel changed. */
juce::MemoryBlock savedRig (bool withRacks)
{
    GravlokAudioProcessor p;
    loadShippedPreset (p, "Default.orv");
    setPlain (p, "cab1Index", 17.0f);
    setPlain (p, "cab2Index", 24.0f);
    setPlain (p, "cabBlend", 0.35f);
    setPlain (p, "channelSwitch", 1.0f - statetest::plain (p, "channelSwitch"));

    if (withRacks)
    {
        setPlain (p, "delayRackOn", 1.0f);
        setPlain (p, "reverbRackOn", 1.0f);
    }

    return statetest::saveState (p);
}

StereoSignal renderRestoredAfterPrepare (const juce::MemoryBlock& state, int loopBeforeMs, int loopAfterMs, const Signal& input)
{
    GravlokAudioProcessor p;
    EXPECT_TRUE (setLayout (p, juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo()));
    p.prepareToPlay (testRate, testBlock);
    runMessageLoop (loopBeforeMs);
    statetest::restoreState (p, state);
    runMessageLoop (loopAfterMs);
    auto out = playThrough (p, input, testBlock);
    p.releaseResources();
    return out;
}

//==============================================================================
TEST (RestoredRig, PlaysTheSavedRigHoweverLongTheMessageLoopRanAroundTheRestore)
{
    const testsupport::ScopedTemporaryHome home;
    const auto input = plucks (3.0);

    struct Case
    {
        int loopBeforeMs, loopAfterMs;
    };

    // The last is the long-settled render.
    const Case cases[] = { { 0, 0 }, { 20, 0 }, { 150, 0 }, { 300, 0 },
                           { 0, 150 }, { 20, 150 }, { 150, 150 }, { 300, 150 }, { 0, 1000 } };

    for (const auto withRacks : { false, true })
    {
        const auto state = savedRig (withRacks);

        // As the render tool does it: restored before prepare.
        const auto expected = renderStereo ([&] (auto& p) { statetest::restoreState (p, state); }, input);

        for (int round = 0; round < 3; ++round)
            for (const auto& c : cases)
                EXPECT_EQ (differenceFrom (renderRestoredAfterPrepare (state, c.loopBeforeMs, c.loopAfterMs, input), expected, startupFade), "")
                    << (withRacks ? "with TIME and FLOOD, " : "") << c.loopBeforeMs << " ms before the restore, "
                    << c.loopAfterMs << " ms after, round " << round;
    }
}

TEST (RestoredRig, TwoCabinetPicksAMomentApartEndOnTheSecond)
{
    const testsupport::ScopedTemporaryHome home;
    const auto input = plucks (1.5);

    const auto pick = [&] (std::initializer_list<float> cabinets)
    {
        GravlokAudioProcessor p;
        startPlaying (p);

        for (auto cabinet : cabinets)
        {
            setPlain (p, "cab1Index", cabinet);
            runMessageLoop (5);
        }

        runMessageLoopUntil ([&] { return ! Access::asyncUpdatePending (p); });
        auto out = playThrough (p, input, testBlock);
        p.releaseResources();
        return out;
    };

    const auto only = pick ({ 24.0f });

    for (int round = 0; round < 8; ++round)
        EXPECT_EQ (differenceFrom (pick ({ 17.0f, 24.0f }), only, 0), "") << "round " << round;
}

} // namespace
