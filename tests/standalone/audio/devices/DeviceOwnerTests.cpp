#include "standalone/audio/FakeAudioDevice.h"
#include "standalone/audio/devices/DeviceOwner.h"

#include <gtest/gtest.h>

// The owner applying its decisions to a device manager on fake drivers: a refused proposal
// leaves the device as it is.
namespace
{
using namespace juce::gravlok_standalone;
using standalonetest::FakeAudioDeviceType;
using Who = DeviceProposer;
using What = DeviceChange;

/** A device manager playing "A" on a fake ALSA driver that also offers "B", beside a JACK one. */
struct OwnedManager
{
    OwnedManager()
    {
        manager.addAudioDeviceType (std::make_unique<FakeAudioDeviceType> ("ALSA", FakeAudioDeviceType::Devices { { "A", {} }, { "B", {} } }));
        manager.addAudioDeviceType (std::make_unique<FakeAudioDeviceType> ("JACK", FakeAudioDeviceType::Devices { { "system", {} } }));
        manager.setCurrentAudioDeviceType ("ALSA", true);
        EXPECT_TRUE (owner.openSetup ({ Who::start, What::openSetup }, named ("A")).isEmpty());
    }

    juce::AudioDeviceManager::AudioDeviceSetup named (const juce::String& name) const
    {
        auto setup = manager.getAudioDeviceSetup();
        setup.inputDeviceName = setup.outputDeviceName = name;
        return setup;
    }

    juce::String openName() const
    {
        auto* device = manager.getCurrentAudioDevice();
        return device != nullptr ? device->getName() : juce::String();
    }

    juce::AudioDeviceManager manager;
    DeviceOwner owner { manager };
};

TEST (DeviceOwner, TheWatchNeverReopensOverThePlayersNewerChoice)
{
    OwnedManager m;
    ASSERT_EQ (m.openName(), "A");

    // The player chose "A" since "B" was lost: the watch's reopen of "B" changes nothing.
    DeviceProposal reopen { Who::watch, What::reopenLost };
    reopen.playerChoseSinceLoss = true;
    EXPECT_TRUE (m.owner.openSetup (reopen, m.named ("B")).isEmpty());
    EXPECT_EQ (m.openName(), "A");

    // Without a choice since, the lost device is opened again.
    reopen.playerChoseSinceLoss = false;
    EXPECT_TRUE (m.owner.openSetup (reopen, m.named ("B")).isEmpty());
    EXPECT_EQ (m.openName(), "B");
}

TEST (DeviceOwner, TheFollowerWaitsForTheWatchAndATakeWhileThePlayerDoesNot)
{
    OwnedManager m;

    DeviceProposal duringLoss { Who::follower, What::switchDriver };
    duringLoss.watchHoldsLoss = true;
    m.owner.switchDriver (duringLoss, "JACK");

    DeviceProposal underTake { Who::follower, What::openSetup };
    underTake.takeHoldsSwitch = true;
    EXPECT_TRUE (m.owner.openSetup (underTake, m.named ("B")).isEmpty());

    EXPECT_EQ (m.manager.getCurrentAudioDeviceType(), "ALSA");
    EXPECT_EQ (m.openName(), "A");

    DeviceProposal pick { Who::player, What::switchDriver };
    pick.watchHoldsLoss = pick.takeHoldsSwitch = true;
    m.owner.switchDriver (pick, "JACK");
    EXPECT_EQ (m.manager.getCurrentAudioDeviceType(), "JACK");
}

TEST (DeviceOwner, ASwitchToTheCurrentOrAMissingDriverKeepsTheDevice)
{
    OwnedManager m;
    auto* device = m.manager.getCurrentAudioDevice();

    for (const auto* driver : { "ALSA", "CoreAudio" })
    {
        m.owner.switchDriver ({ Who::player, What::switchDriver }, driver);
        EXPECT_EQ (m.manager.getCurrentAudioDeviceType(), "ALSA") << driver;
        EXPECT_EQ (m.manager.getCurrentAudioDevice(), device) << driver;
    }
}

TEST (DeviceOwner, TheOpenSetupAndAStandInForAChoiceOpeningLeaveTheDevice)
{
    OwnedManager m;
    auto* device = m.manager.getCurrentAudioDevice();

    EXPECT_TRUE (m.owner.openSetup ({ Who::rules, What::openSetup }, m.manager.getAudioDeviceSetup()).isEmpty());

    DeviceProposal standIn { Who::follower, What::openStandIn };
    standIn.playerChoiceOpening = true;
    EXPECT_TRUE (m.owner.openSetup (standIn, m.named ("B"), false).isEmpty());
    EXPECT_EQ (m.manager.getCurrentAudioDevice(), device);

    // RESET's reopen: the same device, opened again.
    m.owner.reopenLastDevice ({ Who::player, What::reopenLast });
    EXPECT_EQ (m.openName(), "A");
}
} // namespace
