#pragma once

#include <juce_core/juce_core.h>

namespace juce::gravlok_standalone
{
/** What a take lacks of the wall-clock time it ran: the time it ran less the audio it holds, less
    what is in flight (the device's own lag, as it stood at its most ahead). A device clock a little
    slower than the wall clock is no loss; a stall it never delivers is; audio it still owes may
    come later, so while the take runs only what stayed missing for a while is told. What the
    program's own callbacks overran (the device waiting on the program) is told apart from the
    device's lateness. Fed from the audio thread; allocates nothing, locks nothing. */
class TakeClock
{
public:
    /** How far a working device's clock may run slower than the wall clock (parts per one). */
    static constexpr double driftAllowance = 0.0005;

    /** Audio missing for this long while callbacks come is told as lost before the take ends. */
    static constexpr double settleSeconds = 1.0;

    /** The take starts at this time. */
    void start (double nowSeconds) noexcept;

    /** A block of the take, in a callback that started at nowSeconds; the program's previous
        callback overran its block's time by programLateSeconds (0 when it kept up). */
    void add (double nowSeconds, int numSamples, double sampleRate, double programLateSeconds) noexcept;

    /** Before a block: the device itself left out numSamples since the block before (a JACK
        client's missed cycles, which its server's frame time counts). Lost at once, and the
        program's: the device kept its time. Nothing before the take's first block counts. */
    void addLeftOut (int64 numSamples, double sampleRate) noexcept;

    /** Seconds the device said it left out, and in how many gaps. */
    double getLeftOutSeconds() const noexcept { return leftOut; }
    int getLeftOutGaps() const noexcept       { return leftOutGaps; }

    /** Seconds missing now that stayed missing for settleSeconds of callbacks. */
    double getSettledSeconds() const noexcept { return settled; }

    /** Seconds missing as the take ends at nowSeconds: as of the last block, and the time since
        that block beyond one more block in flight. */
    double missingAt (double nowSeconds) const noexcept;

    /** Seconds missing as of the last block. */
    double missingAtLastBlock() const noexcept { return anyBlock ? lag - floor : 0.0; }

    /** Of what is missing, the seconds the program's own lateness made. */
    double programSecondsOf (double missingSeconds) const noexcept { return jmin (missingSeconds, programLost); }

private:
    double startedAt = 0.0, held = 0.0, floor = 0.0, lag = 0.0, lastCallback = 0.0, lastBlock = 0.0;
    double programLost = 0.0, settled = 0.0, leftOut = 0.0;
    int leftOutGaps = 0;
    bool anyBlock = false;

    /** The least missing in the current and the previous half of settleSeconds (-1: none). */
    struct Half { int64 index = -1; double least = 0.0; } current, previous;
};
} // namespace juce::gravlok_standalone
