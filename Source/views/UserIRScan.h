#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include "engine/UserIRBank.h"

#include <atomic>
#include <functional>

/** The user impulse-response folder scan without any window: turning the items a user chose
    into candidate files, reading and checking them, and the texts the user is told. The
    cabinet selector runs `scan` on a thread of its own through `UserIRScanner`. */
namespace UserIRScan
{
/** The scan's own limits; the response count, length and sample-memory limits are the
    bank's (AmpCore::UserIRBank). */
struct Limits
{
    juce::int64 maxFileBytes = 3145728;   // 3 MiB; exactly that passes
    int maxListedFiles = 1000;            // files of any kind listed per choice
};

/** The files a choice names, collected on the message thread (folders are listed one level
    deep, each in name order). */
struct Candidates
{
    juce::StringArray files;         // audio files to read; the preferred file comes first
    juce::String preferredPath;      // the single chosen file, else empty
    juce::String sourceName;         // the folder named in messages
    juce::String inaccessibleFolder; // the first chosen folder that cannot be listed, else empty
    bool anyFolder = false;          // false: nothing usable was chosen, nothing to tell
};

Candidates collectCandidates (const juce::Array<juce::File>& chosen, const Limits& limits = {});

/** What the scan thread reads. */
struct Job
{
    juce::StringArray files;
    juce::String preferredPath;
    juce::String sourceName;
    juce::String inaccessibleFolder;
    Limits limits;
};

Job makeJob (const Candidates& candidates, const Limits& limits = {});

struct Result
{
    AmpCore::UserIRBank::LoadedSet entries;   // sorted by display name, paths in step
    int preferredIndex = 1;                   // 1-based entry to select
    juce::String inaccessibleFolder;
    juce::String sourceName;
    juce::int64 sampleBytes = 0;
    int loaded = 0;
    int tooLong = 0;
    int unreadableOrTooLarge = 0;
    int failed = 0;
    int overLimit = 0;
    bool cancelled = false;

    int skipped() const noexcept { return tooLong + unreadableOrTooLarge + failed + overLimit; }
};

/** Reads the job's files in order until done or cancelled. onProgress (may be empty) is called
    with (file index, file count) before each file, on the calling thread. Files are read by
    AmpCore::UserIRBank::loadIRFile, which never trusts a header for what it allocates. */
Result scan (const Job& job, const std::atomic<bool>& cancelFlag,
             const std::function<void (int, int)>& onProgress = {});

//==============================================================================
/** The text after the path's last separator, or the whole path when that is blank. */
juce::String getDisplayNameForPath (const juce::String& path);
juce::String makeNoValidCabsMessage (const juce::String& path);
juce::String makePermissionMessage (const juce::String& processorName, const juce::String& path);

/** The message for a choice none of whose files passed the filter (empty: say nothing). */
juce::String messageForNoCandidates (const Candidates& candidates, const juce::String& processorName);

/** The message after a finished scan (empty: say nothing). */
juce::String messageForResult (const Result& result, const juce::String& processorName);
} // namespace UserIRScan
