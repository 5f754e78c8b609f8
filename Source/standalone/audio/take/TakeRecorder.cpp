#include "standalone/audio/take/TakeRecorder.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace juce::gravlok_standalone
{
namespace
{
/** A take file's stream, buffered here over an unbuffered file of its own making: the file is
    new, made where its name is and never through a link, so a name that appeared since its number
    was chosen fails the take rather than writing elsewhere. Every failed write is counted (the WAV
    writer owns the stream, so the count lives elsewhere), and after one nothing more is written,
    so no later audio lands past a gap or out of frame. */
class TakeFileStream : public OutputStream
{
public:
    TakeFileStream (const File& file, std::atomic<int>& failureCount)
        : handle (::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644)),
          openError (handle < 0 ? String (std::strerror (errno)) : String()),
          buffer ((size_t) TakeRecorder::streamBufferBytes), failures (failureCount) {}

    ~TakeFileStream() override
    {
        flush();

        if (handle >= 0)
            ::close (handle);
    }

    bool openedOk() const noexcept { return handle >= 0; }

    /** Why it did not open, in the system's words. */
    String getOpenError() const { return openError; }

    /** Hands what it holds to the disk, without waiting for it: false once a write failed. */
    bool writeHeld() { return writeBuffer(); }

    /** Also waits for the disk: only at the end of a take, where its failure can still be seen. */
    void flush() override
    {
        if (writeBuffer() && ! failed && handle >= 0)
            countFailure (::fsync (handle) == 0);
    }

    bool setPosition (int64 newPosition) override
    {
        writeBuffer();

        if (! countFailure (handle >= 0 && ::lseek (handle, (off_t) newPosition, SEEK_SET) == (off_t) newPosition))
            return false;

        position = newPosition;
        return true;
    }

    int64 getPosition() override { return position + (int64) buffered; }

    bool write (const void* data, size_t numBytes) override
    {
        if (failed || (buffered + numBytes > bufferSize() && ! writeBuffer()))
            return false;

        if (numBytes >= bufferSize())
            return writeToFile (data, numBytes);

        std::memcpy (buffer + buffered, data, numBytes);
        buffered += numBytes;
        return true;
    }

private:
    size_t bufferSize() const noexcept { return (size_t) TakeRecorder::streamBufferBytes; }

    bool writeBuffer()
    {
        const auto bytes = std::exchange (buffered, (size_t) 0);
        return bytes == 0 || writeToFile (buffer, bytes);
    }

    bool writeToFile (const void* data, size_t numBytes)
    {
        if (failed || handle < 0)
            return false;

        for (auto* next = static_cast<const char*> (data); numBytes > 0;)
        {
            const auto written = ::write (handle, next, numBytes);

            if (written < 0 && errno == EINTR)
                continue;

            if (written <= 0)
                return countFailure (false);

            next += written;
            numBytes -= (size_t) written;
            position += written;
        }

        return true;
    }

    bool countFailure (bool ok) noexcept
    {
        if (! ok)
        {
            failed = true;
            failures.fetch_add (1);
        }

        return ok;
    }

    const int handle;
    const String openError;
    HeapBlock<char> buffer;
    size_t buffered = 0;
    int64 position = 0;
    bool failed = false;
    std::atomic<int>& failures;
};

File takeFile (const File& folder, int number, const char* suffix)
{
    return folder.getChildFile ("GRAVLOK Rec " + String (number) + " " + suffix + ".wav");
}

/** Less room than this left on the take's disk after a failed write: the disk is full. */
constexpr int64 fullDiskBytes = 1024 * 1024;

bool isOnFullDisk (const File& file) { return file.getBytesFreeOnVolume() < fullDiskBytes; }

String fullDiskText (const File& folder)
{
    return "The take could not start: the disk of the recordings folder is full:\n" + folder.getFullPathName();
}

/** The room a take needs to start: a block of the disk for each file's header, and the first
    second of both files, after which their headers are first brought up to date. A take the disk
    ends sooner would leave a stub no longer than a click. */
int64 bytesToStart (const TakeRecorder::Format& format)
{
    constexpr int64 headerBytes = 4096, bytesPerSample = 3;
    const auto samples = (int64) std::ceil (format.sampleRate * TakeRecorder::headerIntervalSeconds);
    return 2 * headerBytes + samples * bytesPerSample * (format.diChannels + format.ampChannels);
}

/** What the disk of a folder has free for the player, or -1 when it cannot be told. */
int64 bytesFreeIn (const File& folder)
{
    struct statvfs info {};

    if (::statvfs (folder.getFullPathName().toRawUTF8(), &info) != 0)
        return -1;

    return (int64) info.f_bavail * (int64) info.f_frsize;
}

/** Any entry of the name, whatever it is (a link that leads nowhere too). */
bool isTaken (const File& file)
{
    struct stat info {};
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0;
}

/** Why the system could not hold a take's file in the folder by the length of its names, or an
    empty text. Checked before anything is made: the framework makes a folder's parents one by one
    and leaves those it made when a deeper one is refused. */
String checkPathLimits (const File& folder)
{
    const auto longestFile = TakeRecorder::ampFileFor (folder, std::numeric_limits<int>::max()).getFullPathName();
    const auto bytes = (int) longestFile.getNumBytesAsUTF8();

    if (bytes >= PATH_MAX)
        return "Couldn't create the recordings folder: its path is too long for the system (a take's file there would have "
               + String (bytes) + " bytes in its path, at most " + String (PATH_MAX - 1) + ").";

    for (const auto& name : StringArray::fromTokens (folder.getFullPathName(), "/", {}))
        if (name.getNumBytesAsUTF8() > NAME_MAX)
            return "Couldn't create the recordings folder: a folder name in its path is too long for the system ("
                   + String ((int) name.getNumBytesAsUTF8()) + " bytes, at most " + String (NAME_MAX) + ").";

    return {};
}

/** Cuts a RIFF WAVE file back to the whole frames its data chunk holds on disk and makes its RIFF
    and data sizes say so: a file whose writes failed ends readable where its data ends. Returns
    the frames it holds, or -1 when it is no such file or cannot be rewritten. */
int64 keepWholeFrames (const File& file)
{
    const auto chunk = [] (const char* name) { return (int) ByteOrder::littleEndianInt (name); };
    int64 dataStart = -1, blockAlign = 0;

    {
        FileInputStream in (file);
        const auto riff = in.readInt();
        in.readInt();

        if (in.failedToOpen() || riff != chunk ("RIFF") || in.readInt() != chunk ("WAVE"))
            return -1;

        while (dataStart < 0 && in.getNumBytesRemaining() >= 8)
        {
            const auto id = in.readInt();
            const auto size = (int64) (uint32) in.readInt();
            const auto start = in.getPosition();

            if (id == chunk ("data"))
                dataStart = start;
            else if (id == chunk ("fmt ") && in.setPosition (start + 12))
                blockAlign = (uint16) in.readShort();

            in.setPosition (start + size + (size & 1));
        }
    }

    if (dataStart < 0 || blockAlign <= 0)
        return -1;

    auto frames = jmax ((int64) 0, file.getSize() - dataStart) / blockAlign;

    if (((frames * blockAlign) & 1) != 0)   // a chunk of odd length would need a pad byte
        --frames;

    const auto bytes = frames * blockAlign;
    FileOutputStream out (file);

    if (out.failedToOpen() || ! out.setPosition (4) || ! out.writeInt ((int) (dataStart + bytes - 8))
        || ! out.setPosition (dataStart - 4) || ! out.writeInt ((int) bytes) || ! out.setPosition (dataStart + bytes)
        || out.truncate().failed())
        return -1;

    return frames;
}

String formatDuration (int64 frames, double sampleRate)
{
    const auto seconds = (int64) ((double) frames / jmax (1.0, sampleRate));
    return String (seconds / 60) + ":" + String (seconds % 60).paddedLeft ('0', 2);
}

/** "2.4 s", "0.35 s", "0.053 s" (a small loss keeps its size), "1:05". */
String amountOf (double seconds)
{
    return seconds >= 60.0 ? formatDuration ((int64) seconds, 1.0)
                           : String (seconds, seconds < 0.1 ? 3 : seconds < 1.0 ? 2 : 1) + " s";
}
} // namespace

//==============================================================================
TakeRecorder::TakeRecorder()
{
    writerThread.startThread();
}

TakeRecorder::~TakeRecorder()
{
    for (auto* track : { &di, &amp })
    {
        track->active = nullptr;
        track->current.reset();
    }

    closer.waitUntilDone (-1);
    writerThread.stopThread (1500);
}

String TakeRecorder::open (const File& folder, int number, const Format& format)
{
    for (auto* track : { &di, &amp })
    {
        track->active = nullptr;
        track->current.reset();
    }

    setDeviceLoss ({});
    auto diFile = std::make_unique<TakeFile> (diFileFor (folder, number));
    auto ampFile = std::make_unique<TakeFile> (ampFileFor (folder, number));

    if (const auto freeBytes = bytesFreeIn (folder); freeBytes >= 0 && freeBytes < bytesToStart (format))
        return fullDiskText (folder);

    auto error = createRecordingWriter (diFile->file, format.sampleRate, format.diChannels, *fileFormat,
                                        writerThread, diFile->writeFailures, diFile->writer);

    if (error.isEmpty())
    {
        error = createRecordingWriter (ampFile->file, format.sampleRate, format.ampChannels, *fileFormat,
                                       writerThread, ampFile->writeFailures, ampFile->writer);

        // A take that cannot start leaves nothing of it behind.
        if (error.isNotEmpty())
        {
            diFile->writer.reset();
            diFile->file.deleteFile();
        }
    }

    if (error.isNotEmpty())
        return error;

    diFile->holdFile();
    ampFile->holdFile();
    di.current = std::move (diFile);
    amp.current = std::move (ampFile);
    recordingNumber = number;
    sampleRate = format.sampleRate;

    // Sized here so the audio thread never allocates; longer device blocks go in pieces.
    const auto scratchSamples = jmax (1, format.maxBlockSize);
    di.scratch.setSize (format.diChannels, scratchSamples, false, true, true);
    amp.scratch.setSize (format.ampChannels, scratchSamples, false, true, true);
    return {};
}

void TakeRecorder::publish() noexcept
{
    di.active = di.current.get();
    amp.active = amp.current.get();
    recording.store (true, std::memory_order_release);
}

TakeRecorder::Ending TakeRecorder::unpublish() noexcept
{
    Ending take;
    take.wasRecording = recording.exchange (false);
    take.number = std::exchange (recordingNumber, 0);
    take.sampleRate = sampleRate;
    di.active = nullptr;
    amp.active = nullptr;
    take.di = std::move (di.current);
    take.amp = std::move (amp.current);
    return take;
}

bool TakeRecorder::hasLostAudio() const noexcept
{
    return (di.current != nullptr && di.current->lostAudio()) || (amp.current != nullptr && amp.current->lostAudio());
}

void TakeRecorder::close (Ending take, std::function<void (const Finished&)> onClosed)
{
    auto ending = std::make_shared<Ending> (std::move (take));

    closer.add ([ending, deviceLoss = getDeviceLoss(), onClosed = std::move (onClosed)]
    {
        const auto finished = finish (*ending, deviceLoss);

        if (onClosed)
            onClosed (finished);
    });
}

TakeRecorder::Finished TakeRecorder::finish (Ending& take, const DeviceLoss& deviceLoss)
{
    Finished finished;
    finished.number = take.number;
    finished.sampleRate = take.sampleRate;
    finished.deviceLoss = deviceLoss;
    StringArray goneFiles, lostFiles;
    auto writeFailed = false;

    for (auto* file : { take.di.get(), take.amp.get() })
    {
        if (file == nullptr)
            continue;

        file->writer.reset();

        if (take.wasRecording && file->isGone())
            goneFiles.add (file->file.getFullPathName());

        if (file->lostAudio())
            lostFiles.add (file->file.getFullPathName());

        writeFailed = writeFailed || file->writeFailures.load() > 0;
    }

    if (take.di == nullptr || take.amp == nullptr || ! take.wasRecording)
        return finished;

    finished.diFile = take.di->file;
    finished.ampFile = take.amp->file;
    const auto number = String (take.number);

    if (! goneFiles.isEmpty())
    {
        finished.report = "Take " + number + " could not be written: its files are gone, with the recordings folder "
                          "(deleted, or its disk unplugged during the take). They were to be:\n" + goneFiles.joinIntoString ("\n");
        return finished;
    }

    const auto deviceLossText = deviceLoss.tell();

    if (deviceLossText.isNotEmpty())
        Logger::writeToLog ("Take " + number + ": " + deviceLossText);

    if (lostFiles.isEmpty())
    {
        finished.saved = true;
        finished.report = deviceLoss.isTold() ? "Take " + number + " was saved. " + deviceLossText : String();
        return finished;
    }

    auto kept = std::numeric_limits<int64>::max();

    for (const auto* file : { take.di.get(), take.amp.get() })
        kept = jmin (kept, keepWholeFrames (file->file));

    const auto reason = ! writeFailed ? "writing to the disk fell behind and some audio was dropped"
                      : isOnFullDisk (take.di->file) ? "the disk is full"
                                                     : "the disk could not be written";
    const auto length = kept < 0 ? String() : ", after " + formatDuration (kept, take.sampleRate);

    finished.report = "Some audio could not be recorded: " + String (reason) + ". Take " + number + " ended there"
                      + length + ", and its files were kept. Audio is missing from:\n" + lostFiles.joinIntoString ("\n")
                      + (deviceLossText.isEmpty() ? String() : "\n\n" + deviceLossText);
    return finished;
}

void TakeRecorder::setDeviceLoss (const DeviceLoss& loss) noexcept
{
    deviceLostSeconds = loss.seconds;
    deviceLossSide = loss.side;
    deviceStoppedSeconds = loss.stoppedSeconds;
    deviceLossCounted = loss.counted;
}

TakeRecorder::DeviceLoss TakeRecorder::getDeviceLoss() const noexcept
{
    return { deviceLostSeconds.load(), deviceLossSide.load(), deviceStoppedSeconds.load(), deviceLossCounted.load() };
}

String TakeRecorder::DeviceLoss::tell() const
{
    if (! isTold())
        return {};

    const auto lacks = "the take lacks " + describe() + ", left out of its files.";
    const auto why = describeSide();

    if (why.isEmpty())
        return "T" + lacks.substring (1);

    return why.substring (0, 1).toUpperCase() + why.substring (1) + ", so " + lacks
         + (side == LossVerdict::Side::programLate ? " " + String (programWayOut)
            : side == LossVerdict::Side::device    ? String (" A larger buffer size in SETTINGS may help.")
                                                   : String());
}

String TakeRecorder::DeviceLoss::describeSide() const
{
    switch (side)
    {
        case LossVerdict::Side::programStopped: return "the program was stopped for about " + amountOf (stoppedSeconds);
        case LossVerdict::Side::programLate:    return "the program could not keep up";
        case LossVerdict::Side::device:         return "the audio device or its sound server did not deliver in time";
        case LossVerdict::Side::none:           break;
    }

    return {};
}

String TakeRecorder::DeviceLoss::describe() const
{
    return "about " + amountOf (seconds) + " of audio";
}

//==============================================================================
void TakeRecorder::captureDi (const float* const* channels, int numChannels, int numSamples) noexcept
{
    di.capture (channels, numChannels, numSamples);
}

void TakeRecorder::captureAmp (const float* const* channels, int numChannels, int numSamples) noexcept
{
    amp.capture (channels, numChannels, numSamples);
}

void TakeRecorder::Track::capture (const float* const* channels, int numChannels, int numSamples) noexcept
{
    auto* fileToUse = active.load (std::memory_order_acquire);

    if (numSamples <= 0 || fileToUse == nullptr || scratch.getNumChannels() == 0)
        return;

    const auto pieceLength = scratch.getNumSamples();

    for (int start = 0; start < numSamples; start += pieceLength)
    {
        const auto length = jmin (pieceLength, numSamples - start);

        for (int i = 0; i < scratch.getNumChannels(); ++i)
        {
            if (i < numChannels && channels[i] != nullptr)
                scratch.copyFrom (i, 0, channels[i] + start, length);
            else
                scratch.clear (i, 0, length);
        }

        if (! fileToUse->writer->write (scratch.getArrayOfReadPointers(), length))
            fileToUse->droppedBlocks.fetch_add (1);
    }
}

TakeRecorder::TakeFile::~TakeFile()
{
    writer.reset();   // written to the end before the file is let go

    if (fileHandle >= 0)
        ::close (fileHandle);
}

void TakeRecorder::TakeFile::holdFile()
{
    fileHandle = ::open (file.getFullPathName().toRawUTF8(), O_PATH | O_CLOEXEC);
}

bool TakeRecorder::TakeFile::isGone() const
{
    if (fileHandle < 0)
        return ! file.existsAsFile();

    struct stat info {};

    if (::fstat (fileHandle, &info) != 0 || info.st_nlink == 0)
        return true;

    // Where the system finds it now; a disk pulled out leaves it a name no longer reachable.
    const auto now = File ("/proc/self/fd/" + String (fileHandle)).getLinkedTarget();
    return now.getFullPathName().isNotEmpty() && ! now.existsAsFile();
}

//==============================================================================
int TakeRecorder::findNextFreeRecordingNumber (const File& folder)
{
    for (int n = 1; n < std::numeric_limits<int>::max(); ++n)
        if (! isTaken (diFileFor (folder, n)) && ! isTaken (ampFileFor (folder, n)))
            return n;

    return -1;
}

String TakeRecorder::makeFolder (const File& folder)
{
    if (auto error = checkPathLimits (folder); error.isNotEmpty())
        return error;

    if (folder.isDirectory())
        return {};

    auto firstMade = folder;

    while (firstMade.getParentDirectory() != firstMade && ! isTaken (firstMade.getParentDirectory()))
        firstMade = firstMade.getParentDirectory();

    if (folder.createDirectory().wasOk() && folder.isDirectory())
        return {};

    // Refused part way: the folders it made go again, deepest first (rmdir leaves any not empty).
    for (auto made = folder; made != firstMade.getParentDirectory(); made = made.getParentDirectory())
        ::rmdir (made.getFullPathName().toRawUTF8());

    return "Couldn't create the recordings folder.";
}

File TakeRecorder::diFileFor (const File& folder, int number)  { return takeFile (folder, number, "DI"); }
File TakeRecorder::ampFileFor (const File& folder, int number) { return takeFile (folder, number, "Amp"); }

String TakeRecorder::createRecordingWriter (const File& file, double sampleRate, int numChannels,
                                            AudioFormat& format, TimeSliceThread& thread,
                                            std::atomic<int>& failures, std::unique_ptr<Writer>& writer)
{
    writer.reset();

    auto stream = std::make_unique<TakeFileStream> (file, failures);

    if (! stream->openedOk())
        return "Couldn't open the recording file:\n" + file.getFullPathName() + "\nThe folder refused it: "
               + stream->getOpenError().toLowerCase().trimCharactersAtEnd (".") + ".";

    auto* fileStream = stream.get();
    std::unique_ptr<AudioFormatWriter> formatWriter (format.createWriterFor (stream.get(), sampleRate,
                                                                             (unsigned int) numChannels, 24, {}, 0));

    if (formatWriter == nullptr)
    {
        stream.reset();
        file.deleteFile();
        return "Couldn't create the WAV writer.";
    }

    stream.release();   // the format writer owns it now

    // The header goes to the disk now: one that takes none of it would hold a file no reader
    // opens, and a take that lost everything.
    if (! fileStream->writeHeld())
    {
        formatWriter.reset();
        file.deleteFile();
        return isOnFullDisk (file) ? fullDiskText (file.getParentDirectory())
                                   : "The take could not start: the disk refused to write:\n" + file.getFullPathName();
    }

    writer = std::make_unique<Writer> (formatWriter.release(), thread, writerBufferSamplesFor (sampleRate));
    writer->setFlushInterval (jmax (1, roundToInt (sampleRate * headerIntervalSeconds)));
    return {};
}
} // namespace juce::gravlok_standalone
