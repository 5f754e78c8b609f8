/*
 * Opens one direction of an ALSA device, settles its hardware and software parameters, and moves
 * blocks between its own sample format and the caller's float channels. The constructor opens the
 * handle and configure must succeed before a block is read or written, as it sizes the buffers,
 * picks the converter and fetches the poll descriptors. Reading and writing share transfer, which
 * tries a non-blocking call, waits a bounded slice when nothing moved, and lets recover sort the
 * errors. After an xrun the transfer is given up, and prepare and start are there to get the
 * stream going again. Probing what a device offers is apart from this: it opens and closes a
 * handle of its own.
 */
#include "standalone/audio/alsa/AlsaPcm.h"

#include <cerrno>
#include <chrono>
#include <thread>

namespace juce::gravlok_standalone
{
namespace
{
/** Whether ALSA's configuration defines the stream id as one of a sound server's plug-in. */
bool isSoundServerPcm (const String& id)
{
    snd_config_t* top = nullptr;

    // An empty id answers yes, and takes no reference to the configuration; a configuration that
    // cannot be read answers no. From here on the reference in top is held, so the tree stays
    // valid during the search, and it has to be given back.
    if (id.isEmpty() || snd_config_update_ref (&top) < 0)
        return id.isEmpty();

    snd_config_t* pcm = nullptr;
    String type;

    if (snd_config_search_definition (top, "pcm", id.toRawUTF8(), &pcm) >= 0)
    {
        snd_config_t* typeNode = nullptr;
        const char* name = nullptr;

        if (snd_config_search (pcm, "type", &typeNode) >= 0 && snd_config_get_string (typeNode, &name) >= 0)
            type = String::fromUTF8 (name);

        // The definition found is a copy that belongs to the caller. The type's text lies inside
        // it, so it is taken into a String before the copy is deleted.
        snd_config_delete (pcm);
    }

    snd_config_unref (top);
    return type == "pulse" || type == "pipewire";
}

/** The rates a device is asked for, as the framework asks: 8000, 11025 and 12000 times powers of
    two up to 768 kHz, in order. */
Array<double> candidateRates()
{
    Array<double> rates;

    // Each base gives seven rates: 8000 ends at 512000, 11025 at 705600 and 12000 at 768000, which
    // the inclusive bound lets in. The three runs overlap, hence the sort after them.
    for (auto base : { 8000.0, 11025.0, 12000.0 })
        for (auto rate = base; rate <= 768000.0; rate *= 2.0)
            rates.add (rate);

    rates.sort();
    return rates;
}

// One row of the format table. The bytes are the room a sample takes in memory, not its precision:
// both 24-bit layouts have a depth of 24, one packed in 3 bytes, the other in the lower three
// bytes of a 4-byte word, which lower24 marks.
struct SampleFormat
{
    snd_pcm_format_t format;
    int bitDepth, bytes;
    bool isFloat, lower24;
};

// Little-endian only: this program runs on x86-64.
constexpr SampleFormat sampleFormats[] {
    { SND_PCM_FORMAT_FLOAT_LE, 32, 4, true, false },
    { SND_PCM_FORMAT_S32_LE, 32, 4, false, false },
    { SND_PCM_FORMAT_S24_3LE, 24, 3, false, false },
    { SND_PCM_FORMAT_S24_LE, 24, 4, false, true },
    { SND_PCM_FORMAT_S16_LE, 16, 2, false, false },
};

template <typename Sample, typename Layout>
AudioData::Converter* makeConverter (bool forInput, int numChannels)
{
    using Device = AudioData::Pointer<Sample, AudioData::LittleEndian, Layout, AudioData::NonConst>;
    using ConstDevice = AudioData::Pointer<Sample, AudioData::LittleEndian, Layout, AudioData::Const>;
    using Float = AudioData::Pointer<AudioData::Float32, AudioData::NativeEndian, AudioData::NonInterleaved, AudioData::NonConst>;
    using ConstFloat = AudioData::Pointer<AudioData::Float32, AudioData::NativeEndian, AudioData::NonInterleaved, AudioData::Const>;

    // The channel counts are the strides of source and destination: the device's side steps over
    // numChannels samples where it is interleaved, the float side over one. The direction only
    // swaps which side is the source.
    if (forInput)
        return new AudioData::ConverterInstance<ConstDevice, Float> (numChannels, 1);

    return new AudioData::ConverterInstance<ConstFloat, Device> (1, numChannels);
}

template <typename Layout>
AudioData::Converter* makeConverter (const SampleFormat& format, bool forInput, int numChannels)
{
    // The order counts: a float format also has a depth of 32, and the 4-byte 24-bit format also
    // has a depth of 24, so both are told by their flags before the depth is looked at. What is
    // left is 32-bit integer.
    if (format.isFloat)      return makeConverter<AudioData::Float32, Layout> (forInput, numChannels);
    if (format.lower24)      return makeConverter<AudioData::Int24in32, Layout> (forInput, numChannels);
    if (format.bitDepth == 24) return makeConverter<AudioData::Int24, Layout> (forInput, numChannels);
    if (format.bitDepth == 16) return makeConverter<AudioData::Int16, Layout> (forInput, numChannels);
    return makeConverter<AudioData::Int32, Layout> (forInput, numChannels);
}

snd_pcm_stream_t streamOf (bool forInput)
{
    return forInput ? SND_PCM_STREAM_CAPTURE : SND_PCM_STREAM_PLAYBACK;
}

/** Sets the first read-write access and sample format the device takes: the format, or null
    (and why) when it takes none. */
const SampleFormat* setAccessAndFormat (snd_pcm_t* pcm, snd_pcm_hw_params_t* hw, bool& interleaved, String& error)
{
    if (snd_pcm_hw_params_set_access (pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED) >= 0)
        interleaved = true;
    else if (snd_pcm_hw_params_set_access (pcm, hw, SND_PCM_ACCESS_RW_NONINTERLEAVED) >= 0)
        interleaved = false;
    else
    {
        error = "The device offers no read-write access";
        return nullptr;
    }

    // The table's order is the preference: float first, then the integer formats from 32 bits down
    // to 16.
    for (const auto& format : sampleFormats)
        if (snd_pcm_hw_params_set_format (pcm, hw, format.format) >= 0)
            return &format;

    error = "device doesn't support a compatible PCM format";
    return nullptr;
}

/** The candidate periods the device runs exactly with channels at rate (0: any), two of them
    fitting its ring. A constraint in bytes makes the frames depend on the format and channels,
    so they are set as configure sets them. */
Array<int> exactPeriodSizes (snd_pcm_t* pcm, unsigned int channels, unsigned int rate)
{
    snd_pcm_hw_params_t* hw;
    snd_pcm_hw_params_alloca (&hw);
    auto interleaved = true;
    String error;
    Array<int> sizes;

    // An empty list means that the device could not be set up this way at all, as well as that no
    // candidate fitted. A rate of 0 leaves the rate open.
    if (snd_pcm_hw_params_any (pcm, hw) < 0 || setAccessAndFormat (pcm, hw, interleaved, error) == nullptr
        || snd_pcm_hw_params_set_channels (pcm, hw, channels) < 0
        || (rate > 0 && snd_pcm_hw_params_set_rate (pcm, hw, rate, 0) < 0))
        return sizes;

    // One period read or written while the other plays; a device that cannot is asked as it is.
    unsigned int periods = 2;
    int dir = 0;
    snd_pcm_hw_params_set_periods_min (pcm, hw, &periods, &dir);

    // Testing leaves the parameters as they are, so one size tried does not narrow the choice for
    // the next. The direction 0 asks for exactly that size, not one near it.
    for (auto size : candidateAlsaBufferSizes())
        if (snd_pcm_hw_params_test_period_size (pcm, hw, (snd_pcm_uframes_t) size, 0) == 0)
            sizes.add (size);

    return sizes;
}

} // namespace

//==============================================================================
AlsaPcm::AlsaPcm (const String& deviceId, bool forInput)
    : id (deviceId), isInput (forInput)
{
    // Non-blocking, so that a busy device fails here with EBUSY instead of holding the thread, and
    // so that later reads and writes answer EAGAIN, on which transfer's waiting rests.
    const auto result = snd_pcm_open (&handle, id.toRawUTF8(), streamOf (forInput), SND_PCM_NONBLOCK);

    if (result >= 0)
        return;

    // A null handle is the mark of a failed open: configure and the destructor test it, and
    // configure then leaves the message set below as it is.
    handle = nullptr;

    if (result == -EBUSY)
        error << "The device \"" << id << "\" is busy (another application is using it).";
    else if (result == -ENOENT)
        error << "The device \"" << id << "\" is not available.";
    else
        error << "Could not open " << (forInput ? "input" : "output") << " device \"" << id << "\": "
              << snd_strerror (result) << " (" << result << ")";
}

AlsaPcm::~AlsaPcm()
{
    if (handle != nullptr)
    {
        // Dropping discards what is still queued, so that closing does not wait for it to be
        // played.
        snd_pcm_drop (handle);
        snd_pcm_close (handle);
    }
}

bool AlsaPcm::failed (int errorCode)
{
    // Zero and positive results are success, as some calls return a count. In a chain of || the
    // first failure ends the chain, so the message kept is that of the call that failed.
    if (errorCode >= 0)
        return false;

    error = snd_strerror (errorCode);
    return true;
}

bool AlsaPcm::configure (unsigned int sampleRate, int numChannels, int bufferSize)
{
    if (handle == nullptr)
        return false;

    snd_pcm_hw_params_t* hw;
    snd_pcm_hw_params_alloca (&hw);

    if (snd_pcm_hw_params_any (handle, hw) < 0)
    {
        error = "Broken configuration for this PCM: no configurations available";
        return false;
    }

    const auto* chosen = setAccessAndFormat (handle, hw, interleaved, error);

    if (chosen == nullptr)
        return false;

    int dir = 0;
    unsigned int periods = 4, settledRate = sampleRate;
    auto askedPeriod = (snd_pcm_uframes_t) bufferSize;
    snd_pcm_uframes_t frames = 0;

    // Each setting narrows what the next may choose, so the rate and channels come before the
    // period, and the period before the number of periods. The "near" calls may settle on other
    // values than asked; the parameters are then installed, and what really runs is read back.
    if (failed (snd_pcm_hw_params_set_rate_near (handle, hw, &settledRate, nullptr))
        || failed (snd_pcm_hw_params_set_channels (handle, hw, (unsigned int) numChannels))
        || failed (snd_pcm_hw_params_set_period_size_near (handle, hw, &askedPeriod, &dir))
        || failed (snd_pcm_hw_params_set_periods_near (handle, hw, &periods, &dir))
        || failed (snd_pcm_hw_params (handle, hw))
        || failed (snd_pcm_hw_params_get_rate (hw, &settledRate, &dir))
        || failed (snd_pcm_hw_params_get_period_size (hw, &frames, &dir))
        || failed (snd_pcm_hw_params_get_buffer_size (hw, &ringFrames)))
        return false;

    // A stream at another rate than its partner's would be heard, and recorded, at the wrong pitch.
    if (settledRate != sampleRate)
    {
        error = "The " + String (isInput ? "input" : "output") + " device \"" + id + "\" runs at " + String (settledRate)
              + " Hz, not at the " + String (sampleRate) + " Hz asked for.";
        return false;
    }

    // The ring less one period: with a period of 512 and four of them, 2048 - 512 = 1536 frames.
    latency = (int) (ringFrames - frames);

    snd_pcm_sw_params_t* sw;
    snd_pcm_sw_params_alloca (&sw);
    snd_pcm_uframes_t boundary = 0;

    // A start threshold above the ring would never be reached: such a stream never starts.
    const auto startAt = jmin (frames, ringFrames);

    // The boundary is where ALSA's ring pointers wrap, far beyond the ring. Used as the output's
    // stop threshold below it is never reached, and used as its silence size it has the played
    // part of the ring filled with silence.
    if (failed (snd_pcm_sw_params_current (handle, sw))
        || failed (snd_pcm_sw_params_get_boundary (sw, &boundary))
        || failed (snd_pcm_sw_params_set_start_threshold (handle, sw, startAt)))
        return false;

    // Output that runs dry plays silence and goes on: an xrun never stops it. Input that falls a
    // whole ring behind stops, as an xrun: what it held is overwritten, and must not be read.
    if (isInput ? failed (snd_pcm_sw_params_set_stop_threshold (handle, sw, ringFrames))
                : (failed (snd_pcm_sw_params_set_silence_threshold (handle, sw, 0))
                   || failed (snd_pcm_sw_params_set_silence_size (handle, sw, boundary))
                   || failed (snd_pcm_sw_params_set_stop_threshold (handle, sw, boundary))))
        return false;

    // The thresholds set above take effect only here.
    if (failed (snd_pcm_sw_params (handle, sw)))
        return false;

    // Fetched now, so that the device's thread allocates nothing to wait.
    numDescriptors = snd_pcm_poll_descriptors_count (handle);

    if (numDescriptors <= 0)
    {
        error = "The device \"" + id + "\" offers nothing to wait on";
        return false;
    }

    descriptors.calloc ((size_t) numDescriptors);

    // The count is replaced by the number really filled in, which is how many waitForDevice polls.
    if (failed (numDescriptors = snd_pcm_poll_descriptors (handle, descriptors, (unsigned int) numDescriptors)))
        return false;

    rate = settledRate;
    bitDepth = chosen->bitDepth;
    sampleBytes = chosen->bytes;
    numChannelsRunning = numChannels;
    periodSize = (int) frames;
    // The larger of the period asked and the period settled, so that a block of either size fits:
    // 500 asked and 512 settled gives 512, 512 asked and 480 settled gives 512 too.
    maxSamples = jmax (bufferSize, periodSize);
    converter.reset (interleaved ? makeConverter<AudioData::Interleaved> (*chosen, isInput, numChannels)
                                 : makeConverter<AudioData::NonInterleaved> (*chosen, isInput, numChannels));
    scratch.calloc ((size_t) (sampleBytes * numChannels * maxSamples));
    areas.calloc ((size_t) numChannels);
    offsetAreas.calloc ((size_t) numChannels);

    // Each channel gets a stretch of maxSamples in the one scratch block: with 4-byte samples and
    // 512 of them, channel 1 starts at byte 2048. Interleaved streams use only the first area,
    // which is the start of scratch.
    for (int i = 0; i < numChannels; ++i)
        areas[i] = scratch + (size_t) (i * sampleBytes * maxSamples);

    return true;
}

//==============================================================================
AlsaPcm::ErrorKind AlsaPcm::classify (int errorCode) noexcept
{
    // A code not named here counts as fatal, so an unforeseen error ends the stream's transfer
    // instead of being tried again and again.
    switch (errorCode)
    {
        case -EAGAIN:   return ErrorKind::tryAgain;
        case -EPIPE:    // an xrun
        case -ESTRPIPE: // suspended
        case -EINTR:    return ErrorKind::recoverable;
        default:        return ErrorKind::fatal;   // -ENODEV (pulled out), -EBADFD, -EIO...
    }
}

int AlsaPcm::errorOfState()
{
    // A poll error carries no code of its own, so the stream's state is turned into one that
    // classify can sort: xrun and suspension can be recovered from, the rest cannot.
    switch (snd_pcm_state (handle))
    {
        case SND_PCM_STATE_XRUN:         return -EPIPE;
        case SND_PCM_STATE_SUSPENDED:    return -ESTRPIPE;
        case SND_PCM_STATE_DISCONNECTED: return -ENODEV;
        default:                         return -EIO;
    }
}

int AlsaPcm::waitForDevice()
{
    // Bounded here, not in the library: snd_pcm_wait polls again for as long as a plug-in's
    // descriptors wake with nothing ready, and the stop flag would never be read.
    const auto woken = ::poll (descriptors, (nfds_t) numDescriptors, waitSliceMs);

    // A slice that ran out and an interrupted poll both count as no error: transfer goes round
    // again and reads its stop flag on the way.
    if (woken <= 0)
        return woken < 0 && errno != EINTR ? -errno : 0;

    unsigned short revents = 0;

    // A plug-in's descriptors need not show the stream's own direction, so the library translates
    // what poll reported before it is judged.
    if (const auto result = snd_pcm_poll_descriptors_revents (handle, descriptors, (unsigned int) numDescriptors, &revents); result < 0)
        return result;

    return (revents & (POLLERR | POLLNVAL)) != 0 ? errorOfState() : 0;
}

bool AlsaPcm::hasOverrun()
{
    // Some plug-ins count a capture's frames past its ring without stopping it: what they hold
    // now is partly overwritten. (A full ring is not yet: ALSA's null device always reports one.)
    const auto available = snd_pcm_avail_update (handle);

    // A negative count, an error, passes as no overrun too: the read that follows meets the error
    // itself. A count equal to the ring also passes.
    if (available <= (snd_pcm_sframes_t) ringFrames || snd_pcm_state (handle) != SND_PCM_STATE_RUNNING)
        return false;

    // Stopped by hand, as the plug-in did not do it, so that the overwritten frames are not read.
    // transfer then reports this as -EPIPE, which counts it like any other xrun.
    snd_pcm_drop (handle);
    return true;
}

AlsaPcm::Outcome AlsaPcm::recover (int errorCode)
{
    if (classify (errorCode) == ErrorKind::fatal)
    {
        error << (isInput ? "Reading from" : "Writing to") << " the device failed: " << snd_strerror (errorCode);
        return Outcome::failed;
    }

    // An interrupted call lost nothing: transfer goes on where it was.
    if (errorCode == -EINTR)
        return Outcome::done;

    if (errorCode == -EPIPE)
        ++xruns;

    // A suspended stream ends up here too, but is not counted as an xrun. Nothing is restarted
    // here; the outcome is handed on to transfer's caller.
    return Outcome::xrun;
}

AlsaPcm::Outcome AlsaPcm::prepare()
{
    // Dropped first, since a stream that still runs cannot be prepared. This also throws away what
    // the ring held.
    snd_pcm_drop (handle);
    const auto result = snd_pcm_prepare (handle);

    if (result >= 0)
        return Outcome::done;

    error = "Starting the device again failed: " + String (snd_strerror (result));
    // A failure that is not fatal is told as an xrun, so that the caller can tell it from a device
    // that is gone.
    return classify (result) == ErrorKind::fatal ? Outcome::failed : Outcome::xrun;
}

AlsaPcm::Outcome AlsaPcm::start()
{
    // An output starts by itself once a period has been written, the start threshold set in
    // configure. Such a stream already runs, and starting it again would be an error.
    if (snd_pcm_state (handle) != SND_PCM_STATE_PREPARED)
        return Outcome::done;

    const auto result = snd_pcm_start (handle);

    if (result >= 0)
        return Outcome::done;

    error = "Starting the device again failed: " + String (snd_strerror (result));
    return classify (result) == ErrorKind::fatal ? Outcome::failed : Outcome::xrun;
}

bool AlsaPcm::readDelay (int64& frames)
{
    snd_pcm_sframes_t delay = 0;

    // On failure the caller's value is left untouched. For a capture the delay is the frames
    // captured and not yet read, for a playback those written and not yet played.
    if (snd_pcm_delay (handle, &delay) < 0)
        return false;

    frames = (int64) delay;
    return true;
}

void AlsaPcm::restBriefly() const
{
    // Half a period: 512 frames at 48000 Hz give 5333 microseconds. The product is made in 64
    // bits, as it outgrows 32 with large periods, and the lower bounds keep the division from zero
    // before a stream is configured.
    std::this_thread::sleep_for (std::chrono::microseconds (500'000LL * jmax (1, periodSize) / (int64) jmax (1u, rate)));
}

AlsaPcm::Outcome AlsaPcm::transfer (bool reading, void* const* channelAreas, int numSamples, const std::atomic<bool>& keepGoing)
{
    auto done = 0, idleWaits = 0;

    while (done < numSamples)
    {
        // Read on each pass, and each wait is bounded, so a stop is noticed soon even when the
        // device moves nothing. What was moved so far is then abandoned.
        if (! keepGoing.load())
            return Outcome::stopped;

        const auto wanted = (snd_pcm_uframes_t) (numSamples - done);
        snd_pcm_sframes_t moved;

        if (reading && hasOverrun())
        {
            moved = -EPIPE;
        }
        else if (interleaved)
        {
            // A call may move less than asked, so the next goes on behind it: after 200 frames of
            // two 4-byte channels it starts at byte 1600.
            auto* at = static_cast<char*> (channelAreas[0]) + done * sampleBytes * numChannelsRunning;
            moved = reading ? snd_pcm_readi (handle, at, wanted) : snd_pcm_writei (handle, at, wanted);
        }
        else
        {
            // Without interleaving each channel moves on by its own samples only. The pointers go
            // into an array allocated by configure, so nothing is allocated here.
            for (int i = 0; i < numChannelsRunning; ++i)
                offsetAreas[i] = static_cast<char*> (channelAreas[i]) + done * sampleBytes;

            moved = reading ? snd_pcm_readn (handle, offsetAreas, wanted) : snd_pcm_writen (handle, offsetAreas, wanted);
        }

        if (moved > 0)
        {
            done += (int) moved;
            // Only waits in a row without progress count: the first two poll at once, and from the
            // third on each is preceded by a rest.
            idleWaits = 0;
            continue;
        }

        auto result = (int) moved;

        if (moved == 0 || classify (result) == ErrorKind::tryAgain)
        {
            // Descriptors that keep waking while nothing moves are not polled in a busy loop.
            if (++idleWaits > 2)
                restBriefly();

            const auto waitStart = std::chrono::steady_clock::now();
            const auto delayBefore = waitRunDelay != nullptr ? waitRunDelay->seconds() : 0.0;
            // The wait's result replaces that of the call: zero sends the loop round to try again,
            // an error goes to recover.
            result = waitForDevice();
            lastWait = std::chrono::steady_clock::now();

            // Only the time spent waiting for the device is added: what waitRunDelay grew by
            // meanwhile is taken off. A wait of 10 ms during which it grew by 3 ms adds 7 ms. The
            // lower bound keeps two clocks that disagree slightly from taking time away.
            if (waitRunDelay != nullptr && waitRunDelay->isKnown())
                waitedSeconds += jmax (0.0, std::chrono::duration<double> (lastWait - waitStart).count()
                                                - (waitRunDelay->seconds() - delayBefore));
        }

        if (result >= 0)
            continue;

        if (const auto outcome = recover (result); outcome != Outcome::done)
            return outcome;
    }

    return Outcome::done;
}

AlsaPcm::Outcome AlsaPcm::read (float* const* channels, int numSamples, const std::atomic<bool>& keepGoing)
{
    // The scratch buffer holds maxSamples a channel, so a larger block would run past it; the
    // caller keeps to that.
    jassert (numSamples <= maxSamples);
    const auto outcome = transfer (true, areas.get(), numSamples, keepGoing);

    // The caller's channels are written only once the whole block has come: after a stop, an xrun
    // or a failure they are as they were.
    if (outcome != Outcome::done)
        return outcome;

    for (int i = 0; i < numChannelsRunning; ++i)
    {
        if (interleaved)
            converter->convertSamples (channels[i], 0, scratch, i, numSamples);
        else
            converter->convertSamples (channels[i], areas[i], numSamples);
    }

    return outcome;
}

AlsaPcm::Outcome AlsaPcm::writeSilence (int numSamples, const std::atomic<bool>& keepGoing)
{
    // Every format here is signed: zero bytes are silence.
    zeromem (scratch, (size_t) (sampleBytes * numChannelsRunning * maxSamples));

    // No more than the ring holds, as more would have to wait for the device to play. It goes out
    // in pieces of at most maxSamples: 1200 frames with 512 to a piece go as 512, 512 and 176.
    for (auto left = jmin (numSamples, (int) ringFrames); left > 0; left -= maxSamples)
        if (const auto outcome = transfer (false, areas.get(), jmin (left, maxSamples), keepGoing); outcome != Outcome::done)
            return outcome;

    return Outcome::done;
}

AlsaPcm::Outcome AlsaPcm::write (const float* const* channels, int numSamples, const std::atomic<bool>& keepGoing)
{
    jassert (numSamples <= maxSamples);

    for (int i = 0; i < numChannelsRunning; ++i)
    {
        if (interleaved)
            converter->convertSamples (scratch, i, channels[i], 0, numSamples);
        else
            converter->convertSamples (areas[i], channels[i], numSamples);
    }

    // The whole block is converted before the first frame is sent, so a transfer in several pieces
    // only moves its offset. Done means handed to the ring, not yet played.
    return transfer (false, areas.get(), numSamples, keepGoing);
}

//==============================================================================
AlsaPcm::Properties AlsaPcm::readProperties (const String& deviceId, bool forInput)
{
    Properties properties;
    properties.throughSoundServer = isSoundServerPcm (deviceId);
    snd_pcm_t* pcm = nullptr;

    // Whether a sound server is behind the id is already set by now, as it comes from the
    // configuration alone: it is known for a busy device too, whose channels, rates and sizes stay
    // at their defaults.
    if (deviceId.isEmpty() || snd_pcm_open (&pcm, deviceId.toRawUTF8(), streamOf (forInput), SND_PCM_NONBLOCK) < 0)
        return properties;

    snd_pcm_hw_params_t* hw;
    snd_pcm_hw_params_alloca (&hw);

    if (snd_pcm_hw_params_any (pcm, hw) >= 0)
    {
        snd_pcm_hw_params_get_channels_min (hw, &properties.minChannels);
        snd_pcm_hw_params_get_channels_max (hw, &properties.maxChannels);

        // Some virtual devices (dmix) claim thousands of channels.
        properties.maxChannels = jmin (properties.maxChannels, 256u);
        // The fewest channels are lowered along with the cap, so that they never exceed the most.
        properties.minChannels = jmin (properties.minChannels, properties.maxChannels);
    }

    // The parameters are filled anew for each rate, so that each is tested against the device's
    // full range. Only rates it runs exactly are listed.
    for (auto rate : candidateRates())
        if (snd_pcm_hw_params_any (pcm, hw) >= 0 && snd_pcm_hw_params_test_rate (pcm, hw, (unsigned int) rate, 0) == 0)
            properties.sampleRates.add (rate);

    if (properties.maxChannels > 0)
    {
        // A constraint in bytes is a constraint in frames that narrows as channels are added: a
        // period exact at the fewest and at the most is exact at any count between.
        const auto rate = (unsigned int) preferredAlsaRate (properties.sampleRates);
        properties.bufferSizes = exactPeriodSizes (pcm, properties.minChannels, rate);

        // Only sizes found in both lists stay: 64, 128 and 256 at the fewest channels with 128 and
        // 256 at the most leave 128 and 256. With a single channel count the second list would be
        // the same, so it is not asked for.
        if (properties.maxChannels != properties.minChannels)
            properties.bufferSizes.removeValuesNotIn (exactPeriodSizes (pcm, properties.maxChannels, rate));
    }

    snd_pcm_close (pcm);
    return properties;
}
} // namespace juce::gravlok_standalone
