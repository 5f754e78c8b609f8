#include "standalone/shell/OrvStandaloneApplication.h"

#include "standalone/audio/threads/BoundedCall.h"
#include "standalone/audio/jack/JackServerRead.h"
#include "standalone/audio/devices/StandaloneDeviceRules.h"
#include "standalone/shell/LineLogger.h"
#include "standalone/shell/StandaloneContent.h"
#include "standalone/shell/StandaloneSettings.h"

#include <iostream>
#include <unistd.h>

namespace juce::gravlok_standalone
{
namespace
{
constexpr OrvStandalonePluginHolder::PluginInOuts channelConfiguration { 1, 2 };

/** How long the start gives the JACK server to answer before the device rules run without it.
    Without a server the answer comes at once; a server that answers this late is paused or hung
    (or the program runs instrumented). The window shows meanwhile only after the answer. */
constexpr int jackAnswerAtStartMs = 2000;

constexpr const char* settingsMessageTitle = "Settings";

/** One call after a delay, none once deleted: a quit before it comes frees it, where the
    framework's own delayed call would be left behind, and with it a call into a dead application. */
class DelayedCall : public Timer
{
public:
    DelayedCall (int milliseconds, std::function<void()> callToMake) : call (std::move (callToMake)) { startTimer (milliseconds); }

    void timerCallback() override
    {
        stopTimer();
        call();
    }

private:
    std::function<void()> call;
};

/** Set once the quit's own work is done: the application may be going away under the watchdog. */
std::atomic<bool> quitWorkDone { false };

void showSettingsMessage (OrvStandaloneWindow* window, const String& message)
{
    if (window != nullptr)
        if (auto* content = window->getContent())
            content->showMessage (settingsMessageTitle, message);
}
} // namespace

OrvStandaloneApplication::OrvStandaloneApplication()
    : preferredSetup (makePreferredSetup())
{
}

String OrvStandaloneApplication::describeMissingDisplay (const String& display)
{
    return "GRAVLOK cannot open the X display "
           + (display.isEmpty() ? String ("(DISPLAY is not set)") : display.quoted())
           + ": it needs a desktop to show its window, and does not start without one.";
}

AudioDeviceManager::AudioDeviceSetup OrvStandaloneApplication::makePreferredSetup()
{
    AudioDeviceManager::AudioDeviceSetup setup;
    setup.sampleRate = 0.0;
    setup.bufferSize = 128;
    setup.inputChannels.clear();
    setup.inputChannels.setBit (0);
    setup.useDefaultInputChannels = false;
    setup.useDefaultOutputChannels = true;
    return setup;
}

StandaloneSettingsFile* OrvStandaloneApplication::getSettings()
{
    if (settingsFile == nullptr)
        settingsFile = std::make_unique<StandaloneSettingsFile> (getStandaloneSettingsFile(), getStandaloneSettingsFileToRead());

    return settingsFile.get();
}

std::unique_ptr<OrvStandalonePluginHolder> OrvStandaloneApplication::createPluginHolder()
{
    auto* settings = getSettings();
    firstStart = ! settings->containsKey (audioSetupKey);
    auto holder = std::make_unique<OrvStandalonePluginHolder> (settings, false, String(), &preferredSetup,
                                                               Array<OrvStandalonePluginHolder::PluginInOuts> (channelConfiguration));
    configureStandaloneAudioDevice (holder->getDeviceOwner(), settings, channelConfiguration.numIns, channelConfiguration.numOuts);

    if (firstStart)
        growFirstStartBuffer (holder->getDeviceOwner());

    return holder;
}

//==============================================================================
void OrvStandaloneApplication::initialise (const String&)
{
    // Without a window the program is of no use, and nothing may open the sound card first.
    // Without DISPLAY the framework tries ":0", which may be another user's or session's.
    const auto display = SystemStats::getEnvironmentVariable ("DISPLAY", {});

    if (display.isEmpty() || Desktop::getInstance().getDisplays().displays.isEmpty())
    {
        std::cerr << describeMissingDisplay (display) << std::endl;
        setApplicationReturnValue (1);
        quit();
        return;
    }

    LineLogger::install();
    quitSignals = std::make_unique<QuitSignals> (&QuitSignals::requestApplicationQuit);

    // The device rules prefer JACK while a server runs, which only its answer tells: they run on
    // it, or a while later without it (a server that does not answer holds no start), and then
    // again on its answer while nothing plays or nothing was chosen yet.
    JackServerRead::getDefault().ask ([this] (const JackServerRead::Answer&)
    {
        if (started)
            applyDeviceRules();
        else
            start();
    });
    startDeadline = std::make_unique<DelayedCall> (jackAnswerAtStartMs, [this] { start(); });
}

void OrvStandaloneApplication::applyDeviceRules()
{
    auto* holder = getPluginHolder();
    auto* settings = getSettings();

    if (holder == nullptr || quitRequested
        || (holder->deviceManager.getCurrentAudioDevice() != nullptr && settings->containsKey (audioSetupKey)))
        return;

    configureStandaloneAudioDevice (holder->getDeviceOwner(), settings, channelConfiguration.numIns, channelConfiguration.numOuts);

    if (firstStart)
        growFirstStartBuffer (holder->getDeviceOwner());

    holder->deviceManager.sendChangeMessage();
}

void OrvStandaloneApplication::start()
{
    if (std::exchange (started, true) || quitRequested)
        return;

    xConnectionLoss = std::make_unique<XConnectionLoss> ([this] { saveSession(); });

    auto holder = createPluginHolder();
    const auto background = LookAndFeel::getDefaultLookAndFeel().findColour (ResizableWindow::backgroundColourId);
    auto window = std::make_unique<OrvStandaloneWindow> (getApplicationName(), background, std::move (holder));

    {
        // Published under the lock: the watchdog's thread may save the session from them.
        const std::lock_guard<std::mutex> lock (sessionLock);
        mainWindow = std::move (window);
    }

    mainWindow->setVisible (true);

    auto* settings = getSettings();

    if (! mainWindow->hasRecordingsFolder() && ! readBoolSetting (*settings, "recordingsFolderPrompted", false))
        mainWindow->chooseRecordingsFolder ({}, true);

    if (settings->getStartReport().isNotEmpty())
        showSettingsMessage (mainWindow.get(), settings->getStartReport());

    settings->setOnSaveFailed ([safe = Component::SafePointer<OrvStandaloneWindow> (mainWindow.get())] (const String& message)
    {
        MessageManager::callAsync ([safe, message] { showSettingsMessage (safe.getComponent(), message); });
    });
}

OrvStandalonePluginHolder* OrvStandaloneApplication::getPluginHolder() const
{
    return mainWindow != nullptr ? &mainWindow->getPluginHolder() : nullptr;
}

void OrvStandaloneApplication::saveSession()
{
    const std::lock_guard<std::mutex> lock (sessionLock);
    saveSessionLocked (takeCloseMs);
}

void OrvStandaloneApplication::saveSessionLocked (int takeCloseWaitMs)
{
    if (auto* holder = getPluginHolder())
    {
        holder->savePluginState();   // first: it knows the limiter a running take switched on
        holder->finishTakeForQuit (takeCloseWaitMs);

        // The device manager is the message thread's alone: elsewhere the settings keep the
        // device as it was chosen (written then).
        if (MessageManager::existsAndIsCurrentThread())
            holder->saveAudioDeviceState();
        else
            holder->saveInputMute();
    }

    if (settingsFile != nullptr)
        settingsFile->saveIfNeeded();

    sessionSaved = true;
}

bool OrvStandaloneApplication::saveSessionLastResort()
{
    if (quitWorkDone)
        return true;

    auto* app = dynamic_cast<OrvStandaloneApplication*> (JUCEApplicationBase::getInstance());

    if (app == nullptr)
        return false;

    if (! app->sessionSaved)
    {
        // A save under way on the message thread ends first; the watchdog bounds the wait.
        const std::lock_guard<std::mutex> lock (app->sessionLock);

        if (! app->sessionSaved)
            app->saveSessionLocked (lastSaveMs / 2);
    }

    return app->settingsFile == nullptr || app->settingsFile->saveIfNeeded();
}

void OrvStandaloneApplication::shutdown()
{
    quitWatchdog.arm();   // the window's close comes here
    startDeadline = nullptr;
    saveSession();

    // The devices close now, each waited for only so long.
    {
        const std::lock_guard<std::mutex> lock (sessionLock);
        mainWindow = nullptr;
    }

    if (settingsFile != nullptr)
        settingsFile->saveIfNeeded();

    quitWorkDone = true;
    xConnectionLoss = nullptr;
    quitSignals = nullptr;

    // A call stuck in a sound library would hold the static destructors, or run under them.
    if (BoundedCall::getNumSetAside() > 0)
        ::_exit (0);
}

void OrvStandaloneApplication::systemRequestedQuit()
{
    quitRequested = true;
    quitWatchdog.arm();

    // First, before anything that may wait: the take ends whole and the settings are written.
    saveSession();

    // The dismissed boxes' callbacks are posted before the quit message, so they run first; a box
    // that something opens again after them cannot hold the program, as waiting for none could.
    ModalComponentManager::getInstance()->cancelAllModalComponents();
    quit();
}
} // namespace juce::gravlok_standalone

// The framework's standalone entry point builds this application instead of its own.
juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication() { return new juce::gravlok_standalone::OrvStandaloneApplication(); }
