#include "standalone/audio/take/ProgramRun.h"

#include "standalone/audio/take/DeviceClock.h"
#include "standalone/audio/threads/ThreadRunDelay.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace juce::gravlok_standalone
{
namespace
{
/** The last beat and the seconds stopped until then, in one word so that no reader sees one
    without the other: milliseconds since the program started in the high half (wrapping after
    49.7 days, so only differences of it are read), stopped in the low. */
std::atomic<uint64> beatState { 0 };
std::atomic<bool> beating { false };
const double epoch = DeviceClock::now();

uint32 millisecondsOf (double seconds) noexcept { return (uint32) (uint64) ((seconds - epoch) * 1000.0); }

uint64 pack (double beatSeconds, double stoppedSeconds) noexcept
{
    return ((uint64) millisecondsOf (beatSeconds) << 32) | (uint64) (uint32) (stoppedSeconds * 1000.0);
}

double sinceBeat (uint64 state, double nowSeconds) noexcept
{
    return ProgramRun::secondsBetween ((uint32) (state >> 32), millisecondsOf (nowSeconds));
}

double stoppedOf (uint64 state) noexcept { return (double) (state & 0xffffffffu) * 0.001; }

/** The one beat, kept running while any ProgramRun exists. */
struct Beat
{
    std::mutex lifecycle, mutex;
    std::condition_variable wake;
    std::thread thread;
    int users = 0;
    bool quit = false;

    void run()
    {
        Thread::setCurrentThreadName ("GRAVLOK Program Beat");
        std::unique_lock<std::mutex> lock (mutex);

        // A beat woken and not run (a machine too busy) is late while the program runs.
        const ThreadRunDelay runDelay;
        auto waited = runDelay.seconds();

        while (! wake.wait_for (lock, std::chrono::milliseconds (ProgramRun::beatMs), [this] { return quit; }))
        {
            const auto now = DeviceClock::now();
            const auto state = beatState.load();
            const auto waitedNow = runDelay.seconds();
            const auto notRun = waitedNow - std::exchange (waited, waitedNow);
            beatState.store (pack (now, stoppedOf (state) + ProgramRun::stoppedWithin (sinceBeat (state, now) - notRun)));
        }
    }

    void add()
    {
        const std::lock_guard<std::mutex> life (lifecycle);

        if (users++ > 0)
            return;

        quit = false;
        beatState = pack (DeviceClock::now(), stoppedOf (beatState.load()));
        beating = true;
        thread = std::thread ([this] { run(); });
    }

    void remove()
    {
        const std::lock_guard<std::mutex> life (lifecycle);

        if (--users > 0)
            return;

        beating = false;

        {
            const std::lock_guard<std::mutex> lock (mutex);
            quit = true;
        }

        wake.notify_all();
        thread.join();
    }
};

/** Never destroyed: a watch that outlives the statics' destruction finds it still there. */
Beat& theBeat()
{
    static auto* beat = new Beat();
    return *beat;
}
} // namespace

double ProgramRun::stoppedSeconds (double nowSeconds) noexcept
{
    const auto state = beatState.load();
    return stoppedOf (state) + (beating.load() ? stoppedWithin (sinceBeat (state, nowSeconds)) : 0.0);
}

ProgramRun::ProgramRun()  { theBeat().add(); }
ProgramRun::~ProgramRun() { theBeat().remove(); }
} // namespace juce::gravlok_standalone
