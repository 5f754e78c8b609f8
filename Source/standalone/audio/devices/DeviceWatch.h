#pragma once

#include "standalone/audio/devices/DeviceOwner.h"
#include "standalone/audio/take/DeviceClock.h"
#include "standalone/audio/take/ProgramRun.h"
#include "standalone/audio/jack/JackServerRead.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <functional>
#include <memory>

namespace juce::gravlok_standalone
{
/** Takes the audio device back after it stopped working. It learns that from the device's own
    callbacks, never from the device's state, which the device's thread may be writing: a device
    that stops itself from its own thread (the framework's JACK device when its server shuts
    down), or one that keeps no time while it plays (an ALSA device whose wait fails at once runs
    free; one whose read or write fails ends its thread and calls back no more). It then closes
    the device, asks quietly once a second whether the same device answers again (the JACK server
    with the lost setup's clients, or any after a grace of a few probes; another driver's device
    with its channels), and when it does opens the lost setup again and applies the device rules.
    Message thread, except Activity. */
class DeviceWatch : private Timer
{
public:
    /** Written by the device's callbacks (the audio callback counts samples with no lock and no
        allocation); read by the watch on the message thread. */
    struct Activity
    {
        std::atomic<int64> samples { 0 };

        /** When the latest callback came and when it returned (DeviceClock::now), as its own
            thread saw it. */
        std::atomic<double> lastCallback { 0.0 }, lastCallbackEnd { 0.0 };

        /** Seconds the program's own callbacks took beyond their blocks' time, in all. */
        std::atomic<double> programLate { 0.0 };

        std::atomic<int> starts { 0 }, stops { 0 };

        /** Errors the device reported from its thread (one that no longer plays). */
        std::atomic<int> failures { 0 };
        std::atomic<double> sampleRate { 0.0 };
        std::atomic<int> bufferSize { 0 };

        /** A take saw audio come faster than real time and captures no more. */
        std::atomic<bool> takeRanAhead { false };

        bool isPlaying() const noexcept { return starts.load() != stops.load(); }

        /** When the device was last heard: as the latest callback returned, or now while a
            callback runs (the device waits on the program then, not the program on it). */
        double lastHeard (double nowSeconds) const noexcept
        {
            const auto started = lastCallback.load();
            const auto ended = lastCallbackEnd.load();
            return ended < started ? nowSeconds : ended;
        }
    };

    /** watching: nothing lost; lost: waiting for the next probe; probing: a probe is running;
        back: the device answered and is being opened again. */
    enum class Phase { watching, lost, probing, back };

    enum class Event
    {
        deviceLost,       // the device stopped itself or keeps no time
        tick,             // the once-a-second timer
        serverSilent,     // the probe found no device, or not yet the clients to open
        serverAnswered,   // the probe found the device (under JACK: the server and the clients to open)
        reopened,         // the device is open again
        reopenFailed,
        deviceWorking     // some device plays (the user chose one)
    };

    /** The phase after an event. */
    static Phase next (Phase phase, Event event) noexcept;

    /** What a probe saw: whether the device (or the JACK server) answered, and under JACK the
        clients with ports to read from (capture) and to play into (playback). */
    struct ProbeResult
    {
        bool answered = false;
        StringArray captureClients, playbackClients;
    };

    /** Probes that answer without the lost setup's clients before the watcher opens the
        type's default devices instead (a server may list its clients a moment after it answers). */
    static constexpr int graceProbes = 5;

    /** serverAnswered when the JACK server answered with every client the lost setup names, or with
        any after the grace; else serverSilent. answeredBefore counts earlier probes that answered. */
    static Event judgeProbe (const ProbeResult& probe, const AudioDeviceManager::AudioDeviceSetup& lost,
                             int answeredBefore);

    /** What a JACK server's answer tells a probe. */
    static ProbeResult describeJackServer (const JackServerRead::Answer& answer);

    /** Asks the driver for a device of the lost setup's names with the channels it used: the
        device, or none. opening, when given, tells whether the device is listed but its
        properties are still being read (AlsaDevice::isStillOpening). Message thread. */
    static std::unique_ptr<AudioIODevice> findDevice (AudioIODeviceType& type, const AudioDeviceManager::AudioDeviceSetup& lost,
                                                      bool* opening = nullptr);

    /** Whether the device, opened as the lost setup was, delivers a quarter of a second of audio
        within three seconds of wall-clock time once it has opened (a paused sound server opens,
        but delivers nothing; one slow to open is waited for, up to probeOpenMs, with opening set
        from then on), unless cancelled first. Any thread; the device is closed again. */
    static bool playsAsSetUp (AudioIODevice& device, const AudioDeviceManager::AudioDeviceSetup& lost,
                              const std::atomic<bool>& cancelled, std::atomic<bool>* opening = nullptr);

    /** How long a probe waits for a device still opening before it gives up on it. */
    static constexpr int probeOpenMs = 30000;

    /** Whether the device's own time is judged, and a take on it keeps only real time: the ALSA
        driver's, whose thread runs free or ends when its device fails. A JACK server tells its
        clients when it goes away, and may run them faster than real time on purpose
        (freewheeling) or pause them. */
    static bool judgesClockOf (const String& typeName) noexcept;

    /** Of the device's xruns, those the program made (AlsaDevice::getLateXRunCount); 0 on
        another driver. */
    static int lateXRunsOf (AudioIODevice& device);

    /** Closes and reopens the device through the owner, as the watch's proposals. */
    DeviceWatch (DeviceOwner& owner, PropertySet* settings, int maxInputs, int maxOutputs);
    ~DeviceWatch() override;

    Activity& getActivity() noexcept { return activity; }

    /** The device stopped: call on the message thread after each stop, saying whether the device
        stopped itself from a thread of its own. */
    void deviceStopped (bool byItself);

    /** The player chose a device or driver (on the settings page). One opened after a loss, still
        opening or playing, is the player's: the watch stops waiting for the lost device and never
        closes it to open that one again. */
    void playerChose() noexcept { choseSinceLoss = isDeviceGone(); }

    /** While the device the player chose on the settings page opens, a failure to open it is the
        page's to answer (what played before opens again), not a loss to wait out. */
    void setPlayerChoiceOpening (bool opening) noexcept { playerChoiceOpening = opening; }

    Phase getPhase() const noexcept    { return phase; }
    bool isDeviceGone() const noexcept { return phase != Phase::watching; }

    /** The device that is gone was a JACK server's. */
    bool isJackServerGone() const noexcept;

    /** The JACK server is gone, or the open JACK device's server stopped calling the program
        back (paused or hung): the server stopped, not a device another would replace. */
    bool isJackServerStopped() const;

    /** Whether a JACK server's answer holds a port of the client of that name; a server that
        did not answer holds none. */
    static bool holdsJackClient (const JackServerRead::Answer& answer, const String& clientName);

    /** Called whenever isDeviceGone changes. */
    std::function<void()> onDeviceGoneChanged;

    /** Called when the device is lost (the take ends there), and when a take saw audio faster than
        real time. */
    std::function<void()> onDeviceLost, onTakeRanAhead;

    /** While onDeviceLost runs: stopped or runsAhead when the device's clock lost it, else
        keepsTime (it failed, or stopped itself). */
    DeviceClock::Verdict getLossVerdict() const noexcept { return lossVerdict; }

    /** How the open device's clock was last heard: runsAhead or runsBehind while it does so
        (one that ran ahead from the start is kept open), else keepsTime. */
    DeviceClock::Verdict getClockVerdict() const noexcept { return clockVerdict; }

    /** While getClockVerdict is runsBehind: who lost the audio, where the evidence names one
        (DeviceClock::whoLost: the program's callbacks late, or its xruns). */
    LossVerdict::Side getBehindSide() const noexcept { return behindSide; }

    /** The open device played for silentSeconds without a callback (hung, suspended, or a
        stream its sound server never links), the program's own callback not running meanwhile;
        one whose clock is judged and that delivered since its start, for DeviceClock::stoppedSeconds. */
    bool isSilent() const noexcept { return silent; }

    /** How long an open device may deliver nothing before it is said to. */
    static constexpr double silentSeconds = 1.5;

    /** The open device's input and output run on separate clocks (an ALSA pair, not through a
        sound server's plug-in, whose distance had to be corrected one way twice in a row). */
    bool runsOnSeparateClocks() const noexcept { return separateClocks; }

    /** Called whenever getClockVerdict, getBehindSide, isSilent or runsOnSeparateClocks changes. */
    std::function<void()> onClockChanged;

    /** Whether a tick may judge the device: not when the program did not run for this long since
        the last one (the whole process stopped), in which no device can be told to have stopped. */
    static bool judgesTick (double stoppedSinceLastTick) noexcept { return stoppedSinceLastTick < unjudgedStopSeconds; }

    static constexpr double unjudgedStopSeconds = 0.25;

    /** Replaces the probe (tests). */
    void setProbe (std::function<ProbeResult()> newProbe);

private:
    void timerCallback() override;
    bool checkFailures();
    bool leavesFailedChoiceToPlayer();
    void checkClock();
    void hearClock (DeviceClock::Verdict verdict, LossVerdict::Side side = LossVerdict::Side::none);
    void hearSilence (bool isSilentNow);
    void hearSeparateClocks (bool separate);
    void startDeviceProbe();
    void collectDeviceProbe();
    void handle (Event event);
    void enter (Phase newPhase);
    void probeAnswered (const ProbeResult& result);
    void askJackServer();
    void followJackClient();
    void askForJackClient();
    void jackClientChecked (const JackServerRead::Answer& answer);
    void loseJackClient();
    bool listsJackDevices (const AudioDeviceManager::AudioDeviceSetup& setup) const;
    bool isJackDevice() const;
    bool reopen();
    bool playsSinceLoss() const noexcept;
    bool hasDeviceSinceLoss() const;
    DeviceProposal propose (DeviceChange change) const noexcept;

    DeviceOwner& owner;
    AudioDeviceManager& deviceManager;
    PropertySet* settings;
    const int maxInputs, maxOutputs;
    Activity activity;
    Phase phase = Phase::watching;
    AudioDeviceManager::AudioDeviceSetup lostSetup;
    String lostType;
    int answeredProbes = 0, startsSeen = 0, startsAtLoss = 0, failuresSeen = 0;
    DeviceClock clock;
    double restartedAt = 0.0, programLateAtRestart = 0.0, stoppedSeen = 0.0, stoppedSinceTick = 0.0;
    int xrunsAtRestart = 0, lateXRunsAtRestart = 0;
    LossVerdict::Side behindSide = LossVerdict::Side::none;
    bool silent = false, separateClocks = false, clockFromOpen = false;
    bool choseSinceLoss = false, playerChoiceOpening = false;

    /** A question is out whether the JACK server still holds the program's client. */
    bool jackClientAsked = false;

    /** The JACK device of the program's own driver last seen playing: its client and setup. */
    struct PlayingJack
    {
        String client;
        AudioDeviceManager::AudioDeviceSetup setup;
    } playingJack;
    DeviceClock::Verdict lossVerdict = DeviceClock::Verdict::keepsTime, clockVerdict = DeviceClock::Verdict::keepsTime;
    std::function<ProbeResult()> probe;
    ProgramRun programRun;

    void cancelDeviceProbe();

    /** One loss's probe of another driver's device, run on a thread of its own (opening it and
        listening takes a while, and a stalled sound server must not hold the message thread),
        which keeps it: a probe cancelled or outlived lets go of its device as soon as it can and
        answers no later loss. */
    struct DeviceProbe
    {
        std::atomic<bool> done { false }, cancelled { false };
        ProbeResult result;
    };

    std::shared_ptr<DeviceProbe> deviceProbe;

    JUCE_DECLARE_WEAK_REFERENCEABLE (DeviceWatch)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeviceWatch)
};
} // namespace juce::gravlok_standalone
