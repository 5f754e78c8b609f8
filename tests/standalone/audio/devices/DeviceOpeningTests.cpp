#include "standalone/audio/alsa/AlsaDeviceType.h"
#include "standalone/audio/alsa/HeldAlsaHints.h"
#include "standalone/audio/FakeAudioDevice.h"
#include "standalone/audio/devices/DeviceOpening.h"

#include <gtest/gtest.h>

using namespace juce::gravlok_standalone;

namespace
{
struct StepCase { const char* name; bool listComplete, listed, opening; ChosenDeviceStep expected; };

class ChosenDeviceStepRule : public ::testing::TestWithParam<StepCase> {};

TEST_P (ChosenDeviceStepRule, WaitsForADeviceThatMayStillBeListedOrIsStillOpening)
{
    const auto& c = GetParam();
    EXPECT_EQ (decideChosenDeviceStep (c.listComplete, c.listed, c.opening), c.expected);
}

INSTANTIATE_TEST_SUITE_P (Cases, ChosenDeviceStepRule, ::testing::Values (
    StepCase { "CompleteListSavedPresent", true, true, false, ChosenDeviceStep::open },
    StepCase { "CompleteListSavedMissing", true, false, false, ChosenDeviceStep::standIn },
    StepCase { "IncompleteListSavedPresent", false, true, false, ChosenDeviceStep::open },
    StepCase { "IncompleteListSavedMissing", false, false, false, ChosenDeviceStep::wait },
    StepCase { "CompleteListSavedOpening", true, true, true, ChosenDeviceStep::wait },
    StepCase { "IncompleteListSavedOpening", false, true, true, ChosenDeviceStep::wait }),
    [] (const auto& info) { return std::string (info.param.name); });

juce::AudioDeviceManager::AudioDeviceSetup setupOf (const char* device)
{
    juce::AudioDeviceManager::AudioDeviceSetup setup;
    setup.outputDeviceName = setup.inputDeviceName = device;
    return setup;
}

// On the ALSA driver, as its names come late: a device missing before they came is waited for;
// after, one they list opens (once its properties came) and one they do not is stood in for.
TEST (ChosenDeviceStepOnAlsa, WaitsForTheNamesThenOpensWhatTheyListAndStandsInForTheRest)
{
    // Shared with the lambda, so the source lives for as long as the type may still read from it.
    auto source = std::make_shared<standalonetest::HeldHints>();
    AlsaDeviceType type ([source] { return source->read(); });
    type.scanForDevices();

    // The read is still held here, so even the card that will be listed later has to give wait.
    EXPECT_EQ (decideChosenDeviceStep (type, setupOf ("A card")), ChosenDeviceStep::wait);
    EXPECT_EQ (decideChosenDeviceStep (type, setupOf ("Another card")), ChosenDeviceStep::wait);

    source->give ({ { "A card", "gravlok_no_such_card", true, true } });
    // An assertion, because the checks after it mean nothing while the list is incomplete.
    ASSERT_TRUE (standalonetest::pumpMessagesUntil ([&] { return type.isListComplete(); })) << "the names never came";
    EXPECT_TRUE (standalonetest::pumpMessagesUntil ([&] { return decideChosenDeviceStep (type, setupOf ("A card")) == ChosenDeviceStep::open; }))
        << "its properties never came";
    EXPECT_EQ (decideChosenDeviceStep (type, setupOf ("Another card")), ChosenDeviceStep::standIn);
}
} // namespace
