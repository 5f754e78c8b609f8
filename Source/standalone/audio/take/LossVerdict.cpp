/*
 * Splits each gap among its possible causes, then names a side only when it holds two thirds of
 * all the seconds.
 */
#include "standalone/audio/take/LossVerdict.h"

namespace juce::gravlok_standalone
{
double LossVerdict::addGap (Evidence& evidence, double gapSeconds, const Program& program) noexcept
{
    if (gapSeconds <= 0.0)
        return 0.0;

    // Each cause gets only what those before it left: a 1.0 s gap with run delay 0.3, stop 0.5 and
    // overrun 0.6 counts 0.5 late, 0.5 stopped and nothing for the device.
    const auto woken = jlimit (0.0, gapSeconds, program.runDelay);
    const auto stopped = jlimit (0.0, gapSeconds - woken, program.stopped);
    const auto overran = jlimit (0.0, gapSeconds - woken - stopped, program.overrun);
    evidence.late += woken + overran;
    evidence.stopped += stopped;
    (program.waitIsKnown ? evidence.device : evidence.unexplained) += gapSeconds - woken - stopped - overran;
    return stopped;
}

LossVerdict::Side LossVerdict::judge (const Evidence& evidence) noexcept
{
    const auto total = evidence.total();

    if (total <= 0.0)
        return Side::none;

    // Unexplained seconds weigh in the total but name no one.
    for (const auto& [seconds, side] : { std::pair { evidence.stopped, Side::programStopped },
                                        std::pair { evidence.late, Side::programLate },
                                        std::pair { evidence.device, Side::device } })
        if (seconds >= sideShare * total)
            return side;

    return Side::none;
}
} // namespace juce::gravlok_standalone
