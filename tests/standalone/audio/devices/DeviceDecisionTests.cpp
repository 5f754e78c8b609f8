#include "standalone/audio/FakeAudioDevice.h"
#include "standalone/audio/devices/DeviceOwner.h"

#include <gtest/gtest.h>

// Who may change the device: the decision on plain facts, then the owner applying it to a device
// manager on a fake driver.
namespace
{
using namespace juce::gravlok_standalone;
using standalonetest::FakeAudioDeviceType;
using Who = DeviceProposer;
using What = DeviceChange;

struct Facts
{
    bool chose = false, choiceOpening = false, lossHeld = false, plays = false, takeRuns = false, isOpen = false;
};

DeviceProposal makeProposal (Who who, What what, const Facts& facts)
{
    DeviceProposal proposal { who, what };
    proposal.playerChoseSinceLoss = facts.chose;
    proposal.playerChoiceOpening = facts.choiceOpening;
    proposal.watchHoldsLoss = facts.lossHeld;
    proposal.playsNow = facts.plays;
    proposal.takeHoldsSwitch = facts.takeRuns;
    proposal.setupIsOpen = facts.isOpen;
    return proposal;
}

struct DecisionCase
{
    const char* name;
    Who who;
    What what;
    Facts facts;
    bool applies;
};

class DeviceDecisionTable : public ::testing::TestWithParam<DecisionCase> {};

TEST_P (DeviceDecisionTable, DecidesAsTheCallersDid)
{
    const auto& c = GetParam();
    const auto decision = decideDeviceProposal (makeProposal (c.who, c.what, c.facts));
    EXPECT_EQ (decision.applies, c.applies);

    if (decision.applies)
        EXPECT_TRUE (decision.reason.isEmpty()) << decision.reason;
}

INSTANTIATE_TEST_SUITE_P (Proposals, DeviceDecisionTable, ::testing::Values (
    // The watch: closes a lost device always; reopens it unless the player's choice or another device came first.
    DecisionCase { "WatchClosesTheLostDevice", Who::watch, What::close, { true, false, true, true }, true },
    DecisionCase { "WatchReopensWithNothingSince", Who::watch, What::reopenLost, { false, false, true, false }, true },
    DecisionCase { "WatchSwitchesBackToTheLostDriver", Who::watch, What::switchDriver, { false, false, true, false }, true },
    DecisionCase { "WatchNeverReopensOverThePlayersChoice", Who::watch, What::reopenLost, { true, false, true, false }, false },
    DecisionCase { "WatchNeverReopensOverAChoiceStillOpening", Who::watch, What::reopenLost, { true, true, true, false }, false },
    DecisionCase { "WatchNeverReopensOverADevicePlayingSince", Who::watch, What::reopenLost, { false, false, true, true }, false },
    DecisionCase { "WatchLeavesTheLostSetupOpenAsItIs", Who::watch, What::reopenLost, { false, false, true, false, false, true }, false },
    // The follower: waits for the watch and for a take; gives no stand-in to a choice still opening.
    DecisionCase { "FollowerSwitches", Who::follower, What::switchDriver, {}, true },
    DecisionCase { "FollowerOpens", Who::follower, What::openSetup, {}, true },
    DecisionCase { "FollowerNeverSwitchesWhileTheWatchHoldsALoss", Who::follower, What::switchDriver, { false, false, true }, false },
    DecisionCase { "FollowerNeverOpensWhileTheWatchHoldsALoss", Who::follower, What::openSetup, { false, false, true }, false },
    DecisionCase { "FollowerNeverSwitchesUnderATake", Who::follower, What::switchDriver, { false, false, false, true, true }, false },
    DecisionCase { "FollowerNeverOpensAStandInUnderATake", Who::follower, What::openStandIn, { false, false, false, false, true }, false },
    DecisionCase { "FollowerOpensAStandIn", Who::follower, What::openStandIn, {}, true },
    DecisionCase { "FollowerGivesNoStandInToAChoiceOpening", Who::follower, What::openStandIn, { false, true }, false },
    DecisionCase { "FollowerOpensTheChoiceThatIsOpening", Who::follower, What::openSetup, { false, true }, true },
    // The player, the first open and the rules: theirs always, whatever the watch or a take holds.
    DecisionCase { "PlayerOpensWhileTheWatchHoldsALoss", Who::player, What::openSetup, { false, false, true }, true },
    DecisionCase { "PlayerSwitchesUnderATake", Who::player, What::switchDriver, { false, false, false, true, true }, true },
    DecisionCase { "PlayerResetsTheDevice", Who::player, What::reopenLast, { false, false, true, true, true }, true },
    DecisionCase { "PlayerCloses", Who::player, What::close, { false, false, false, true }, true },
    DecisionCase { "StartOpens", Who::start, What::openSetup, {}, true },
    DecisionCase { "RulesShapeWhileTheWatchHoldsALoss", Who::rules, What::openSetup, { false, false, true, true, true }, true },
    DecisionCase { "RulesSwitchUnderATake", Who::rules, What::switchDriver, { false, false, false, true, true }, true },
    // Nobody opens the setup that is open: the framework would do nothing.
    DecisionCase { "PlayerLeavesTheOpenSetup", Who::player, What::openSetup, { false, false, false, true, false, true }, false },
    DecisionCase { "RulesLeaveTheOpenSetup", Who::rules, What::openSetup, { false, false, false, true, false, true }, false },
    DecisionCase { "AnOpenSetupDoesNotStopASwitch", Who::player, What::switchDriver, { false, false, false, true, false, true }, true }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (DeviceDecision, ARefusalBetweenProposersSaysWhy)
{
    for (const auto& proposal : { makeProposal (Who::watch, What::reopenLost, { true }),
                                  makeProposal (Who::watch, What::reopenLost, { false, false, true, true }),
                                  makeProposal (Who::follower, What::switchDriver, { false, false, true }),
                                  makeProposal (Who::follower, What::openSetup, { false, false, false, false, true }),
                                  makeProposal (Who::follower, What::openStandIn, { false, true }) })
    {
        const auto decision = decideDeviceProposal (proposal);
        EXPECT_FALSE (decision.applies);
        EXPECT_TRUE (decision.reason.isNotEmpty());
    }
}

//==============================================================================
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

    // The player chose "A" since the loss of "B": the watch's reopen of "B" changes nothing.
    EXPECT_TRUE (m.owner.openSetup (makeProposal (Who::watch, What::reopenLost, { true, false, true }), m.named ("B")).isEmpty());
    EXPECT_EQ (m.openName(), "A");

    // Without a choice since, the lost device is opened again.
    EXPECT_TRUE (m.owner.openSetup (makeProposal (Who::watch, What::reopenLost, { false, false, true }), m.named ("B")).isEmpty());
    EXPECT_EQ (m.openName(), "B");
}

TEST (DeviceOwner, TheFollowerWaitsForTheWatchAndTheTakeWhileThePlayerDoesNot)
{
    OwnedManager m;

    m.owner.switchDriver (makeProposal (Who::follower, What::switchDriver, { false, false, true }), "JACK");
    m.owner.closeDevice (makeProposal (Who::follower, What::close, { false, false, false, true, true }));
    EXPECT_EQ (m.manager.getCurrentAudioDeviceType(), "ALSA");
    EXPECT_EQ (m.openName(), "A");

    m.owner.switchDriver (makeProposal (Who::player, What::switchDriver, { false, false, true, true, true }), "JACK");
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

TEST (DeviceOwner, TheSetupThatIsOpenIsLeftAsItIs)
{
    OwnedManager m;
    auto* device = m.manager.getCurrentAudioDevice();

    // A stand-in refused for a choice still opening is no error either.
    EXPECT_TRUE (m.owner.openSetup ({ Who::rules, What::openSetup }, m.manager.getAudioDeviceSetup()).isEmpty());
    EXPECT_TRUE (m.owner.openSetup (makeProposal (Who::follower, What::openStandIn, { false, true }), m.named ("B")).isEmpty());
    EXPECT_EQ (m.manager.getCurrentAudioDevice(), device);

    m.owner.reopenLastDevice ({ Who::player, What::reopenLast });
    EXPECT_EQ (m.openName(), "A");
    EXPECT_NE (m.manager.getCurrentAudioDevice(), nullptr);
}
} // namespace
