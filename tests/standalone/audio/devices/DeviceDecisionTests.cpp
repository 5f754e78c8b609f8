#include "standalone/audio/devices/DeviceDecision.h"

#include <gtest/gtest.h>

// Who may change the device, decided on plain facts: the guards between the watch, the follower,
// the rules, the settings page and the first open.
namespace
{
using namespace juce::gravlok_standalone;
using Who = DeviceProposer;
using What = DeviceChange;

/** In the table's order: chosen since the loss, choice opening, loss held, plays, take runs, setup open. */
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
    {
        EXPECT_TRUE (decision.reason.isEmpty()) << decision.reason;
    }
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
    DecisionCase { "FollowerNeverOpensTheChoiceUnderATake", Who::follower, What::openSetup, { false, false, false, true, true }, false },
    DecisionCase { "FollowerOpensAStandInWhereNothingPlaysForATake", Who::follower, What::openStandIn, { false, false, false, false, true }, true },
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
} // namespace
