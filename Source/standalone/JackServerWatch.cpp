#include "standalone/JackServerWatch.h"

#include "standalone/StandaloneDeviceRules.h"

#include <dlfcn.h>
#include <jack/jack.h>

namespace juce::gravlok_standalone
{
namespace
{
constexpr const char* jackTypeName = "JACK";
constexpr int probeIntervalMs = 1000;

void quiet (const char*) {}

template <typename Function>
Function* loadJackFunction (const char* name)
{
    // The framework opens the same library, so this only finds it again.
    static void* const library = []
    {
        auto* handle = dlopen ("libjack.so.0", RTLD_LAZY);
        return handle != nullptr ? handle : dlopen ("libjack.so", RTLD_LAZY);
    }();

    return library != nullptr ? reinterpret_cast<Function*> (dlsym (library, name)) : nullptr;
}

StringArray clientsOfPorts (jack_client_t* client, unsigned long flags)
{
    static auto* const getPorts = loadJackFunction<decltype (::jack_get_ports)> ("jack_get_ports");
    static auto* const freePorts = loadJackFunction<decltype (::jack_free)> ("jack_free");
    StringArray clients;

    if (getPorts == nullptr || freePorts == nullptr)
        return clients;

    if (auto** ports = getPorts (client, nullptr, nullptr, flags))
    {
        for (auto** port = ports; *port != nullptr; ++port)
            clients.addIfNotAlreadyThere (String::fromUTF8 (*port).upToFirstOccurrenceOf (":", false, false));

        freePorts (ports);
    }

    return clients;
}

bool listsDevice (const StringArray& clients, const String& name)
{
    return name.isEmpty() || clients.contains (name);
}
} // namespace

//==============================================================================
JackServerWatch::Phase JackServerWatch::next (Phase phase, Event event) noexcept
{
    if (event == Event::deviceWorking)
        return Phase::watching;

    switch (phase)
    {
        case Phase::watching: return event == Event::deviceLost ? Phase::lost : phase;
        case Phase::lost:     return event == Event::tick ? Phase::probing : phase;
        case Phase::probing:  return event == Event::serverAnswered ? Phase::back
                                   : event == Event::serverSilent ? Phase::lost : phase;
        case Phase::back:     return event == Event::reopened ? Phase::watching
                                   : event == Event::reopenFailed ? Phase::lost : phase;
    }

    return phase;
}

JackServerWatch::Event JackServerWatch::judgeProbe (const ProbeResult& probe, const AudioDeviceManager::AudioDeviceSetup& lost,
                                                    int answeredBefore)
{
    if (! probe.answered)
        return Event::serverSilent;

    const auto listsLostDevices = listsDevice (probe.captureClients, lost.inputDeviceName)
                               && listsDevice (probe.playbackClients, lost.outputDeviceName);

    return listsLostDevices || answeredBefore + 1 >= graceProbes ? Event::serverAnswered : Event::serverSilent;
}

JackServerWatch::ProbeResult JackServerWatch::probeJackServer()
{
    static auto* const setErrorFunction = loadJackFunction<decltype (::jack_set_error_function)> ("jack_set_error_function");
    static auto* const setInfoFunction = loadJackFunction<decltype (::jack_set_info_function)> ("jack_set_info_function");
    static auto* const openClient = loadJackFunction<decltype (::jack_client_open)> ("jack_client_open");
    static auto* const closeClient = loadJackFunction<decltype (::jack_client_close)> ("jack_client_close");

    ProbeResult result;

    if (openClient == nullptr || closeClient == nullptr)
        return result;

    // libjack reports a missing server in five lines each time; the handlers are the process's,
    // and the framework sets a quiet one of its own for errors whenever it opens a device.
    if (setErrorFunction != nullptr)
        setErrorFunction (quiet);

    if (setInfoFunction != nullptr)
        setInfoFunction (quiet);

    jack_status_t status {};

    if (auto* client = openClient ("GRAVLOK probe", JackNoStartServer, &status))
    {
        result.answered = true;
        result.captureClients = clientsOfPorts (client, JackPortIsOutput);
        result.playbackClients = clientsOfPorts (client, JackPortIsInput);
        closeClient (client);
    }

    return result;
}

//==============================================================================
JackServerWatch::JackServerWatch (AudioDeviceManager& manager, PropertySet* settingsToUse, int inputs, int outputs)
    : deviceManager (manager), settings (settingsToUse), maxInputs (inputs), maxOutputs (outputs)
{
}

JackServerWatch::~JackServerWatch() = default;

void JackServerWatch::setProbe (std::function<ProbeResult()> newProbe)
{
    probe = std::move (newProbe);
}

void JackServerWatch::deviceStopped()
{
    if (phase == Phase::watching && findLostDevice() != nullptr)
        handle (Event::deviceLost);
}

void JackServerWatch::timerCallback()
{
    if (hasWorkingDevice())
    {
        handle (Event::deviceWorking);
        return;
    }

    dropLostDevice();
    handle (Event::tick);
}

void JackServerWatch::probeAnswered (const ProbeResult& result)
{
    if (phase != Phase::probing)
        return;

    const auto event = judgeProbe (result, lostSetup, answeredProbes);

    if (result.answered)
        ++answeredProbes;

    handle (event);
}

void JackServerWatch::handle (Event event)
{
    const auto newPhase = next (phase, event);

    if (newPhase != phase)
        enter (newPhase);
}

void JackServerWatch::enter (Phase newPhase)
{
    const auto wasGone = isServerGone();
    phase = newPhase;

    switch (phase)
    {
        case Phase::watching:
            stopTimer();
            break;

        case Phase::lost:
            if (! wasGone)
            {
                lostSetup = deviceManager.getAudioDeviceSetup();
                answeredProbes = 0;
                dropLostDevice();
                Logger::writeToLog ("The JACK server went away; waiting for it to come back.");
            }

            startTimer (probeIntervalMs);
            break;

        case Phase::probing:
            // Here, not on a thread of its own: the first client opened after the server went away
            // makes libjack close the lost device's client, which must not race the framework's own
            // calls. It fails at once without a server and takes a few milliseconds with one.
            probeAnswered (probe());
            return;   // the phase it led to has told the listener

        case Phase::back:
            handle (reopen() ? Event::reopened : Event::reopenFailed);
            return;   // the phase it led to has told the listener
    }

    if (wasGone != isServerGone() && onServerGoneChanged)
        onServerGoneChanged();
}

bool JackServerWatch::reopen()
{
    AudioIODeviceType* jack = nullptr;

    for (auto* type : deviceManager.getAvailableDeviceTypes())
        if (type->getTypeName() == jackTypeName)
            jack = type;

    if (jack == nullptr)
        return false;

    jack->scanForDevices();

    if (deviceManager.getCurrentAudioDeviceType() != jackTypeName)
        deviceManager.setCurrentAudioDeviceType (jackTypeName, true);

    // Devices the server no longer lists are left to the device rules' defaults.
    auto setup = lostSetup;

    if (! listsDevice (jack->getDeviceNames (true), setup.inputDeviceName))
        setup.inputDeviceName.clear();

    if (! listsDevice (jack->getDeviceNames (false), setup.outputDeviceName))
        setup.outputDeviceName.clear();

    if (! hasWorkingDevice())
        deviceManager.setAudioDeviceSetup (setup, true);

    configureStandaloneAudioDevice (deviceManager, settings, maxInputs, maxOutputs);
    deviceManager.sendChangeMessage();

    const auto back = hasWorkingDevice();

    if (back)
        Logger::writeToLog ("The JACK server is back; its device is open again.");

    return back;
}

AudioIODevice* JackServerWatch::findLostDevice() const
{
    auto* device = deviceManager.getCurrentAudioDevice();
    return device != nullptr && device->getTypeName() == jackTypeName && device->getCurrentSampleRate() <= 0.0 ? device : nullptr;
}

void JackServerWatch::dropLostDevice()
{
    // Only once closed: until then the server's thread is still inside the device's close().
    if (auto* device = findLostDevice(); device != nullptr && ! device->isOpen())
        deviceManager.closeAudioDevice();
}

bool JackServerWatch::hasWorkingDevice() const
{
    auto* device = deviceManager.getCurrentAudioDevice();
    return device != nullptr && device->isOpen() && device->getCurrentSampleRate() > 0.0;
}
} // namespace juce::gravlok_standalone
