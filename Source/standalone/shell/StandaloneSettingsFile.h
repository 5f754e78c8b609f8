#pragma once

#include "standalone/shell/SettingsFileRead.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <atomic>

namespace juce::gravlok_standalone
{
/** The standalone's settings, read from their file when made and written back 3000 ms after
    the last change, on a thread of their own (the message thread never waits on the disk), and
    when asked. A damaged file gives what can still be read of it, and is
    kept beside as "<name>.damaged" before anything is written over it (the last three copies,
    within the size of a settings file together, the newest whatever its size); one that cannot
    be kept so, or is no regular file, is never written over. A saved device or driver named in
    what is no text is dropped. Writing goes through links to their target, by a whole new file
    that replaces the old one only once written; what a killed save left is removed at the next
    start. What the player must learn (what was lost, what cannot be saved) is told once, in
    words. */
class StandaloneSettingsFile : public PropertySet, private Timer, private Thread
{
public:
    explicit StandaloneSettingsFile (const File& fileToUse);

    /** Reads fileToRead at the start (an earlier place of the file) and saves to fileToUse. */
    StandaloneSettingsFile (const File& fileToUse, const File& fileToRead);
    ~StandaloneSettingsFile() override;

    const File& getFile() const noexcept { return file; }

    /** What the player should read about the file as found at the start (it was damaged,
        cannot be saved...), or an empty text. */
    const String& getStartReport() const noexcept { return startReport; }

    /** Called once, the first time a write fails unforeseen, with the words to tell: on the
        thread that saved. May be set while the writer's thread saves. */
    void setOnSaveFailed (std::function<void (const String&)> callback);

    /** Tests only: runs on the thread that saves, before each write. */
    std::function<void()> onWriting;

    /** Writes what changed since the last save, on the caller's thread; a save under way on
        the writer's thread is waited for first. */
    bool saveIfNeeded();
    bool save();

    static constexpr int millisecondsBeforeSaving = 3000;

private:
    void propertyChanged() override;
    void timerCallback() override;
    void run() override;
    void keepDamaged (const SettingsFileRead& read);

    const File file, readFrom;
    String startReport, saveFailure;
    CriticalSection saveLock, callbackLock;
    std::function<void (const String&)> onSaveFailed;   // under callbackLock
    bool mayWrite = true, saveFailureTold = false;
    std::atomic<bool> needsWriting { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandaloneSettingsFile)
};
} // namespace juce::gravlok_standalone
