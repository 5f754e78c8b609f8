/*
 * Notices when the playing audio device is lost, closes it, and probes for it until it can be
 * opened again. A timer drives a state machine: next picks the phase that follows an event, handle
 * applies it, and enter does the new phase's work. That work may raise the next event at once, so
 * a single tick can lead from lost through probing and back to watching. A loss is reported
 * through deviceStopped or found by checkClock, and the setup and type saved then steer the probes
 * and the reopening.
 */
#include "standalone/audio/DeviceWatch.h"

#include "standalone/audio/JackPorts.h"
#include "standalone/audio/StandaloneDeviceRules.h"

namespace juce::gravlok_standalone
{
namespace
{
constexpr const char* jackTypeName = "JACK";
constexpr int checkIntervalMs = 500;
constexpr int probeIntervalMs = 1000;

// A JACK client's output ports are what others capture from, its input ports what they play to. A
// client with several ports is listed once.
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
    // An empty name means that this direction was not in use, so nothing is missing there.
    return name.isEmpty() || clients.contains (name);
}

// Channels 0 to 3 in use have highest bit 3 and need four names: 4 > 3 holds, 2 > 3 does not.
bool offersChannels (const StringArray& names, const BigInteger& used)
{
    return names.size() > used.getHighestBit();
}

AudioIODeviceType* findType (AudioDeviceManager& deviceManager, const String& name)
{
    for (auto* type : deviceManager.getAvailableDeviceTypes())
        if (type->getTypeName() == name)
            return type;

    return nullptr;
}
} // namespace

//==============================================================================
DeviceWatch::Phase DeviceWatch::next (Phase phase, Event event) noexcept
{
    if (event == Event::deviceWorking)
        return Phase::watching;

    // An event that does not belong to the phase leaves it unchanged, and handle then does
    // nothing; a second deviceLost during a search therefore starts no second loss.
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

DeviceWatch::Event DeviceWatch::judgeProbe (const ProbeResult& probe, const AudioDeviceManager::AudioDeviceSetup& lost,
                                            int answeredBefore)
{
    if (! probe.answered)
        return Event::serverSilent;

    const auto listsLostDevices = listsDevice (probe.captureClients, lost.inputDeviceName)
                               && listsDevice (probe.playbackClients, lost.outputDeviceName);

    // An answer that lacks the lost devices counts as silence until graceProbes answers have come,
    // this one included. After that the reopening goes ahead with whatever the server has.
    return listsLostDevices || answeredBefore + 1 >= graceProbes ? Event::serverAnswered : Event::serverSilent;
}

DeviceWatch::ProbeResult DeviceWatch::probeJackServer()
{
    const auto ports = readJackServer();

    if (! ports.has_value())
        return {};

    return { true, clientsOf (*ports, true), clientsOf (*ports, false) };
}

DeviceWatch::ProbeResult DeviceWatch::probeDevice (AudioIODeviceType& type, const AudioDeviceManager::AudioDeviceSetup& lost)
{
    // Device names are looked up in the latest scan, so a device plugged in again is found only
    // after a fresh one.
    type.scanForDevices();

    // The ALSA driver reads a device's channels by opening it: a device that is gone has none.
    const std::unique_ptr<AudioIODevice> device (type.createDevice (lost.outputDeviceName, lost.inputDeviceName));
    const auto answered = device != nullptr
                       && (lost.outputDeviceName.isEmpty() || offersChannels (device->getOutputChannelNames(), lost.outputChannels))
                       && (lost.inputDeviceName.isEmpty() || offersChannels (device->getInputChannelNames(), lost.inputChannels));

    return { answered, {}, {} };
}

bool DeviceWatch::judgesClockOf (const String& typeName) noexcept
{
    return typeName == "ALSA";
}

//==============================================================================
DeviceWatch::DeviceWatch (AudioDeviceManager& manager, PropertySet* settingsToUse, int inputs, int outputs)
    : deviceManager (manager), settings (settingsToUse), maxInputs (inputs), maxOutputs (outputs)
{
    startTimer (checkIntervalMs);
}

DeviceWatch::~DeviceWatch() = default;

void DeviceWatch::setProbe (std::function<ProbeResult()> newProbe)
{
    probe = std::move (newProbe);
}

bool DeviceWatch::isJackServerGone() const noexcept
{
    // lostType keeps its value after the device has come back, so it means nothing without the
    // first test.
    return isDeviceGone() && lostType == jackTypeName;
}

void DeviceWatch::deviceStopped (bool byItself)
{
    // Stops that were asked for are no loss, and neither are those during a search, when closing
    // and reopening cause stops of their own.
    if (byItself && phase == Phase::watching)
        handle (Event::deviceLost);
}

void DeviceWatch::timerCallback()
{
    // During a search, a device started by other means than this class ends it before another
    // probe is made.
    if (phase == Phase::watching)
        checkClock();
    else
        handle (playsSinceLoss() ? Event::deviceWorking : Event::tick);
}

void DeviceWatch::checkClock()
{
    if (! activity.isPlaying())
        return;

    // Read before the time, so that no callback seems to come after now.
    const auto starts = activity.starts.load();
    const auto lastCallback = activity.lastCallback.load();
    const auto samples = activity.samples.load();
    const auto now = DeviceClock::now();

    // A new start gets a fresh clock and no verdict on this tick; otherwise samples and silence
    // from before it would count against the new device.
    if (starts != startsSeen)
    {
        startsSeen = starts;
        clock.restart (now, samples);
    }
    else if (judgesClockOf (deviceManager.getCurrentAudioDeviceType()))
    {
        // At 48000 Hz with 512-sample blocks the slack is max(0.25, 8 * 512 / 48000 = 0.085) =
        // 0.25 s. A device with no lag that delivers 48000 samples in 0.5 s leads by 0.5 s and so
        // runs ahead.
        const auto verdict = clock.update (now, samples, lastCallback, activity.sampleRate.load(), activity.bufferSize.load());

        // A device that ran free from the start never worked in real time (ALSA's null device):
        // no loss, though a take on it keeps only what came in real time.
        if (verdict == DeviceClock::Verdict::stopped || (verdict == DeviceClock::Verdict::runsAhead && clock.hasKeptTime()))
        {
            Logger::writeToLog (verdict == DeviceClock::Verdict::stopped ? "The audio device stopped calling back while it plays."
                                                                         : "The audio device runs faster than real time.");
            handle (Event::deviceLost);
            return;
        }
    }

    // The flag is not cleared here: while it stays set, the handler is called again on each
    // watching tick that finds no loss.
    if (activity.takeRanAhead.load() && onTakeRanAhead)
        onTakeRanAhead();
}

void DeviceWatch::probeAnswered (const ProbeResult& result)
{
    if (phase != Phase::probing)
        return;

    const auto event = lostType == jackTypeName ? judgeProbe (result, lostSetup, answeredProbes)
                                                : result.answered ? Event::serverAnswered : Event::serverSilent;

    // Counted after judgeProbe, which adds the current answer itself, and before handle, which may
    // already run the whole reopening.
    if (result.answered)
        ++answeredProbes;

    handle (event);
}

DeviceWatch::ProbeResult DeviceWatch::runProbe()
{
    // A probe set through setProbe replaces the built-in ones for every device type.
    if (probe)
        return probe();

    if (lostType == jackTypeName)
        return probeJackServer();

    auto* type = findType (deviceManager, lostType);
    return type != nullptr ? probeDevice (*type, lostSetup) : ProbeResult();
}

void DeviceWatch::handle (Event event)
{
    const auto newPhase = next (phase, event);

    if (newPhase != phase)
        enter (newPhase);
}

void DeviceWatch::enter (Phase newPhase)
{
    // Read before the phase changes, to tell a first loss from a return to lost after a silent
    // probe or a failed reopening. Only the first saves the setup and closes the device.
    const auto wasGone = isDeviceGone();
    // Set before the work below: probeAnswered drops answers outside the probing phase, and a stop
    // reported while the device is being closed must not count as another loss.
    phase = newPhase;

    switch (phase)
    {
        case Phase::watching:
            startTimer (checkIntervalMs);
            break;

        case Phase::lost:
            if (! wasGone)
            {
                // Closed at once: it plays nothing any more, and a take must not go on capturing.
                lostSetup = deviceManager.getAudioDeviceSetup();
                lostType = deviceManager.getCurrentAudioDeviceType();
                answeredProbes = 0;
                // Kept for playsSinceLoss: a different count later shows that a device has started
                // since this loss.
                startsAtLoss = activity.starts.load();
                deviceManager.closeAudioDevice();
                Logger::writeToLog ("The audio device (" + lostType + ") went away; waiting for it to come back.");

                if (onDeviceLost)
                    onDeviceLost();
            }

            startTimer (probeIntervalMs);
            break;

        case Phase::probing:
            // Here, not on a thread of its own: the first JACK client opened after the server went
            // away makes libjack close the lost device's client, which must not race the
            // framework's own calls. It fails at once without a device and takes a few
            // milliseconds with one.
            probeAnswered (runProbe());
            return;   // the phase it led to has told the listener

        case Phase::back:
            handle (reopen() ? Event::reopened : Event::reopenFailed);
            return;   // the phase it led to has told the listener
    }

    if (wasGone != isDeviceGone() && onDeviceGoneChanged)
        onDeviceGoneChanged();
}

bool DeviceWatch::reopen()
{
    auto* type = findType (deviceManager, lostType);

    if (type == nullptr)
        return false;

    type->scanForDevices();

    // Switching the type can itself open and start a device, so playsSinceLoss is asked below
    // before the saved setup is applied; a device already running is not opened again.
    if (deviceManager.getCurrentAudioDeviceType() != lostType)
        deviceManager.setCurrentAudioDeviceType (lostType, true);

    // Devices the driver no longer lists are left to the device rules' defaults.
    auto setup = lostSetup;

    if (! listsDevice (type->getDeviceNames (true), setup.inputDeviceName))
        setup.inputDeviceName.clear();

    if (! listsDevice (type->getDeviceNames (false), setup.outputDeviceName))
        setup.outputDeviceName.clear();

    if (! playsSinceLoss())
        deviceManager.setAudioDeviceSetup (setup, true);

    configureStandaloneAudioDevice (deviceManager, settings, maxInputs, maxOutputs);
    deviceManager.sendChangeMessage();

    // Success means that a device has really started, whatever the calls above returned.
    const auto back = playsSinceLoss();

    if (back)
        Logger::writeToLog ("The audio device (" + lostType + ") is back and open again.");

    return back;
}

bool DeviceWatch::playsSinceLoss() const noexcept
{
    // The start count rules out a device that has merely been playing since before the loss, and
    // the last test one that the manager no longer holds.
    return activity.isPlaying() && activity.starts.load() != startsAtLoss && deviceManager.getCurrentAudioDevice() != nullptr;
}
} // namespace juce::gravlok_standalone
