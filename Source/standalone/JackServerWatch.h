#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>

namespace juce::gravlok_standalone
{
/** Takes the JACK server back after it went away. The framework's JACK device, told by the
    server that it is shutting down, closes itself and stays the device manager's device with no
    client; nothing else notices. Once such a device is seen, the watcher drops it, asks libjack
    quietly once a second whether the server answers, and when it does
    (with the clients the lost setup used, or any after a grace of a few probes), opens the lost
    setup again and applies the device rules. Message thread. */
class JackServerWatch : private Timer
{
public:
    /** watching: nothing lost; lost: waiting for the next probe; probing: a probe is running;
        back: the server answered, the device is being opened again. */
    enum class Phase { watching, lost, probing, back };

    enum class Event
    {
        deviceLost,       // the JACK device lost its client
        tick,             // the once-a-second timer
        serverSilent,     // the probe found no server, or not yet the clients to open
        serverAnswered,   // the probe found the server and the clients to open
        reopened,         // the device is open again
        reopenFailed,
        deviceWorking     // some device with a live client is in use (the user chose one)
    };

    /** The phase after an event. */
    static Phase next (Phase phase, Event event) noexcept;

    /** What a probe saw: whether the server answered, and the clients with ports to read from
        (capture) and to play into (playback). */
    struct ProbeResult
    {
        bool answered = false;
        StringArray captureClients, playbackClients;
    };

    /** Probes that answer without the lost setup's clients before the watcher opens the
        type's default devices instead (a server may list its clients a moment after it answers). */
    static constexpr int graceProbes = 5;

    /** serverAnswered when the server answered with every client the lost setup names, or with
        any after the grace; else serverSilent. answeredBefore counts earlier probes that answered. */
    static Event judgeProbe (const ProbeResult& probe, const AudioDeviceManager::AudioDeviceSetup& lost,
                             int answeredBefore);

    /** Asks the JACK server named by the environment, through libjack with its messages
        silenced; never starts a server. Message thread. */
    static ProbeResult probeJackServer();

    JackServerWatch (AudioDeviceManager& deviceManager, PropertySet* settings, int maxInputs, int maxOutputs);
    ~JackServerWatch() override;

    /** The device stopped: call on the message thread after each stop. */
    void deviceStopped();

    Phase getPhase() const noexcept    { return phase; }
    bool isServerGone() const noexcept { return phase != Phase::watching; }

    /** Called whenever isServerGone changes. */
    std::function<void()> onServerGoneChanged;

    /** Replaces the probe (tests). */
    void setProbe (std::function<ProbeResult()> newProbe);

private:
    void timerCallback() override;
    void handle (Event event);
    void enter (Phase newPhase);
    void probeAnswered (const ProbeResult& result);
    bool reopen();
    void dropLostDevice();
    AudioIODevice* findLostDevice() const;
    bool hasWorkingDevice() const;

    AudioDeviceManager& deviceManager;
    PropertySet* settings;
    const int maxInputs, maxOutputs;
    Phase phase = Phase::watching;
    AudioDeviceManager::AudioDeviceSetup lostSetup;
    int answeredProbes = 0;
    std::function<ProbeResult()> probe { probeJackServer };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JackServerWatch)
};
} // namespace juce::gravlok_standalone
