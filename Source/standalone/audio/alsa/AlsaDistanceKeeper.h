#pragma once

#include <juce_core/juce_core.h>

namespace juce::gravlok_standalone
{
/** Keeps what a player hears where a session's start put it: fed once a pass with the distance of
    its audio (the frames captured and not yet read plus those written and not yet played), it
    says how to put the distance back when it has moved. Passing stalls move nothing (the capture
    holds what the output lacks); an output that played over a period it was never given (a stall
    longer than its fill, an output of its own) is started again; an output whose clock runs apart from
    the input's drifts, and gets a period dropped or inserted each time the drift, averaged over a
    while, passes a period in two such whiles in a row. Three corrections one way in a row mean the
    two run on separate clocks, until one goes the other way; those that walk back a distance
    several periods off (moved in one go) count for neither. Pure logic, for the device's thread. */
class AlsaDistanceKeeper
{
public:
    enum class Action { none, insertPeriod, dropPeriod, restart };

    /** periodFrames: a pass's frames; windowPasses: the passes averaged, the first giving the
        distance to keep. */
    AlsaDistanceKeeper (int periodFrames, int windowPasses);

    /** The streams were started again at that distance: what came before is not averaged in. */
    void restarted() noexcept;

    /** One pass's distance in frames: what to do about it. */
    Action next (int64 distance) noexcept;

    bool runsOnSeparateClocks() const noexcept { return separateClocks; }

private:
    int64 period;
    int window;
    static constexpr int stepPeriods = 3, correctionsForSeparateClocks = 3;

    int passes = 0, lastDrift = 0, pendingDrift = 0, correctionsOneWay = 0;
    int64 sum = 0, kept = 0;
    bool hasKept = false, separateClocks = false;
};
} // namespace juce::gravlok_standalone
