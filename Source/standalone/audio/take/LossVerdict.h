#pragma once

#include <juce_core/juce_core.h>

namespace juce::gravlok_standalone
{
/** Who lost a take's audio, named only on evidence. Each gap of a take (audio its device
    delivered late for good, or cycles its JACK server ran without the program) is counted on the
    side whose evidence covers it: the program's beat stopped (the whole program did not run), its
    audio thread overran its block or was woken and not run (it could not keep up), or it waited
    for a device that did not call (the device's or its server's). What no evidence covers is
    counted as unexplained. Pure: no thread, device or clock. */
class LossVerdict
{
public:
    enum class Side { none, programStopped, programLate, device };

    /** Seconds of the gaps, by the evidence that covered them. */
    struct Evidence
    {
        double stopped = 0.0, late = 0.0, device = 0.0, unexplained = 0.0;

        double total() const noexcept { return stopped + late + device + unexplained; }
    };

    /** What the program did over a gap: seconds its audio thread was woken and not run (its run
        delay), seconds it did not run at all (its beat stopped), seconds its previous block
        overran its time, and whether the kernel keeps the run delay (else a wait for the device
        is not known as one). */
    struct Program
    {
        double runDelay = 0.0, stopped = 0.0, overrun = 0.0;
        bool waitIsKnown = false;
    };

    /** Counts a gap of gapSeconds on the run delay, then the stop, then the overrun (a stop
        within a block overran it too); the rest on the device where the program is known to have
        waited for it, else as unexplained. Returns the seconds of the stop laid on the gap. */
    static double addGap (Evidence& evidence, double gapSeconds, const Program& program) noexcept;

    /** The side whose evidence covers most of the gaps (sideShare of them); none where the
        evidence is mixed or missing. */
    static Side judge (const Evidence& evidence) noexcept;

    static constexpr double sideShare = 2.0 / 3.0;
};
} // namespace juce::gravlok_standalone
