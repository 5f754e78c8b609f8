#pragma once

#include "standalone/desktop/QuitSignals.h"
#include "standalone/desktop/QuitWatchdog.h"
#include "standalone/desktop/XConnectionLoss.h"
#include "standalone/shell/OrvStandaloneWindow.h"
#include "standalone/shell/StandaloneSettingsFile.h"

#include <atomic>
#include <mutex>

namespace juce::gravlok_standalone
{
/** The standalone program: settings store, start-up (holder, device rules, window, the one-time
    recordings-folder prompt) and the orderly quit, also on SIGTERM, SIGHUP, SIGINT and SIGQUIT and
    when the X server goes away and on the window's close: the take ended and the settings written
    first, then the rest torn down. A quit never waits on a hung sound library: what is left inside one is left
    behind, and a watchdog ends the process once a quit takes too long. Several copies may run
    at once; the command line is ignored. Without an X display it says so on stderr and ends
    with status 1 before anything opens a device. What the settings file's reading found wrong
    is said in a box once the window shows. */
class OrvStandaloneApplication : public JUCEApplication
{
public:
    OrvStandaloneApplication();

    const String getApplicationName() override              { return "GRAVLOK"; }
    const String getApplicationVersion() override           { return "1.3.4"; }
    bool moreThanOneInstanceAllowed() override              { return true; }
    void anotherInstanceStarted (const String&) override    {}

    void initialise (const String& commandLine) override;
    void shutdown() override;
    void systemRequestedQuit() override;

    std::unique_ptr<OrvStandalonePluginHolder> createPluginHolder();

    /** The setup asked of a device nobody chose yet: 128 samples, input channel 0 only. */
    static AudioDeviceManager::AudioDeviceSetup makePreferredSetup();

    /** What is said on stderr when there is no display to open (the value of DISPLAY). */
    static String describeMissingDisplay (const String& display);

    /** How long a quit may take before the watchdog ends the process. */
    static constexpr int quitDeadlineMs = 2500;

private:
    /** Makes the holder, applies the device rules and shows the window: once. */
    void start();

    /** The device rules again, on the JACK server's first answer after the start. */
    void applyDeviceRules();

    OrvStandalonePluginHolder* getPluginHolder() const;

    /** The settings, read from their file the first time they are needed. */
    StandaloneSettingsFile* getSettings();

    /** Ends the take and writes the settings; asks nothing of the X server or a sound library.
        The take's files are waited for at most takeCloseWaitMs (a disk that holds them). */
    void saveSession();
    void saveSessionLocked (int takeCloseWaitMs);

    /** The watchdog's last save, on a thread of its own: the session saved there where the
        message thread never got to it (held by a long paint or message), else the message
        thread's save waited for; then what is left written. Whether the settings are on the disk. */
    static bool saveSessionLastResort();

    /** How long the watchdog gives its last save. */
    static constexpr int lastSaveMs = 1000;

    /** How long a quit waits for the take's files before it writes the settings. */
    static constexpr int takeCloseMs = 1000;

    // Before the watchdog, so that they outlive its thread.
    std::mutex sessionLock;
    std::atomic<bool> sessionSaved { false };   // once the settings are written with the session

    QuitWatchdog quitWatchdog { quitDeadlineMs, &QuitWatchdog::endProcess, &saveSessionLastResort, lastSaveMs };
    bool started = false, quitRequested = false, firstStart = false;
    std::unique_ptr<StandaloneSettingsFile> settingsFile;
    AudioDeviceManager::AudioDeviceSetup preferredSetup;
    std::unique_ptr<QuitSignals> quitSignals;
    std::unique_ptr<XConnectionLoss> xConnectionLoss;
    std::unique_ptr<Timer> startDeadline;
    std::unique_ptr<OrvStandaloneWindow> mainWindow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvStandaloneApplication)
};
} // namespace juce::gravlok_standalone
