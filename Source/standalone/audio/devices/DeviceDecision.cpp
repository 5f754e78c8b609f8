#include "standalone/audio/devices/DeviceDecision.h"

namespace juce::gravlok_standalone
{
namespace
{
DeviceDecision refuse (const String& reason)
{
    return { false, reason };
}

bool opens (DeviceChange change)
{
    return change == DeviceChange::openSetup || change == DeviceChange::openStandIn || change == DeviceChange::reopenLost;
}
} // namespace

DeviceDecision decideDeviceProposal (const DeviceProposal& proposal)
{
    // The framework does nothing for the setup that is open: nor does anyone else.
    if (opens (proposal.change) && proposal.setupIsOpen)
        return refuse ({});

    if (proposal.proposer == DeviceProposer::watch && proposal.change == DeviceChange::reopenLost)
    {
        if (proposal.playerChoseSinceLoss)
            return refuse ("the player chose a device since the loss");

        if (proposal.playsNow)
            return refuse ("a device plays since the loss");
    }

    if (proposal.proposer == DeviceProposer::follower)
    {
        if (proposal.watchHoldsLoss)
            return refuse ("the device watch holds the lost device");

        // A stand-in opens only where nothing does: no take runs on it.
        if (proposal.change != DeviceChange::openStandIn && proposal.takeHoldsSwitch)
            return refuse ("a take runs on the device that plays");

        if (proposal.change == DeviceChange::openStandIn && proposal.playerChoiceOpening)
            return refuse ("the chosen device is still opening");
    }

    return {};
}
} // namespace juce::gravlok_standalone
