#pragma once

#include "standalone/audio/take/DeviceClock.h"
#include "standalone/audio/take/LossVerdict.h"
#include "standalone/audio/take/TakeCloser.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <functional>
#include <memory>

namespace juce::gravlok_standalone
{
/** The two writers of a take ("GRAVLOK Rec <n> DI.wav" and "... Amp.wav"), the
    "GRAVLOK Recorder Writer" thread that drains them to disk, the audio thread's copy into
    them and the closer that ends takes. Opening, publishing, unpublishing and closing are
    serialised by the owner; capture runs on the audio thread, allocates nothing and takes no
    lock. Lost audio (a block that found a writer's buffer full, or a failed disk write) is
    counted per file, so a take with gaps is never reported as saved.
*/
class TakeRecorder
{
    struct TakeFile;

public:
    using Writer = AudioFormatWriter::ThreadedWriter;

    /** Samples per channel each writer buffers between the audio and the writer thread: enough
        for what a device owes when its sound server goes on after a stall short of the device
        watch's stopped limit, which it then delivers at once. */
    static int writerBufferSamplesFor (double sampleRate) noexcept
    {
        return jmax (32768, roundToInt (sampleRate * (DeviceClock::stoppedSeconds + 1.0)));
    }

    /** Bytes of each file stream's buffer. */
    static constexpr int streamBufferBytes = 32768;

    /** While a take runs, its files' headers are brought up to date after about this much audio,
        so a take cut off by a crash or a kill reads up to about there. */
    static constexpr double headerIntervalSeconds = 1.0;

    TakeRecorder();
    ~TakeRecorder();

    //==============================================================================
    struct Format
    {
        double sampleRate = 44100.0;
        int diChannels = 1, ampChannels = 2;
        int maxBlockSize = 0;   // capture works in pieces of at most this many samples
    };

    /** Opens both files of take number in the folder and sizes the scratch buffers; nothing is
        published yet. A disk without room for the headers and a second of both files starts no
        take. The files are made new, never through a link. Returns an empty text, or the reason
        (then no file of the take is left). */
    String open (const File& folder, int number, const Format& format);

    /** Makes the opened writers visible to the audio thread. */
    void publish() noexcept;

    /** A take that ended: its files, no longer visible to the audio thread. */
    struct Ending
    {
        bool wasRecording = false;
        int number = 0;
        double sampleRate = 0.0;
        std::unique_ptr<TakeFile> di, amp;
    };

    /** Hides the writers from the audio thread and hands them over. Call it under the device's
        audio callback lock, so no callback still writes into them once it returns. */
    Ending unpublish() noexcept;

    /** Some audio of the running take was lost already: under the owner's lock, which
        serialises unpublish(). */
    bool hasLostAudio() const noexcept;

    /** Audio lost while the take ran: the seconds its files lack, the side the evidence names
        (LossVerdict), how long the program was stopped when that is the side, and whether the
        device counted the frames it left out (JACK's frame time), so that any of them is told.
        The take goes on; the lost audio is left out of its files. */
    struct DeviceLoss
    {
        double seconds = 0.0;
        LossVerdict::Side side = LossVerdict::Side::none;
        double stoppedSeconds = 0.0;
        bool counted = false;

        /** Less than this, on a clock judged against the wall clock, is its own jitter. */
        static constexpr double toldSeconds = 0.1;

        bool isTold() const noexcept { return counted ? seconds > 0.0 : seconds >= toldSeconds; }
        bool operator== (const DeviceLoss& other) const noexcept
        {
            return seconds == other.seconds && side == other.side && stoppedSeconds == other.stoppedSeconds
                && counted == other.counted;
        }

        bool operator!= (const DeviceLoss& other) const noexcept { return ! operator== (other); }

        /** "about 2.4 s of audio", "about 0.05 s of audio". */
        String describe() const;

        /** Why, as the evidence says: "the program was stopped for about 0.9 s", "the program
            could not keep up", "the audio device or its sound server did not deliver in time"; empty when no side
            is named. */
        String describeSide() const;

        /** What the end of a take tells of it; empty when it is not told. */
        String tell() const;

        /** What helps a program that cannot keep up with a device on time. */
        static constexpr const char* programWayOut
            = "Real-time scheduling (through RealtimeKit), a larger buffer size in SETTINGS or less load on the computer helps.";
    };

    /** Any thread; open() clears it, close() takes it along. */
    void setDeviceLoss (const DeviceLoss& loss) noexcept;
    DeviceLoss getDeviceLoss() const noexcept;

    /** What the closer answers once a take's files are closed. */
    struct Finished
    {
        int number = 0;
        double sampleRate = 0.0;
        File diFile, ampFile;
        DeviceLoss deviceLoss;

        /** Files gone, lost audio, or the device's loss of a saved take; empty when there is
            nothing to tell. */
        String report;

        /** The files hold all the audio the take got: none gone, none lost to the disk. */
        bool saved = false;
    };

    /** Hands a take that ended to the closer, which releases its writers (every buffered sample
        written, the files closed) and then calls onClosed on its own thread. The take keeps the
        device loss set now. A file that could not be written to the end is cut back to its last
        whole frame and its header made to match, so it reads as the take up to there. Never
        waits on the disk. */
    void close (Ending take, std::function<void (const Finished&)> onClosed);

    /** Waits at most timeoutMs for every take handed to the closer to be closed: whether they are. */
    bool waitUntilClosed (int timeoutMs) { return closer.waitUntilDone (timeoutMs); }

    /** The format of the files from the next take on (a test's holds the disk): while none is open. */
    void setFormat (std::unique_ptr<AudioFormat> newFormat) { fileFormat = std::move (newFormat); }

    //==============================================================================
    /** Audio thread: copies one device block into the DI or the Amp file. */
    void captureDi (const float* const* channels, int numChannels, int numSamples) noexcept;
    void captureAmp (const float* const* channels, int numChannels, int numSamples) noexcept;

    bool isRecording() const noexcept { return recording.load (std::memory_order_acquire); }

    /** Smallest n whose DI and Amp names are both unused (any entry of that name counts as
        used: a folder, a link that leads nowhere), or -1. */
    static int findNextFreeRecordingNumber (const File& folder);

    /** Makes the recordings folder and its missing parents, unless a take's file there would pass
        the system's limits of a path or a name; what it made is removed when it fails part way.
        Returns an empty text, or why not. */
    static String makeFolder (const File& folder);

    static File diFileFor (const File& folder, int number);
    static File ampFileFor (const File& folder, int number);

    /** Opens one file, writes its header and makes a threaded writer of the format on the writer
        thread, which brings the header up to date every headerIntervalSeconds. Failed disk writes
        of that file are added to failures, which must outlive the writer; after one, nothing more
        is written. A file made and not written to the disk is removed again. */
    static String createRecordingWriter (const File& file, double sampleRate, int numChannels,
                                         AudioFormat& format, TimeSliceThread& thread,
                                         std::atomic<int>& failures, std::unique_ptr<Writer>& writer);

    TimeSliceThread& getWriterThread() noexcept { return writerThread; }

private:
    /** One file of a take and what it lost: the recorder's while the take runs, the closer's
        once it ended. */
    struct TakeFile
    {
        explicit TakeFile (const File& f) : file (f) {}
        ~TakeFile();

        const File file;
        std::unique_ptr<Writer> writer;
        std::atomic<int> droppedBlocks { 0 }, writeFailures { 0 };
        int fileHandle = -1;   // the file itself, wherever it goes (O_PATH): whether it still is

        bool lostAudio() const noexcept { return droppedBlocks.load() > 0 || writeFailures.load() > 0; }
        void holdFile();

        /** The file was removed while written (its folder deleted, its disk pulled out): no
            name leads to it any more. A file whose folder was renamed is still there. */
        bool isGone() const;
    };

    /** The audio thread's view of the running take's file, and its scratch copy. */
    struct Track
    {
        std::unique_ptr<TakeFile> current;
        std::atomic<TakeFile*> active { nullptr };
        AudioBuffer<float> scratch;

        void capture (const float* const* channels, int numChannels, int numSamples) noexcept;
    };

    /** The closer's work: the writers released, then what the take's end tells. */
    static Finished finish (Ending& take, const DeviceLoss& deviceLoss);

    TimeSliceThread writerThread { "GRAVLOK Recorder Writer" };
    TakeCloser closer;   // after the writer thread: the writers it closes use it
    std::unique_ptr<AudioFormat> fileFormat = std::make_unique<WavAudioFormat>();
    Track di, amp;
    std::atomic<bool> recording { false };
    std::atomic<double> deviceLostSeconds { 0.0 }, deviceStoppedSeconds { 0.0 };
    std::atomic<LossVerdict::Side> deviceLossSide { LossVerdict::Side::none };
    std::atomic<bool> deviceLossCounted { false };
    int recordingNumber = 0;
    double sampleRate = 44100.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TakeRecorder)
};
} // namespace juce::gravlok_standalone
