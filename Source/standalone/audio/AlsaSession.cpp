/*
 * Runs one ALSA input, output or both on a detached thread that opens the streams, carries blocks
 * between them and the callback, and closes them at the end. A caller can wait for the opening,
 * read its error, settle the buffer size and set the callback; finish then stops the loop and
 * waits for the thread. The lock guards the callback, the error texts and the agreement on the
 * buffer size between the two sides. A failure is stored as well as told, so a callback set later
 * still hears of it.
 */
#include "standalone/audio/AlsaSession.h"

#include "standalone/audio/RealtimeThread.h"

#include <thread>

namespace juce::gravlok_standalone
{
namespace
{
/** Sizes the buffer for the stream's channels and lists those the callback gets. */
template <typename Pointer>
void takeChannels (const AlsaChannelPlan& plan, int bufferSize, AudioBuffer<float>& buffer, Array<Pointer>& forCallback)
{
    // At least one channel, so the buffer is valid even without a stream. The list holds raw
    // pointers into the buffer, which must not be resized after this; output channels outside the
    // plan keep the zeros set here.
    buffer.setSize (jmax (1, plan.streamChannels), bufferSize);
    buffer.clear();
    forCallback.clear();

    for (auto channel : plan.slots)
        forCallback.add (buffer.getWritePointer (channel));
}

// Below a sound server's own threads, which feed this one.
constexpr int ioThreadPriority = 70;
} // namespace

//==============================================================================
std::shared_ptr<AlsaSession> AlsaSession::start (const Request& request)
{
    // The thread holds a reference of its own, so the session outlives a caller that gives up on a
    // hanging device.
    std::shared_ptr<AlsaSession> session (new AlsaSession (request));
    std::thread ([session] { session->run(); }).detach();
    return session;
}

// An empty id asks for no channels, and its plan then has no stream.
AlsaSession::AlsaSession (const Request& r)
    : request (r),
      inputPlan (planAlsaChannels (request.inputId.isNotEmpty() ? request.inputs : BigInteger(), (int) request.minInputs, (int) request.maxInputs)),
      outputPlan (planAlsaChannels (request.outputId.isNotEmpty() ? request.outputs : BigInteger(), (int) request.minOutputs, (int) request.maxOutputs))
{
}

bool AlsaSession::waitUntilOpened (int ms)
{
    return opened.wait (ms);
}

String AlsaSession::getOpenError() const
{
    const ScopedLock sl (lock);
    return openError;
}

int AlsaSession::settleBufferSize()
{
    const ScopedLock sl (lock);
    // From here on settlePeriod refuses a different period; before, it takes over the device's.
    bufferSizeTold = true;
    return request.bufferSize;
}

void AlsaSession::setCallback (AudioIODeviceCallback* newCallback)
{
    // The callback runs under this same lock, so once this returns the previous one is not called
    // any more.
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

void AlsaSession::finish()
{
    // Must not be called from the audio callback: that runs on the session's thread, which would
    // then wait for itself.
    keepGoing = false;
    ended.wait (-1);
}

//==============================================================================
void AlsaSession::run()
{
    const auto error = openStreams();

    {
        const ScopedLock sl (lock);
        openError = error;
    }

    // Signalled only after the error, latencies and bit depth are set, so a waiter finds them
    // complete.
    opened.signal();

    if (error.isNotEmpty())
    {
        fail (error);
    }
    else
    {
        auto realtime = makeThisThreadRealtime (ioThreadPriority) != RealtimeGrant::none;
        const auto started = Time::getMillisecondCounterHiRes();
        int64 frames = 0;

        while (keepGoing.load() && pass())
        {
            // A device that never waits (ALSA's null device runs free) would hold a whole core at
            // real-time priority, above the window's thread: it goes back to an ordinary one.
            frames += request.bufferSize;

            // Judged once more than a second's worth of frames has passed, against twice real
            // time. At 48000 Hz, 48128 frames after 0.1 s exceed 2 * 48000 * 0.1 = 9600; a device
            // in real time reaches only half its limit.
            if (realtime && frames > (int64) request.sampleRate
                && (double) frames > 2.0 * request.sampleRate * (Time::getMillisecondCounterHiRes() - started) / 1000.0)
            {
                makeThisThreadOrdinary();
                realtime = false;
            }
        }
    }

    // Closed here, on the session's own thread: a device whose server hangs holds only this thread.
    input.reset();
    output.reset();
    ended.signal();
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

    // One pass moves a single block size in both directions, so unequal periods cannot run
    // together.
    if (input != nullptr && output != nullptr)
        if (auto unequal = describeUnequalPeriods (request.inputId, input->getPeriodSize(), request.outputId, output->getPeriodSize());
            unequal.isNotEmpty())
            return unequal;

    if (auto error = settlePeriod (input != nullptr ? *input : *output); error.isNotEmpty())
        return error;

    // Linked streams start and stop together, which keeps capture and playback aligned.
    if (input != nullptr && output != nullptr)
        snd_pcm_link (output->getHandle(), input->getHandle());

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

        // A caller already told 256 must not get blocks of 480, so the open fails; one not told
        // yet learns 480 from settleBufferSize.
        if (bufferSizeTold && period != request.bufferSize)
            return "The device \"" + pcm.getId() + "\" runs "
                 + String (period) + "-sample periods, not the " + String (request.bufferSize) + " asked for.";

        request.bufferSize = period;
    }

    // Sized here, before the first pass: the blocks are the period the device runs.
    takeChannels (inputPlan, period, inputBuffer, inputsForCallback);
    takeChannels (outputPlan, period, outputBuffer, outputsForCallback);
    return {};
}

bool AlsaSession::pass()
{
    // The input comes first, so the callback works on the block just read and its answer is
    // written in the same pass.
    if (input != nullptr && ! carriesOn (*input, input->read (inputBuffer.getArrayOfWritePointers(), request.bufferSize, keepGoing)))
        return false;

    {
        const ScopedLock sl (lock);

        if (callback != nullptr)
            callback->audioDeviceIOCallbackWithContext (inputsForCallback.getRawDataPointer(), inputsForCallback.size(),
                                                        outputsForCallback.getRawDataPointer(), outputsForCallback.size(),
                                                        request.bufferSize, {});
        else
            outputBuffer.clear();
    }

    const auto goesOn = output == nullptr || carriesOn (*output, output->write (outputBuffer.getArrayOfReadPointers(), request.bufferSize, keepGoing));
    xruns.store (input != nullptr ? input->getXRunCount() : output != nullptr ? output->getXRunCount() : 0, std::memory_order_relaxed);
    return goesOn;
}

bool AlsaSession::carriesOn (const AlsaPcm& pcm, AlsaPcm::Outcome outcome)
{
    // An outcome that is neither failed nor done ends the loop without telling an error.
    if (outcome == AlsaPcm::Outcome::failed)
        fail (pcm.getError());

    return outcome == AlsaPcm::Outcome::done;
}

void AlsaSession::fail (const String& message)
{
    // setCallback tests failed under the same lock, so a failure is told either here or when a
    // callback arrives, and none slips between the two.
    const ScopedLock sl (lock);
    failure = message;
    failed = true;

    if (callback != nullptr)
        callback->audioDeviceError (message);
}
} // namespace juce::gravlok_standalone
