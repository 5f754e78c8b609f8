#include "standalone/audio/devices/DeviceWatch.h"

#include "standalone/audio/alsa/AlsaDevice.h"
#include "standalone/audio/devices/DeviceOpening.h"
#include "standalone/audio/devices/JackDeviceType.h"
#include "standalone/audio/threads/BoundedCall.h"
#include "standalone/audio/jack/JackPorts.h"
#include "standalone/audio/devices/StandaloneDeviceRules.h"

#include <algorithm>

namespace juce::gravlok_standalone
{
namespace
{
constexpr const char* jackTypeName = "JACK";
constexpr int checkIntervalMs = 500;
constexpr int probeIntervalMs = 1000;
constexpr int collectIntervalMs = 100;

/** How long a probe of another driver's device listens, and how much audio it must hear: a
    sound server just started links a new stream only after a while, longer on a loaded machine. */
constexpr int probeListenMs = 3000;
constexpr double probeAudioSeconds = 0.25;

/** Counts what a probed device delivers and plays silence. */
struct ProbeListener : public AudioIODeviceCallback
{
    void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs,
                                           int numSamples, const AudioIODeviceCallbackContext&) override
    {
        for (int i = 0; i < numOutputs; ++i)
            FloatVectorOperations::clear (outputs[i], numSamples);

        samples += numSamples;
    }

    void audioDeviceAboutToStart (AudioIODevice*) override {}
    void audioDeviceStopped() override {}

    std::atomic<int64> samples { 0 };
};

bool listsDevice (const StringArray& clients, const String& name)
{
    return name.isEmpty() || clients.contains (name);
}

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

    return listsLostDevices || answeredBefore + 1 >= graceProbes ? Event::serverAnswered : Event::serverSilent;
}

DeviceWatch::ProbeResult DeviceWatch::describeJackServer (const JackServerRead::Answer& answer)
{
    if (! answer.has_value())
        return {};

    return { true, findJackClients (*answer, true), findJackClients (*answer, false) };
}

std::unique_ptr<AudioIODevice> DeviceWatch::findDevice (AudioIODeviceType& type, const AudioDeviceManager::AudioDeviceSetup& lost,
                                                        bool* opening)
{
    type.scanForDevices();

    // A device the driver no longer offers has no channels; one that is listed but does not
    // answer fails to open in the probe.
    std::unique_ptr<AudioIODevice> device (type.createDevice (lost.outputDeviceName, lost.inputDeviceName));

    if (opening != nullptr)
        *opening = device != nullptr && AlsaDevice::isStillOpening (*device);
    const auto offers = device != nullptr
                     && (lost.outputDeviceName.isEmpty() || offersChannels (device->getOutputChannelNames(), lost.outputChannels))
                     && (lost.inputDeviceName.isEmpty() || offersChannels (device->getInputChannelNames(), lost.inputChannels));

    return offers ? std::move (device) : nullptr;
}

bool DeviceWatch::playsAsSetUp (AudioIODevice& device, const AudioDeviceManager::AudioDeviceSetup& lost,
                                const std::atomic<bool>& cancelled, std::atomic<bool>* opening)
{
    if (device.open (lost.inputChannels, lost.outputChannels, lost.sampleRate, lost.bufferSize).isNotEmpty())
        return false;

    ProbeListener listener;
    device.start (&listener);
    const auto needed = (int64) (probeAudioSeconds * jmax (1.0, device.getCurrentSampleRate()));

    // A device slow to open is listened to once it has: closed before, it would be opened again
    // by the next probe, and never play.
    for (const auto end = Time::getMillisecondCounter() + (uint32) probeOpenMs;
         AlsaDevice::isStillOpening (device) && Time::getMillisecondCounter() < end && ! cancelled.load();)
    {
        if (opening != nullptr)
            *opening = true;

        Thread::sleep (10);
    }

    for (const auto end = Time::getMillisecondCounter() + (uint32) probeListenMs;
         listener.samples.load() < needed && Time::getMillisecondCounter() < end && ! cancelled.load();)
        Thread::sleep (10);

    device.stop();
    device.close();
    return listener.samples.load() >= needed;
}

bool DeviceWatch::holdsJackClient (const JackServerRead::Answer& answer, const String& clientName)
{
    return answer.has_value()
        && std::any_of (answer->begin(), answer->end(), [&clientName] (const JackPort& port) { return port.getClientName() == clientName; });
}

bool DeviceWatch::judgesClockOf (const String& typeName) noexcept
{
    return typeName == "ALSA";
}

int DeviceWatch::lateXRunsOf (AudioIODevice& device)
{
    auto* alsa = dynamic_cast<AlsaDevice*> (&device);
    return alsa != nullptr ? jmax (0, alsa->getLateXRunCount()) : 0;
}

//==============================================================================
DeviceWatch::DeviceWatch (DeviceOwner& ownerToUse, PropertySet* settingsToUse, int inputs, int outputs)
    : owner (ownerToUse), deviceManager (ownerToUse.getManager()), settings (settingsToUse), maxInputs (inputs), maxOutputs (outputs)
{
    stoppedSeen = ProgramRun::stoppedSeconds (DeviceClock::now());
    startTimer (checkIntervalMs);
}

DeviceWatch::~DeviceWatch()
{
    cancelDeviceProbe();
}

void DeviceWatch::setProbe (std::function<ProbeResult()> newProbe)
{
    probe = std::move (newProbe);
}

bool DeviceWatch::isJackServerGone() const noexcept
{
    return isDeviceGone() && lostType == jackTypeName;
}

bool DeviceWatch::isJackServerStopped() const
{
    return isJackServerGone() || (phase == Phase::watching && silent && isJackDevice());
}

bool DeviceWatch::isJackDevice() const
{
    return deviceManager.getCurrentAudioDeviceType() == jackTypeName;
}

void DeviceWatch::deviceStopped (bool byItself)
{
    if (byItself && phase == Phase::watching)
        handle (Event::deviceLost);
}

void DeviceWatch::timerCallback()
{
    const auto stopped = ProgramRun::stoppedSeconds (DeviceClock::now());
    stoppedSinceTick = stopped - std::exchange (stoppedSeen, stopped);

    if (! judgesTick (stoppedSinceTick))
        Logger::writeToLog ("The program did not run for " + String (stoppedSinceTick, 1)
                            + " s (the whole process stopped): the audio device is not judged over that time.");

    if (phase == Phase::watching)
    {
        if (leavesFailedChoiceToPlayer())
            return;

        if (! checkFailures())
        {
            checkClock();
            followJackClient();
        }
    }
    else if (hasDeviceSinceLoss())
    {
        handle (Event::deviceWorking);
    }
    else if (phase == Phase::probing)
    {
        collectDeviceProbe();
    }
    else
    {
        handle (Event::tick);
    }
}

bool DeviceWatch::leavesFailedChoiceToPlayer()
{
    auto* device = deviceManager.getCurrentAudioDevice();

    if (! playerChoiceOpening || device == nullptr || getLateOpenFailure (*device).isEmpty())
        return false;

    // Its failures are the failed open's, never the next device's loss; the page hears of it now.
    failuresSeen = activity.failures.load();
    hearSilence (false);
    deviceManager.sendChangeMessage();
    return true;
}

bool DeviceWatch::checkFailures()
{
    const auto failures = activity.failures.load();

    if (std::exchange (failuresSeen, failures) == failures || ! activity.isPlaying())
        return false;

    auto* device = deviceManager.getCurrentAudioDevice();
    Logger::writeToLog ("The audio device failed: " + (device != nullptr ? device->getLastError() : String()));
    handle (Event::deviceLost);
    return true;
}

void DeviceWatch::checkClock()
{
    auto* device = deviceManager.getCurrentAudioDevice();

    // A device still opening has not been asked for audio yet: its clock starts once it has opened.
    const auto opening = device != nullptr && isStillOpening (*device);

    if (! activity.isPlaying() || opening)
    {
        clockFromOpen = clockFromOpen || opening;
        hearSilence (false);
        hearSeparateClocks (false);
        return;
    }

    // A sound server's plug-in delivers in bursts of its own after a stall, which reads as two
    // clocks: only a device of its own is said to run on two.
    auto* alsa = dynamic_cast<AlsaDevice*> (device);

    if (alsa != nullptr)
        hearSeparateClocks (alsa->runsOnSeparateClocks() && ! alsa->goesThroughSoundServer());

    // Read before the time, so that no callback seems to come after now.
    const auto starts = activity.starts.load();
    const auto samples = activity.samples.load();
    const auto programLate = activity.programLate.load();
    const auto xruns = alsa != nullptr ? alsa->getXRunCount() : 0;
    const auto lateXRuns = alsa != nullptr ? alsa->getLateXRunCount() : 0;
    const auto now = DeviceClock::now();
    const auto lastHeard = activity.lastHeard (now);

    // The device cannot be told to have stopped over a time in which the program did not run.
    if (starts != startsSeen || std::exchange (clockFromOpen, false) || ! judgesTick (stoppedSinceTick))
    {
        startsSeen = starts;
        clock.restart (now, samples);
        restartedAt = now;
        programLateAtRestart = programLate;
        xrunsAtRestart = xruns;
        lateXRunsAtRestart = lateXRuns;
        hearClock (DeviceClock::Verdict::keepsTime);
    }
    else if (judgesClockOf (deviceManager.getCurrentAudioDeviceType()))
    {
        const auto verdict = clock.update (now, samples, lastHeard, activity.sampleRate.load(), activity.bufferSize.load());

        // A device that ran free from the start never worked in real time (ALSA's null device):
        // no loss, though a take on it keeps only what came in real time.
        if (verdict == DeviceClock::Verdict::stopped || (verdict == DeviceClock::Verdict::runsAhead && clock.hasKeptTime()))
        {
            Logger::writeToLog (verdict == DeviceClock::Verdict::stopped ? "The audio device stopped calling back while it plays."
                                                                         : "The audio device runs faster than real time.");
            hearClock (DeviceClock::Verdict::keepsTime);
            hearSilence (false);
            lossVerdict = verdict;
            handle (Event::deviceLost);
            lossVerdict = DeviceClock::Verdict::keepsTime;
            return;
        }

        // Audio lost while the program's own callbacks overran, or in xruns it made, is the
        // program's; with no such evidence, the device's; mixed, nobody's.
        hearClock (verdict, verdict != DeviceClock::Verdict::runsBehind
                                ? LossVerdict::Side::none
                                : DeviceClock::whoLost (clock.getLostSeconds(), programLate - programLateAtRestart,
                                                        xruns - xrunsAtRestart, lateXRuns - lateXRunsAtRestart));
    }

    // A card that delivered and is held a few seconds (its sound server paused) is no device that
    // delivers nothing: its clock says when it stopped.
    const auto delivered = lastHeard > restartedAt && judgesClockOf (deviceManager.getCurrentAudioDeviceType());
    hearSilence (now - jmax (lastHeard, restartedAt) >= (delivered ? DeviceClock::stoppedSeconds : silentSeconds));

    if (activity.takeRanAhead.load() && onTakeRanAhead)
        onTakeRanAhead();
}

void DeviceWatch::hearClock (DeviceClock::Verdict verdict, LossVerdict::Side side)
{
    const auto sideBefore = std::exchange (behindSide, side);

    if (std::exchange (clockVerdict, verdict) == verdict && sideBefore == side)
        return;

    if (verdict == DeviceClock::Verdict::runsBehind)
        Logger::writeToLog (side == LossVerdict::Side::programLate ? "The program cannot keep up and loses audio; the audio device keeps time."
                            : side == LossVerdict::Side::device    ? "The audio device runs slower than real time and loses audio."
                                                                   : "Audio is lost, and nothing shows whether the program or the audio device was late.");
    else if (verdict == DeviceClock::Verdict::runsAhead)
        Logger::writeToLog ("The audio device runs faster than real time.");

    if (onClockChanged)
        onClockChanged();
}

void DeviceWatch::hearSeparateClocks (bool separate)
{
    if (std::exchange (separateClocks, separate) == separate)
        return;

    if (separate)
        Logger::writeToLog ("The audio device's input and output run on separate clocks.");

    if (onClockChanged)
        onClockChanged();
}

void DeviceWatch::hearSilence (bool isSilentNow)
{
    if (std::exchange (silent, isSilentNow) == isSilentNow)
        return;

    if (isSilentNow)
        Logger::writeToLog (isJackDevice() ? "The JACK server stopped calling the program back." : "The audio device delivers no audio.");

    if (onClockChanged)
        onClockChanged();
}

void DeviceWatch::probeAnswered (const ProbeResult& result)
{
    if (phase != Phase::probing)
        return;

    const auto event = lostType == jackTypeName ? judgeProbe (result, lostSetup, answeredProbes)
                                                : result.answered ? Event::serverAnswered : Event::serverSilent;

    if (result.answered)
        ++answeredProbes;

    handle (event);
}

void DeviceWatch::askJackServer()
{
    // The answer comes as a message, however late; one to an earlier loss answers this one too.
    JackServerRead::getDefault().ask ([watch = WeakReference<DeviceWatch> (this)] (const JackServerRead::Answer& answer)
    {
        if (watch != nullptr)
            watch->probeAnswered (describeJackServer (answer));
    });
}

void DeviceWatch::followJackClient()
{
    auto* device = deviceManager.getCurrentAudioDevice();

    if (device != nullptr && isJackDevice() && activity.isPlaying())
    {
        if (const auto name = JackDeviceType::getClientName (*device); name.isNotEmpty())
            playingJack = { name, deviceManager.getAudioDeviceSetup() };

        // A paused or hung server answers no question. One that answers without the program's
        // client, or no server at all, lost the client: PipeWire's libjack tells its clients
        // nothing when its server goes away, and they are never called back again.
        if (silent)
            askForJackClient();
    }
    else if (device == nullptr && playingJack.client.isNotEmpty() && ! listsJackDevices (playingJack.setup))
    {
        // The device manager closes a device its driver no longer lists, as on a server's answer
        // without the clients it played (the server gone or restarted), before the watch hears
        // the device fall silent. One closed while they are listed was closed on purpose.
        loseJackClient();
    }
    else
    {
        playingJack = {};
    }
}

bool DeviceWatch::listsJackDevices (const AudioDeviceManager::AudioDeviceSetup& setup) const
{
    auto* type = findType (deviceManager, jackTypeName);
    return type != nullptr && listsDevice (type->getDeviceNames (true), setup.inputDeviceName)
        && listsDevice (type->getDeviceNames (false), setup.outputDeviceName);
}

void DeviceWatch::askForJackClient()
{
    if (std::exchange (jackClientAsked, true))
        return;

    JackServerRead::getDefault().ask ([watch = WeakReference<DeviceWatch> (this)] (const JackServerRead::Answer& answer)
    {
        if (watch != nullptr)
            watch->jackClientChecked (answer);
    });
}

void DeviceWatch::jackClientChecked (const JackServerRead::Answer& answer)
{
    jackClientAsked = false;

    if (phase == Phase::watching && silent && isJackDevice() && playingJack.client.isNotEmpty()
        && ! holdsJackClient (answer, playingJack.client))
        loseJackClient();
}

void DeviceWatch::loseJackClient()
{
    const auto playing = std::exchange (playingJack, {});
    Logger::writeToLog ("The JACK server no longer knows the program's client " + playing.client.quoted() + ".");
    handle (Event::deviceLost);

    // The device manager may have closed the device already, and forgotten what it played.
    if (phase == Phase::lost)
    {
        lostSetup = playing.setup;
        lostType = jackTypeName;
    }
}

void DeviceWatch::startDeviceProbe()
{
    auto* type = findType (deviceManager, lostType);
    std::shared_ptr<AudioIODevice> device = type != nullptr ? findDevice (*type, lostSetup) : nullptr;

    if (device == nullptr)
    {
        probeAnswered ({});
        return;
    }

    deviceProbe = std::make_shared<DeviceProbe>();
    BoundedCall::inBackground ([probe = deviceProbe, device, setup = lostSetup]() mutable
    {
        probe->result = { playsAsSetUp (*device, setup, probe->cancelled), {}, {} };
        device.reset();
        probe->done = true;
    });
}

void DeviceWatch::collectDeviceProbe()
{
    if (lostType == jackTypeName && ! probe)
        return;   // the server's answer comes as a message

    if (deviceProbe == nullptr)
        startDeviceProbe();
    else if (deviceProbe->done.load())
        probeAnswered (std::exchange (deviceProbe, nullptr)->result);
}

void DeviceWatch::cancelDeviceProbe()
{
    if (auto probe = std::exchange (deviceProbe, nullptr))
        probe->cancelled = true;
}

void DeviceWatch::handle (Event event)
{
    const auto newPhase = next (phase, event);

    if (newPhase != phase)
        enter (newPhase);
}

void DeviceWatch::enter (Phase newPhase)
{
    const auto wasGone = isDeviceGone();
    phase = newPhase;

    switch (phase)
    {
        case Phase::watching:
            cancelDeviceProbe();
            startTimer (checkIntervalMs);
            break;

        case Phase::lost:
            if (! wasGone)
            {
                hearSilence (false);
                lostSetup = deviceManager.getAudioDeviceSetup();
                lostType = deviceManager.getCurrentAudioDeviceType();
                answeredProbes = 0;
                choseSinceLoss = false;
                startsAtLoss = activity.starts.load();
                Logger::writeToLog ("The audio device (" + lostType + ") went away; waiting for it to come back.");

                // The take ends whole before anything is done to the device, then the device is
                // closed at once: it plays nothing any more.
                if (onDeviceLost)
                    onDeviceLost();

                owner.closeDevice (propose (DeviceChange::close));
            }

            startTimer (probeIntervalMs);
            break;

        case Phase::probing:
            if (probe)
            {
                probeAnswered (probe());
                return;   // the phase it led to has told the listener
            }

            if (lostType == jackTypeName)
            {
                askJackServer();
                break;
            }

            startDeviceProbe();

            if (phase != Phase::probing)
                return;   // it answered at once; the phase it led to has told the listener

            startTimer (collectIntervalMs);
            break;

        case Phase::back:
            // The player's choice since the loss wins over the lost device that answers now.
            handle (hasDeviceSinceLoss() ? Event::deviceWorking : reopen() ? Event::reopened : Event::reopenFailed);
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

    owner.switchDriver (propose (DeviceChange::switchDriver), lostType);

    // Devices the driver no longer lists are left to the device rules' defaults.
    auto setup = lostSetup;

    if (! listsDevice (type->getDeviceNames (true), setup.inputDeviceName))
        setup.inputDeviceName.clear();

    if (! listsDevice (type->getDeviceNames (false), setup.outputDeviceName))
        setup.outputDeviceName.clear();

    owner.openSetup (propose (DeviceChange::reopenLost), setup);
    configureStandaloneAudioDevice (owner, settings, maxInputs, maxOutputs);
    deviceManager.sendChangeMessage();

    const auto back = playsSinceLoss();

    if (back)
        Logger::writeToLog ("The audio device (" + lostType + ") is back and open again.");

    return back;
}

bool DeviceWatch::playsSinceLoss() const noexcept
{
    return activity.isPlaying() && activity.starts.load() != startsAtLoss && deviceManager.getCurrentAudioDevice() != nullptr;
}

bool DeviceWatch::hasDeviceSinceLoss() const
{
    return ! owner.decide (propose (DeviceChange::reopenLost)).applies;
}

DeviceProposal DeviceWatch::propose (DeviceChange change) const noexcept
{
    DeviceProposal proposal { DeviceProposer::watch, change };

    // The loss closed the lost device: one the manager has now was opened since.
    proposal.playerChoseSinceLoss = choseSinceLoss && deviceManager.getCurrentAudioDevice() != nullptr;
    proposal.playsNow = playsSinceLoss();
    return proposal;
}
} // namespace juce::gravlok_standalone
