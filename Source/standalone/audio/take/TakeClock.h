#pragma once

#include "standalone/audio/take/LossVerdict.h"

namespace juce::gravlok_standalone
{
/** What a take lacks of the wall-clock time it ran: the time it ran less the audio it holds, less
    what is in flight (the device's own lag, as it stood at its most ahead). A device clock a little
    slower than the wall clock is no loss; a stall it never delivers is; audio it still owes may
    come later, so while the take runs only what stayed missing for a while is told. Each gap is
    weighed by what the program did over it (LossVerdict). Fed from the audio thread; allocates
    nothing, locks nothing. */
class TakeClock
{
public:
    /** How far a working device's clock may run slower than the wall clock (parts per one). */
    static constexpr double driftAllowance = 0.0005;

    /** Audio missing for this long while callbacks come is told as lost before the take ends. */
    static constexpr double settleSeconds = 1.0;

    /** The take starts at this time; a device that counts the frames it leaves out (addLeftOut)
        has only those weighed as gaps. */
    void start (double nowSeconds, bool deviceCountsGaps) noexcept;

    /** A block of the take, in a callback that started at nowSeconds; program: what the program
        did since the block before. */
    void add (double nowSeconds, int numSamples, double sampleRate, const LossVerdict::Program& program) noexcept;

    /** Before a block: the frames the device itself counted since the block before less those it
        delivered (a JACK client's missed cycles, which its server's frame time counts; below zero
        where it delivered a cycle twice, which the take holds twice). Lost at once. Nothing before
        the take's first block counts. */
    void addLeftOut (int64 numSamples, double sampleRate, const LossVerdict::Program& program) noexcept;

    /** Seconds the device said it left out, less what it delivered twice. */
    double getLeftOutSeconds() const noexcept { return jmax (0.0, leftOut); }

    /** Seconds missing now that stayed missing for settleSeconds of callbacks. */
    double getSettledSeconds() const noexcept { return settled; }

    /** Seconds missing as the take ends at nowSeconds: as of the last block, and the time since
        that block beyond one more block in flight. */
    double missingAt (double nowSeconds) const noexcept;

    /** Seconds missing as of the last block. */
    double missingAtLastBlock() const noexcept { return anyBlock ? lag - floor : 0.0; }

    /** What the gaps so far were, by the side the evidence names. */
    const LossVerdict::Evidence& getEvidence() const noexcept { return evidence; }

    /** A rise of what is missing within this much of the level already weighed is jitter. */
    static constexpr double jitterSeconds = 0.01;

private:
    double startedAt = 0.0, held = 0.0, floor = 0.0, lag = 0.0, lastCallback = 0.0, lastBlock = 0.0;
    double settled = 0.0, leftOut = 0.0, weighed = 0.0;
    LossVerdict::Evidence evidence;
    bool anyBlock = false, countsGaps = false, blockWeighed = false;

    /** The stop the block before saw that its own gap (if any) did not cover: a stop seen by one
        block may come with the next one's gap (a stop after a block read its device and before it
        read the beat; frames the server tells left out over two blocks). One block only. */
    double stoppedBefore = 0.0, stopLeft = 0.0;

    void weigh (double gapSeconds, const LossVerdict::Program& program) noexcept;

    /** The least missing in the current and the previous half of settleSeconds (-1: none). */
    struct Half { int64 index = -1; double least = 0.0; } current, previous;
};
} // namespace juce::gravlok_standalone
