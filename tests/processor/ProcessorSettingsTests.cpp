/*
 * Checks how parameter changes reach the engine settings that a processor keeps. A change raises a
 * flag for its family, and the next block copies the flagged families into the settings. After
 * prepareToPlay a settle counter makes every block copy everything for a while, so tests that
 * watch the flags alone must first run that counter down or set it to zero. The last tests skip
 * the audio path and call updateFromParameters on a bare settings record, once with hand-made
 * bindings and once with the processor's own parameters.
 */
#include "ProcessorTestSupport.h"

#include <limits>

namespace
{
using namespace processortest;

// The order must match the array returned by Access::flags, because the enum value is used as an
// index into it: cabEq is 4 and is compared with raised[4].
enum Flag { general, tone, presenceDepth, cabRoom, cabEq, racks, stageCard };

struct FamilyCase
{
    const char* id;
    Flag flag;
};

class ProcessorFlagFamily : public ::testing::TestWithParam<FamilyCase> {};

// Starts from lowered flags, changes one parameter as a host would and checks all seven flags, so
// a change that raises a second family fails as well as one that raises none.
TEST_P (ProcessorFlagFamily, ChangeRaisesExactlyItsFamily)
{
    const auto& c = GetParam();
    GravlokAudioProcessor processor;
    Access::clearFlags (processor);

    auto* parameter = processor.parameters.getParameter (c.id);
    ASSERT_NE (parameter, nullptr) << c.id;
    // Jumps to the far end of the range so the value is sure to change whatever the default is:
    // 0.3 goes to 1, 0.7 goes to 0.
    parameter->setValueNotifyingHost (parameter->getValue() < 0.5f ? 1.0f : 0.0f);

    const auto raised = Access::flags (processor);

    for (int f = 0; f < 7; ++f)
        EXPECT_EQ (raised[(size_t) f], f == c.flag) << c.id << " flag " << f;
}

// Similar ids can belong to different families: cabEqBypass raises cabEq, cabBypass raises cabRoom
// and tabBypassCab raises general. Nothing in this table expects stageCard, so each row also
// checks that a parameter change leaves it low.
INSTANTIATE_TEST_SUITE_P (Table, ProcessorFlagFamily, ::testing::Values (
    FamilyCase { "eq1k", cabEq }, FamilyCase { "eq60", cabEq }, FamilyCase { "cabEqHPF", cabEq },
    FamilyCase { "cabEqBypass", cabEq }, FamilyCase { "unmudThresh", cabEq },
    FamilyCase { "delayRackTime", racks }, FamilyCase { "reverbRackMix", racks }, FamilyCase { "chorusRackOn", racks },
    FamilyCase { "kleanBass", tone }, FamilyCase { "amp7170Treble", tone },
    FamilyCase { "kleanPresence", presenceDepth }, FamilyCase { "amp7170Depth", presenceDepth },
    FamilyCase { "cabBlend", cabRoom }, FamilyCase { "shortRoomMix", cabRoom }, FamilyCase { "cab1Vol", cabRoom },
    FamilyCase { "cab2Index", cabRoom }, FamilyCase { "cabBypass", cabRoom },
    FamilyCase { "tabBypassCab", general }, FamilyCase { "tabBypassSfx", general }, FamilyCase { "unmudOn", general },
    FamilyCase { "gateThreshold", general }, FamilyCase { "safeMode", general }, FamilyCase { "monoStereoMode", general },
    FamilyCase { "channelSwitch", general }, FamilyCase { "kleanVol1", general }, FamilyCase { "graFreq", general }));

// Holds a processor prepared for 256-sample blocks, the same size that runBlock sends. Preparing
// also starts the settle period, which each test has to take into account.
struct RefreshFixture : public ::testing::Test
{
    void SetUp() override { processor.prepareToPlay (48000.0, 256); }

    // Sends silence, since these tests look only at the settings that a block refreshes and not at
    // its output.
    void runBlock()
    {
        juce::AudioBuffer<float> buffer (2, 256);
        buffer.clear();
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
    }

    // Returns a reference to the live record, so a read after runBlock sees what that block
    // copied.
    const AmpCore::EngineSettings& settings() const { return Access::settings (processor); }

    GravlokAudioProcessor processor;
};

using ProcessorRefresh = RefreshFixture;

// Writes a different stage value before each block without raising a flag. Block 0 must copy 0 and
// leave the counter at 15, and block 15 must copy 15 and leave it at 0.
TEST_F (ProcessorRefresh, SixteenBlocksAfterPrepareRefreshEverythingThenOnlyFlagsDo)
{
    for (int block = 0; block < GravlokAudioProcessor::settleBlocks; ++block)
    {
        processor.stageValues.s1 = (float) block;   // no flag: only the settle refresh copies it
        runBlock();
        ASSERT_EQ (settings().stage.s1, (float) block) << block;
        ASSERT_EQ (Access::settleCount (processor), 15 - block);
    }

    // The counter is now 0, so an unflagged change stays out and the settings keep the 15 of the
    // last settle block.
    processor.stageValues.s1 = 99.0f;
    runBlock();
    EXPECT_EQ (settings().stage.s1, 15.0f);

    processor.markStageValuesChanged();
    runBlock();
    EXPECT_EQ (settings().stage.s1, 99.0f);
}

// Uses the unmarked stage value s2 as a witness: if the racks flag caused a full refresh, 42 would
// show up in the settings.
TEST_F (ProcessorRefresh, RackChangeAloneRefreshesOnlyTheRacks)
{
    // Without this the settle refresh would still be running and would copy s2 along with the
    // racks.
    Access::setSettleCount (processor, 0);
    processor.stageValues.s2 = 42.0f;
    setPlain (processor, "delayRackTime", 700.0f);
    runBlock();

    EXPECT_NEAR (settings().delayTimeMs, 700.0f, 0.5f);
    EXPECT_NE (settings().stage.s2, 42.0f);
}

// The tab bypass masks the pedals without changing their own switches, which is why they return in
// the last step with no mode being set again. All three blocks lie within the settle period, so
// the result does not depend on which flag each change raises.
TEST_F (ProcessorRefresh, PedalTabBypassForcesThePedalsOff)
{
    setPlain (processor, "tsDriveMode", 1.0f);
    setPlain (processor, "dynaCompMode", 1.0f);
    setPlain (processor, "graOn", 1.0f);
    runBlock();
    EXPECT_TRUE (settings().overdriveOn && settings().compressorOn && settings().boosterOn);

    setPlain (processor, "tabBypassPedals", 1.0f);
    runBlock();
    EXPECT_FALSE (settings().overdriveOn || settings().compressorOn || settings().boosterOn);

    setPlain (processor, "tabBypassPedals", 0.0f);
    runBlock();
    EXPECT_TRUE (settings().overdriveOn && settings().compressorOn && settings().boosterOn);
}

// The reverb's own switch is on, yet the rack tab bypass must turn reverbOn off as well as set
// bypassRacks.
TEST_F (ProcessorRefresh, CabAndRackTabBypasses)
{
    setPlain (processor, "reverbRackOn", 1.0f);
    setPlain (processor, "tabBypassCab", 1.0f);
    setPlain (processor, "tabBypassSfx", 1.0f);
    runBlock();
    EXPECT_TRUE (settings().cabBypass);
    EXPECT_FALSE (settings().reverbOn);
    EXPECT_TRUE (settings().bypassRacks);
}

// A new processor starts on the 7170 channel, where the two filter parameters are ignored in
// favour of 150 Hz and 7500 Hz. Setting channelSwitch to 0 brings the parameters' 500 Hz and 3000
// Hz into use.
TEST_F (ProcessorRefresh, StageCardFiltersReplaceThePreampFiltersOnThe7170Channel)
{
    setPlain (processor, "preampHighPassFreq", 500.0f);
    setPlain (processor, "preampLowPassFreq", 3000.0f);
    runBlock();
    EXPECT_FLOAT_EQ (settings().preampHighPassHz, 150.0f);
    EXPECT_FLOAT_EQ (settings().preampLowPassHz, 7500.0f);

    setPlain (processor, "channelSwitch", 0.0f);
    runBlock();
    EXPECT_FLOAT_EQ (settings().preampHighPassHz, 500.0f);
    EXPECT_FLOAT_EQ (settings().preampLowPassHz, 3000.0f);
}

struct SagCase
{
    bool channel7170, kleanSag, sag7170;
    float expected;
};

class ProcessorSag : public ::testing::TestWithParam<SagCase> {};

// Reads the settings straight after prepareToPlay with no block processed, so preparing must
// itself read the parameters.
TEST_P (ProcessorSag, FollowsTheSelectedChannelsSwitch)
{
    const auto& c = GetParam();
    GravlokAudioProcessor processor;
    setPlain (processor, "channelSwitch", c.channel7170 ? 1.0f : 0.0f);
    setPlain (processor, "kleanSagOn", c.kleanSag ? 1.0f : 0.0f);
    setPlain (processor, "amp7170SagOn", c.sag7170 ? 1.0f : 0.0f);
    processor.prepareToPlay (48000.0, 64);
    EXPECT_EQ (Access::settings (processor).sagAmount, c.expected);
}

// The two sag switches are opposite in each row, so reading the wrong channel's switch gives a
// wrong amount. The 7170 channel goes from 0 to 6, the other from 4 to 7, so it keeps some sag
// even when switched off.
INSTANTIATE_TEST_SUITE_P (Table, ProcessorSag, ::testing::Values (
    SagCase { true, true, false, 0.0f }, SagCase { true, false, true, 6.0f },
    SagCase { false, false, true, 4.0f }, SagCase { false, true, false, 7.0f }));

// The bus layout is chosen before prepareToPlay. The second processor keeps its default buses and
// asks for stereo, showing that the setting can become true.
TEST (ProcessorSettingsLayout, MonoInAndOutKeepsTheDelayMono)
{
    GravlokAudioProcessor processor;
    ASSERT_TRUE (setLayout (processor, juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono()));
    processor.prepareToPlay (48000.0, 64);
    EXPECT_FALSE (Access::settings (processor).delayStereo);

    GravlokAudioProcessor stereo;
    setPlain (stereo, "delayRackStereoMode", 1.0f);
    stereo.prepareToPlay (48000.0, 64);
    EXPECT_TRUE (Access::settings (stereo).delayStereo);
}

// Compares two processors that differ only in outputGain, so whatever else the chain does to the
// level cancels out. The expected ratio of -12 dB is a factor of about 0.25.
TEST (ProcessorSettingsLayout, OutputGainRampsToItsTarget)
{
    GravlokAudioProcessor processor;
    setPlain (processor, "tabBypassAmp", 1.0f);
    setPlain (processor, "outputGain", -12.0f);
    processor.prepareToPlay (48000.0, 480);

    juce::AudioBuffer<float> buffer (2, 480), reference (2, 480);
    GravlokAudioProcessor unity;
    setPlain (unity, "tabBypassAmp", 1.0f);
    unity.prepareToPlay (48000.0, 480);

    double phase = 0.0, referencePhase = 0.0;
    juce::MidiBuffer midi;

    // Twenty blocks of 480 samples last 200 ms, and only the final one is measured, after the gain
    // ramp has settled. Each block holds ten full 1 kHz periods, so both peaks are taken at the
    // same points of the wave.
    for (int block = 0; block < 20; ++block)
    {
        fillSine (buffer, phase, 1000.0, 48000.0, 0.5f);
        fillSine (reference, referencePhase, 1000.0, 48000.0, 0.5f);
        processor.processBlock (buffer, midi);
        unity.processBlock (reference, midi);
    }

    EXPECT_NEAR (juce::Decibels::gainToDecibels (buffer.getMagnitude (0, 0, 480) / reference.getMagnitude (0, 0, 480)),
                 -12.0f, 0.1f);
}
} // namespace

namespace
{
/** The record read against hand-made bindings: missing or non-finite values take the fallback. */
TEST (EngineSettingsRead, FallbacksAndChannelPairs)
{
    GravlokAudioProcessor processor;
    std::atomic<float> nan { std::numeric_limits<float>::quiet_NaN() }, off { 0.0f }, seven { 7.0f }, three { 3.0f };

    AmpCore::EngineSettings record;
    // Marks the record as bound so the update reads the pointers set here instead of looking up
    // the ids. The entries left unset are the missing values.
    record.parametersBound = true;
    record.bindings[1] = &nan;     // "outputGain"
    record.bindings[2] = &off;     // "channelSwitch": the 777 channel
    record.bindings[6] = &seven;   // "kleanVol1"
    record.bindings[7] = &three;   // "amp7170Gain"
    record.updateFromParameters (processor.parameters);

    EXPECT_EQ (record.outputGainDb, 0.0f);
    EXPECT_FALSE (record.channel7170);
    // With the switch at 0 the gain comes from kleanVol1, so the 3 bound as amp7170Gain must not
    // appear.
    EXPECT_EQ (record.ampGain, 7.0f);
    EXPECT_EQ (record.ampBass, 5.0f);
    EXPECT_TRUE (record.ampHighPass);
    EXPECT_TRUE (record.powerAmp6L6);
    EXPECT_TRUE (record.delayStereo);
    EXPECT_EQ (record.cab2Index, 2);
    EXPECT_EQ (record.inputHighPassHz, 140.0f);
    EXPECT_EQ (record.delayDivision, 5);
    EXPECT_TRUE (record.parametersBound);

    // The bindings are pointers to atomics, so one store changes what every entry bound to it
    // reads. The same 3.6 arrives as a gain of 3.6 and as cabinet index 4, where cutting off the
    // fraction would give 3.
    three = 3.6f;
    record.bindings[2] = &seven;   // the 7170 channel
    record.bindings[45] = &three;  // "cab1Index" rounds to the nearest integer
    record.updateFromParameters (processor.parameters);
    EXPECT_TRUE (record.channel7170);
    EXPECT_FLOAT_EQ (record.ampGain, 3.6f);
    EXPECT_EQ (record.cab1Index, 4);
}

TEST (EngineSettingsRead, BindsEveryIdOfTheLayoutOnce)
{
    GravlokAudioProcessor processor;
    AmpCore::EngineSettings record;
    record.updateFromParameters (processor.parameters);

    ASSERT_TRUE (record.parametersBound);

    for (const auto* binding : record.bindings)
        EXPECT_NE (binding, nullptr);

    // Bindings are addressed by position, so these two spot checks pin ids to their places in the
    // table. An id inserted earlier in the table would shift them.
    EXPECT_EQ (record.bindings[84], processor.parameters.getRawParameterValue ("tabBypassSfx"));
    EXPECT_EQ (record.bindings[58], processor.parameters.getRawParameterValue ("delayRackOn"));
    EXPECT_TRUE (record.channel7170);
    EXPECT_EQ (record.ampGain, 5.0f);
    EXPECT_EQ (record.delayFeedback, 0.5f);   // the layout's default, not the fallback
}
} // namespace
