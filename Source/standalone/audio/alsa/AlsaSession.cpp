#include "standalone/audio/alsa/AlsaSession.h"

#include "standalone/audio/alsa/FreeRunPacing.h"
#include "standalone/audio/threads/RealtimeThread.h"
#include "standalone/audio/threads/ThreadRunDelay.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace juce::gravlok_standalone
{
namespace
{
/** Sizes the buffer for the stream's channels and lists those the callback gets. */
template <typename Pointer>
void takeChannels (const AlsaChannelPlan& plan, int bufferSize, AudioBuffer<float>& buffer, Array<Pointer>& forCallback)
{
    buffer.setSize (jmax (1, plan.streamChannels), bufferSize);
    buffer.clear();
    forCallback.clear();

    for (auto channel : plan.slots)
        forCallback.add (buffer.getWritePointer (channel));
}

// Below a sound server's own threads, which feed this one.
constexpr int ioThreadPriority = 70;

/** The passes whose distances are averaged: half a second's, long enough to smooth a sound
    server's steps. */
int distanceWindow (const AlsaSession::Request& request)
{
    return jmax (4, roundToInt (0.5 * request.sampleRate / jmax (1, request.bufferSize)));
}

/** The sessions that went into the library, by the ALSA ids they opened, until they closed. */
struct DeviceHolders
{
    std::mutex mutex;
    std::vector<std::pair<String, std::weak_ptr<AlsaSession>>> holders;
};

DeviceHolders& deviceHolders()
{
    static auto* holders = new DeviceHolders();   // never freed: a stuck session may outlive the statics
    return *holders;
}

/** How often a session waiting for its device looks whether it was finished meanwhile. */
constexpr int deviceWaitSliceMs = 50;
} // namespace

//==============================================================================
std::shared_ptr<AlsaSession> AlsaSession::start (const Request& request)
{
    std::shared_ptr<AlsaSession> session (new AlsaSession (request));
    std::thread ([session] { session->run(); }).detach();
    return session;
}

AlsaSession::AlsaSession (const Request& r)
    : request (r),
      inputPlan (planAlsaChannels (request.inputId.isNotEmpty() ? request.inputs : BigInteger(), (int) request.minInputs, (int) request.maxInputs)),
      outputPlan (planAlsaChannels (request.outputId.isNotEmpty() ? request.outputs : BigInteger(), (int) request.minOutputs, (int) request.maxOutputs)),
      distance (request.bufferSize, distanceWindow (request))
{
}

String AlsaSession::getOpenError() const
{
    const ScopedLock sl (lock);
    return openError;
}

int AlsaSession::settleBufferSize()
{
    const ScopedLock sl (lock);
    bufferSizeTold = true;
    return request.bufferSize;
}

void AlsaSession::setCallback (AudioIODeviceCallback* newCallback)
{
    const ScopedLock sl (lock);
    callback = newCallback;

    // A stream that failed before anyone listened is told to the first who does.
    if (callback != nullptr && failed.load())
        callback->audioDeviceError (failure);
}

String AlsaSession::getFailure() const
{
    const ScopedLock sl (lock);
    return failure;
}

void AlsaSession::requestFinish() noexcept
{
    keepGoing = false;
}

void AlsaSession::finish()
{
    requestFinish();
    ended.wait (-1);
}

bool AlsaSession::isLettingGo() const noexcept
{
    return ! keepGoing.load() || closingSinceMs.load() != 0;
}

uint32 AlsaSession::stuckInTheLibrarySinceMs() const noexcept
{
    const auto closing = closingSinceMs.load();
    return closing != 0 ? closing : openingSinceMs.load();
}

//==============================================================================
void AlsaSession::run()
{
    // Named for top -H and a debugger: one such thread per opening of a device.
    Thread::setCurrentThreadName (threadName);

    const ThreadRunDelay runDelay;

    if (waitForTheDevice())
    {
        openingSinceMs = jmax ((uint32) 1, Time::getMillisecondCounter());
        const auto error = openStreams();
        openingSinceMs = 0;

        for (auto* pcm : { input.get(), output.get() })
            if (pcm != nullptr)
                pcm->timeWaitsWith (runDelay);

        {
            const ScopedLock sl (lock);
            openError = error;
        }

        opened = true;

        if (error.isNotEmpty())
            fail (error);
        else
            play (makeThisThreadRealtime (ioThreadPriority) != RealtimeGrant::none);

        // Closed here, on the session's own thread: a device whose server hangs holds only this thread.
        closingSinceMs = jmax ((uint32) 1, Time::getMillisecondCounter());
        input.reset();
        output.reset();
    }

    closed = true;
    ended.signal();
}

bool AlsaSession::waitForTheDevice()
{
    auto& registry = deviceHolders();
    const auto uses = [this] (const String& id) { return id.isNotEmpty() && (id == request.inputId || id == request.outputId); };

    while (keepGoing.load())
    {
        std::shared_ptr<AlsaSession> holder;

        {
            const std::lock_guard guard (registry.mutex);
            auto& holders = registry.holders;
            holders.erase (std::remove_if (holders.begin(), holders.end(), [] (const auto& entry)
            {
                const auto session = entry.second.lock();
                return session == nullptr || session->closed.load();
            }), holders.end());

            // One session stuck in its open or close for long (a plug-in deadlocked on a server
            // that died) holds nothing the next one needs: it opens beside it, and nothing more does.
            std::set<AlsaSession*> holding;
            auto stuckForLong = true;

            for (const auto& [id, session] : holders)
            {
                // One that plays on, asked by nobody to end (a device opened beside it, as a probe
                // is), would be waited for for good: the hardware says whether both can open.
                if (const auto other = session.lock(); other != nullptr && uses (id) && other->isLettingGo()
                                                       && holding.insert (other.get()).second)
                {
                    holder = other;
                    const auto since = other->stuckInTheLibrarySinceMs();
                    stuckForLong = stuckForLong && since != 0 && Time::getMillisecondCounter() - since >= (uint32) stuckCloseMs;
                }
            }

            if (holding.empty() || (holding.size() == 1 && stuckForLong))
            {
                if (request.inputId.isNotEmpty())
                    holders.emplace_back (request.inputId, weak_from_this());

                if (request.outputId.isNotEmpty() && request.outputId != request.inputId)
                    holders.emplace_back (request.outputId, weak_from_this());

                return true;
            }
        }

        holder->ended.wait (deviceWaitSliceMs);
    }

    return false;
}

String AlsaSession::openStreams()
{
    const auto rate = (unsigned int) request.sampleRate;

    // The input first: some drivers fail the other way round.
    if (inputPlan.streamChannels > 0)
    {
        input = std::make_unique<AlsaPcm> (request.inputId, true);

        if (! input->configure (rate, inputPlan.streamChannels, request.bufferSize))
            return input->getError();
    }

    if (outputPlan.streamChannels > 0)
    {
        output = std::make_unique<AlsaPcm> (request.outputId, false);

        if (! output->configure (rate, outputPlan.streamChannels, request.bufferSize))
            return output->getError();
    }

    if (input == nullptr && output == nullptr)
        return "no channels";

    if (input != nullptr && output != nullptr)
        if (auto unequal = describeUnequalPeriods (request.inputId, input->getPeriodSize(), request.outputId, output->getPeriodSize());
            unequal.isNotEmpty())
            return unequal;

    if (auto error = settlePeriod (input != nullptr ? *input : *output); error.isNotEmpty())
        return error;

    // Linked (one card's streams), each start, stop and prepare of one is the other's too.
    if (input != nullptr && output != nullptr)
        linked = snd_pcm_link (output->getHandle(), input->getHandle()) == 0;

    for (auto* pcm : { input.get(), output.get() })
        if (pcm != nullptr)
            if (const auto result = snd_pcm_prepare (pcm->getHandle()); result < 0)
                return snd_strerror (result);

    inputLatency = input != nullptr ? input->getLatency() : 0;
    outputLatency = output != nullptr ? output->getLatency() : 0;
    bitDepth = output != nullptr ? output->getBitDepth() : input->getBitDepth();
    return {};
}

String AlsaSession::settlePeriod (const AlsaPcm& pcm)
{
    const auto period = pcm.getPeriodSize();

    {
        const ScopedLock sl (lock);

        if (bufferSizeTold && period != request.bufferSize)
            return "The device \"" + pcm.getId() + "\" runs "
                 + String (period) + "-sample periods, not the " + String (request.bufferSize) + " asked for.";

        request.bufferSize = period;
    }

    // Sized here, before the first pass: the blocks are the period the device runs.
    takeChannels (inputPlan, period, inputBuffer, inputsForCallback);
    takeChannels (outputPlan, period, outputBuffer, outputsForCallback);
    distance = AlsaDistanceKeeper (period, distanceWindow (request));
    return {};
}

void AlsaSession::play (bool realtime)
{
    const auto rate = request.sampleRate;
    const auto period = request.bufferSize / rate;
    const auto* any = input != nullptr ? input.get() : output.get();

    // What a device may take ahead of the time at its start: the output's free period and a pass.
    const auto slack = 2.0 * period + 0.005;
    const auto started = std::chrono::steady_clock::now();
    int64 frames = 0;
    auto step = Step::restartAll;

    for (int failuresInARow = 0; keepGoing.load();)
    {
        if (step == Step::restartAll || step == Step::restartOutput)
        {
            // A stream that fails again at once (its sound server gone) is not asked in a busy
            // loop; one that keeps failing is the device watch's to judge, by its clock.
            if (++failuresInARow > 2)
                any->restBriefly();

            const auto outcome = startStreams (step == Step::restartAll || linked);

            if (outcome == AlsaPcm::Outcome::failed || outcome == AlsaPcm::Outcome::stopped)
                return;

            if (outcome == AlsaPcm::Outcome::xrun)
                continue;
        }

        step = pass();

        if (step == Step::ended)
            return;

        if (step != Step::played)
            continue;

        failuresInARow = 0;
        frames += request.bufferSize;
        const auto elapsed = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();

        if (const auto rest = secondsToRest ((double) frames / rate, elapsed, slack, period); rest > 0.0)
        {
            // A device that never waits (ALSA's null device runs free) would hold a whole core at
            // real-time priority, above the window's thread: it runs ordinary, paced.
            if (std::exchange (realtime, false))
                makeThisThreadOrdinary();

            std::this_thread::sleep_for (std::chrono::duration<double> (rest));
        }
    }
}

AlsaPcm::Outcome AlsaSession::startStreams (bool withInput)
{
    auto* restarted = withInput ? input.get() : nullptr;
    const auto told = [this] (const AlsaPcm& pcm, AlsaPcm::Outcome outcome)
    {
        if (outcome == AlsaPcm::Outcome::failed)
            fail (pcm.getError());

        return outcome;
    };

    for (auto* pcm : { restarted, output.get() })
        if (pcm != nullptr)
            if (const auto outcome = pcm->prepare(); outcome != AlsaPcm::Outcome::done)
                return told (*pcm, outcome);

    // The output starts as far ahead as its latency says (a ring less the period a pass brings),
    // less what the capture still holds for it when that goes on.
    if (output != nullptr)
    {
        const auto ring = output->getRingFrames();
        int64 toRead = 0;

        if (input != nullptr && restarted == nullptr && ! input->readDelay (toRead))
            toRead = 0;

        const auto fill = jlimit ((int64) 0, (int64) ring, (int64) jmax (ring - request.bufferSize, jmin (request.bufferSize, ring)) - toRead);

        if (const auto outcome = output->writeSilence ((int) fill, keepGoing); outcome != AlsaPcm::Outcome::done)
            return told (*output, outcome);
    }

    for (auto* pcm : { restarted, output.get() })
        if (pcm != nullptr)
            if (const auto outcome = pcm->start(); outcome != AlsaPcm::Outcome::done)
                return told (*pcm, outcome);

    distance.restarted();
    skipNextWrite = false;
    lastTransfer = lastStart = std::chrono::steady_clock::now();
    waitedAtTransfer = waitedSeconds();
    return AlsaPcm::Outcome::done;
}

AlsaSession::Step AlsaSession::pass()
{
    if (input != nullptr)
    {
        if (const auto outcome = input->read (inputBuffer.getArrayOfWritePointers(), request.bufferSize, keepGoing); outcome != AlsaPcm::Outcome::done)
        {
            countIfLate (*input, outcome);
            return stepAfter (*input, outcome, Step::restartAll);
        }

        lastTransfer = std::chrono::steady_clock::now();
        waitedAtTransfer = waitedSeconds();
    }

    {
        const ScopedLock sl (lock);

        if (callback != nullptr)
            callback->audioDeviceIOCallbackWithContext (inputsForCallback.getRawDataPointer(), inputsForCallback.size(),
                                                        outputsForCallback.getRawDataPointer(), outputsForCallback.size(),
                                                        request.bufferSize, {});
        else
            outputBuffer.clear();
    }

    auto step = Step::played;

    if (output != nullptr)
    {
        const auto outcome = std::exchange (skipNextWrite, false) ? AlsaPcm::Outcome::done
                                                                  : output->write (outputBuffer.getArrayOfReadPointers(), request.bufferSize, keepGoing);

        if (input == nullptr)
            countIfLate (*output, outcome);

        step = outcome == AlsaPcm::Outcome::done ? keepDistance() : stepAfter (*output, outcome, Step::restartOutput);
        outputDropouts.store (output->getXRunCount(), std::memory_order_relaxed);
    }

    xruns.store (input != nullptr ? input->getXRunCount() : output->getXRunCount(), std::memory_order_relaxed);

    if (input == nullptr)
    {
        lastTransfer = std::chrono::steady_clock::now();
        waitedAtTransfer = waitedSeconds();
    }

    return step;
}

void AlsaSession::countIfLate (const AlsaPcm& pcm, AlsaPcm::Outcome outcome) noexcept
{
    if (outcome != AlsaPcm::Outcome::xrun || request.sampleRate <= 0.0)
        return;

    const auto now = std::chrono::steady_clock::now();
    const auto seconds = [&now] (auto since) { return std::chrono::duration<double> (now - since).count(); };
    const auto ring = pcm.getRingFrames() / request.sampleRate;

    // Time spent waiting for a device that woke the thread late is the device's.
    const auto away = seconds (lastTransfer) - (waitedSeconds() - waitedAtTransfer);

    if (away >= 0.75 * ring || seconds (std::max (pcm.getLastWait(), lastStart)) >= ring)
        lateXRuns.fetch_add (1, std::memory_order_relaxed);
}

double AlsaSession::waitedSeconds() const noexcept
{
    return (input != nullptr ? input->getWaitedSeconds() : 0.0) + (output != nullptr ? output->getWaitedSeconds() : 0.0);
}

AlsaSession::Step AlsaSession::keepDistance()
{
    int64 toPlay = 0, toRead = 0;

    if (! output->readDelay (toPlay) || (input != nullptr && ! input->readDelay (toRead)))
        return Step::played;

    const auto action = distance.next (toPlay + toRead);

    if (action == AlsaDistanceKeeper::Action::none)
        return Step::played;

    output->countDropout();
    separateClocks.store (distance.runsOnSeparateClocks(), std::memory_order_relaxed);

    if (action == AlsaDistanceKeeper::Action::restart)
        return Step::restartOutput;

    if (action == AlsaDistanceKeeper::Action::dropPeriod)
    {
        skipNextWrite = true;
        return Step::played;
    }

    return stepAfter (*output, output->writeSilence (request.bufferSize, keepGoing), Step::restartOutput);
}

AlsaSession::Step AlsaSession::stepAfter (const AlsaPcm& pcm, AlsaPcm::Outcome outcome, Step onXRun)
{
    if (outcome == AlsaPcm::Outcome::failed)
        fail (pcm.getError());

    return outcome == AlsaPcm::Outcome::done ? Step::played : outcome == AlsaPcm::Outcome::xrun ? onXRun : Step::ended;
}

void AlsaSession::fail (const String& message)
{
    const ScopedLock sl (lock);
    failure = message;
    failed = true;

    if (callback != nullptr)
        callback->audioDeviceError (message);
}
} // namespace juce::gravlok_standalone
