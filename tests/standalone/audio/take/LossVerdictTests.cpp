/*
 * Feeds made-up gaps in a take's audio to LossVerdict and checks which side is blamed.
 * LossVerdict::addGap splits the length of each gap over the sums in an Evidence, and
 * LossVerdict::judge then reads those sums alone. The table test checks the verdict over whole
 * takes, the second test the split of a single gap.
 */
#include "standalone/audio/take/LossVerdict.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using juce::gravlok_standalone::LossVerdict;
using Side = LossVerdict::Side;

struct Gap
{
    double seconds;
    LossVerdict::Program program;
    // Repeats add up: 200 gaps of 0.005 s make 1 s of loss.
    int times = 1;
};

// Who lost a take's audio, from what the program did over each gap: a side is named only where
// its evidence covers most of the gaps, else the amount alone is told.
TEST (LossVerdict, NamesASideOnlyOnEvidence)
{
    // Without this flag, time that the program's figures leave unexplained may not be put on the
    // device, so the verdict stays none.
    constexpr auto known = true;

    struct Case
    {
        const char* what;
        std::vector<Gap> gaps;
        Side side;
    };

    // Half is not most: 20 stops of 0.2 s and 20 unexplained gaps of 0.2 s give 4 s to each side,
    // so neither is named.
    const Case cases[] = {
        { "nothing lost", {}, Side::none },
        { "a server paused 2 s while the program waited for it", { { 2.0, { 0.0, 0.0, 0.0, known } } }, Side::device },
        { "a card held 3 s, a beat 30 ms late on a loaded machine", { { 3.0, { 0.0, 0.03, 0.0, known } } }, Side::device },
        { "the whole program stopped 0.9 s (SIGSTOP)", { { 0.92, { 0.0, 0.9, 0.0, known } } }, Side::programStopped },
        { "stopped within a callback, which overran as long", { { 1.0, { 0.0, 1.0, 1.0, known } } }, Side::programStopped },
        { "its thread woken and not run for 0.5 s (starved), the beat as late",
          { { 0.5, { 0.48, 0.3, 0.0, known } } }, Side::programLate },
        { "its callback overran by 0.5 s", { { 0.5, { 0.0, 0.0, 0.5, known } } }, Side::programLate },
        { "a stop of 0.2 s every 30 s, a server missing as much again around each",
          { { 0.2, { 0.0, 0.2, 0.0, known }, 20 }, { 0.2, { 0.0, 0.0, 0.0, known }, 20 } }, Side::none },
        { "a slow client beside: cycles missed while the program ran on time",
          { { 0.005, { 0.0001, 0.0, 0.0, known }, 200 } }, Side::device },
        { "no run delay kept by the kernel: a wait for the device is not known",
          { { 2.0, { 0.0, 0.0, 0.0, ! known } } }, Side::none },
        { "no run delay kept, the program stopped", { { 2.0, { 0.0, 1.9, 0.0, ! known } } }, Side::programStopped },
    };

    for (const auto& c : cases)
    {
        // Fresh for each case, as addGap accumulates into it.
        LossVerdict::Evidence evidence;
        auto total = 0.0;

        for (const auto& gap : c.gaps)
            for (int i = 0; i < gap.times; ++i)
            {
                LossVerdict::addGap (evidence, gap.seconds, gap.program);
                total += gap.seconds;
            }

        // Holds for unknown time too, which must stay in the total though no side takes it.
        EXPECT_NEAR (evidence.total(), total, 1.0e-9) << c.what << ": each gap counted once";
        EXPECT_EQ (LossVerdict::judge (evidence), c.side) << c.what;
    }
}

// Each gap is counted on one side at most its length: evidence longer than a gap is no more of it.
TEST (LossVerdict, CountsAGapOnceWhateverTheEvidence)
{
    LossVerdict::Evidence evidence;
    // The run delay takes its 0.1 s first, the stop gets the 0.2 s left of its 0.5 s, and nothing
    // remains for the overrun or the device.
    LossVerdict::addGap (evidence, 0.3, { 0.1, 0.5, 0.5, true });
    EXPECT_DOUBLE_EQ (evidence.late, 0.1);
    EXPECT_DOUBLE_EQ (evidence.stopped, 0.2);
    EXPECT_DOUBLE_EQ (evidence.device, 0.0);

    // A negative length must leave the earlier sums as they were, even with evidence of 1 s on
    // every count.
    LossVerdict::addGap (evidence, -1.0, { 1.0, 1.0, 1.0, true });
    EXPECT_DOUBLE_EQ (evidence.total(), 0.3) << "a block given twice is no gap";
}
} // namespace
