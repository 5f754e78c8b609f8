#pragma once

#include <juce_core/juce_core.h>

namespace juce::gravlok_standalone
{
/** Who asks for a change of the standalone program's device: the SETTINGS page (RESET included),
    the holder's first open, the device rules, the list follower, the device watch. */
enum class DeviceProposer { player, start, rules, follower, watch };

/** What is asked: open a setup, open one in place of the player's choice while it is missing,
    open the lost device again, close the device, open the last device again, switch the driver. */
enum class DeviceChange { openSetup, openStandIn, reopenLost, close, reopenLast, switchDriver };

/** A change asked for and what is true as it is asked. */
struct DeviceProposal
{
    DeviceProposer proposer = DeviceProposer::player;
    DeviceChange change = DeviceChange::openSetup;

    bool playerChoseSinceLoss = false;   // the player chose a device since the last loss, and one is open
    bool playerChoiceOpening = false;    // the player's choice is still opening, or its driver may still list it
    bool watchHoldsLoss = false;         // the device watch holds a lost device
    bool playsNow = false;               // a device plays (to the watch: one started since the loss)
    bool takeHoldsSwitch = false;        // a take runs
    bool setupIsOpen = false;            // the setup asked for is the one open
};

/** Whether a proposal is applied, and, when refused, why (for the log). */
struct DeviceDecision
{
    bool applies = true;
    String reason;
};

/** The one judge of who may change the device: a lost device is the watch's (the follower waits),
    a choice the player made since the loss is the player's (the watch does not reopen over it),
    a take keeps what plays from the follower's switches, and a choice still opening gets no
    stand-in.
    The player's, the first open's and the rules' own changes always apply. */
DeviceDecision decideDeviceProposal (const DeviceProposal& proposal);
} // namespace juce::gravlok_standalone
