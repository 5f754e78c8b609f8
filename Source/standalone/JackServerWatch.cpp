/*
 * A small state machine follows a JACK device that has lost its client until a device works again.
 * Events from deviceStopped() and the timer go through handle(), next() picks the phase, and
 * enter() does that phase's work. That work can raise the next event itself, so one tick may run
 * from lost through probing and back to watching in nested calls. lostSetup and answeredProbes are
 * set when the device is first lost and outlive failed attempts.
 */
#include "standalone/JackServerWatch.h"

#include "standalone/JackPorts.h"
#include "standalone/StandaloneDeviceRules.h"

namespace juce::gravlok_standalone
{
namespace
{
constexpr const char* jackTypeName = "JACK";
constexpr int probeIntervalMs = 1000;

StringArray clientsOf (const std::vector<JackPort>& ports, bool outputs)
{
    StringArray clients;

    for (const auto& port : ports)
        if (port.isOutput == outputs)
            clients.addIfNotAlreadyThere (port.getClientName());

    return clients;
}

bool listsDevice (const StringArray& clients, const String& name)
{
    // An empty name means the lost setup used no device in that direction, so a playback-only
    // setup need not wait for a capture client.
    return name.isEmpty() || clients.contains (name);
}
} // namespace

//==============================================================================
JackServerWatch::Phase JackServerWatch::next (Phase phase, Event event) noexcept
{
    // Tested before the phase, so a working device ends the wait from wherever it stands.
    if (event == Event::deviceWorking)
        return Phase::watching;

    switch (phase)
    {
        // An event that a phase does not expect returns the same phase, which handle() takes as
        // nothing to do.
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

    // answeredBefore leaves out the present probe, hence the + 1: with graceProbes at 5, four
    // earlier answers give 4 + 1 >= 5, so the fifth answer is accepted whatever clients it lists.
    return listsLostDevices || answeredBefore + 1 >= graceProbes ? Event::serverAnswered : Event::serverSilent;
}

JackServerWatch::ProbeResult JackServerWatch::probeJackServer()
{
    const auto ports = readJackServer();

    // Only a missing value means silence; a server with an empty port list still counts as
    // answered.
    if (! ports.has_value())
        return {};

    return { true, clientsOf (*ports, true), clientsOf (*ports, false) };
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
    // A stop alone is no loss: the manager must still hold a JACK device that reports no sample
    // rate.
    if (phase == Phase::watching && findLostDevice() != nullptr)
        handle (Event::deviceLost);
}

void JackServerWatch::timerCallback()
{
    // The user may have picked another device meanwhile; the watch then ends without reopening the
    // lost setup.
    if (hasWorkingDevice())
    {
        handle (Event::deviceWorking);
        return;
    }

    // Repeated on each tick, because the device may still have been open when the loss was first
    // seen.
    dropLostDevice();
    handle (Event::tick);
}

void JackServerWatch::probeAnswered (const ProbeResult& result)
{
    if (phase != Phase::probing)
        return;

    // Judged before the count goes up, since judgeProbe() expects the earlier answers only.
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
    // Read before the phase changes. Coming back to lost from a failed probe or reopening finds it
    // true, so the saved setup and the count are kept.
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

            // Restarting the timer puts the next probe a full interval after this failure.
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

    // In a nested run the innermost enter() reports the change: the step from back to watching
    // calls the listener, while those from lost to probing and to back return early.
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

    // The names compared below come from this scan, so it has to follow the server's return.
    jack->scanForDevices();

    if (deviceManager.getCurrentAudioDeviceType() != jackTypeName)
        deviceManager.setCurrentAudioDeviceType (jackTypeName, true);

    // Devices the server no longer lists are left to the device rules' defaults.
    auto setup = lostSetup;

    if (! listsDevice (jack->getDeviceNames (true), setup.inputDeviceName))
        setup.inputDeviceName.clear();

    if (! listsDevice (jack->getDeviceNames (false), setup.outputDeviceName))
        setup.outputDeviceName.clear();

    // Switching the type above can already have opened a device; the lost setup is then not
    // applied over it.
    if (! hasWorkingDevice())
        deviceManager.setAudioDeviceSetup (setup, true);

    configureStandaloneAudioDevice (deviceManager, settings, maxInputs, maxOutputs);
    deviceManager.sendChangeMessage();

    // Success is judged by the device itself after the rules have run, not by the error text they
    // return.
    const auto back = hasWorkingDevice();

    if (back)
        Logger::writeToLog ("The JACK server is back; its device is open again.");

    return back;
}

AudioIODevice* JackServerWatch::findLostDevice() const
{
    auto* device = deviceManager.getCurrentAudioDevice();
    // The framework's JACK device reports a rate of 0 once it has no client, which tells a lost
    // device from a merely stopped one.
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
