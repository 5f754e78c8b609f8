#include "standalone/audio/threads/ThreadRunDelay.h"

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace juce::gravlok_standalone
{
namespace
{
/** The fields of a schedstat line: time run, time waited to run (both in ns), times run. */
struct SchedStat
{
    unsigned long long ran = 0, waited = 0, slices = 0;
};

bool readSchedStat (int file, SchedStat& stat) noexcept
{
    char line[96];
    const auto length = file >= 0 ? ::pread (file, line, sizeof (line) - 1, 0) : -1;

    if (length <= 0)
        return false;

    line[length] = 0;
    char* at = line;
    stat.ran = std::strtoull (at, &at, 10);
    stat.waited = std::strtoull (at, &at, 10);
    stat.slices = std::strtoull (at, &at, 10);
    return true;
}
} // namespace

ThreadRunDelay::ThreadRunDelay()
    : file (::open ("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC))
{
    // A kernel that keeps no scheduling statistics says "0 0 0" of a thread that has run.
    SchedStat stat;
    known = readSchedStat (file, stat) && stat.slices > 0;
}

ThreadRunDelay::~ThreadRunDelay()
{
    if (file >= 0)
        ::close (file);
}

double ThreadRunDelay::seconds() const noexcept
{
    SchedStat stat;
    return known && readSchedStat (file, stat) ? (double) stat.waited * 1.0e-9 : 0.0;
}
} // namespace juce::gravlok_standalone
