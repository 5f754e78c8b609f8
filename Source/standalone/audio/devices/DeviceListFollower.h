#pragma once

#include "standalone/audio/devices/DeviceWatch.h"
#include "standalone/audio/devices/StandaloneDeviceRules.h"

#include <atomic>
#include <functional>
#include <memory>

namespace juce::gravlok_standalone
{
/** Follows the system's devices while the player's choice does not play (the latest one, until it
    has played, else the one the settings name for the rules' driver, never one of another driver),
    and keeps the settings: a choice is written there once it plays. Every few
    seconds it asks the driver for it; when the driver has it, a probe on a thread of its own opens
    it and listens, and once it delivers audio the program switches to it from whatever plays in
    its place, or from nothing; one its driver may still list, or still opening, is waited for
    with nothing in its place (ChosenDeviceStep::wait). Without a saved device, while nothing
    plays, it lists the driver's devices and applies the device rules whenever that list changes.
    A device lost while it played is the device watch's, not this. Message thread. */
class DeviceListFollower : private Timer,
                           private AudioIODeviceType::Listener
{
public:
    /** Opens and switches devices through the owner, as the follower's proposals. */
    DeviceListFollower (DeviceOwner& owner, PropertySet* settings, DeviceWatch& watch,
                        int maxInputs, int maxOutputs);
    ~DeviceListFollower() override;

    /** How often the driver is asked while the chosen device does not play. */
    static constexpr int checkIntervalMs = 3000;

    /** "X is not connected: ..." while the chosen device is missing, "X is opening..." while it
        opens; empty otherwise. */
    const String& getMissingDeviceStatus() const noexcept { return status; }

    /** Called when the status changes. */
    std::function<void()> onStatusChanged;

    /** While this says so (a take runs on what plays) the switch waits. */
    std::function<bool()> holdsSwitch;

    /** Looks at once (and on the timer from then on). */
    void check();

    /** Listens to the drivers from now on: a driver answers without being waited for, and what
        it tells before the first look counts. */
    void startListening();

    /** The player chose what the device manager has now (a driver, devices, a rate or a buffer in
        SETTINGS, or RESET AUDIO), or the given saved state: the follower works for it from now on,
        and the settings hold it once it plays; until then they hold the device last chosen that
        played. */
    void choose (const XmlElement* choice = nullptr);

    /** Writes the player's latest choice into the settings once it has delivered audio (checked
        every tenth of a second meanwhile, and by the quit). */
    void saveChoiceOncePlayed();

    /** The player's latest choice has not played yet. */
    bool hasUnplayedChoice() const noexcept { return pendingChoice != nullptr; }

    /** The player's latest choice while it has not played; empty otherwise. */
    ChosenDevice getUnplayedChoice() const { return readChosenDevice (pendingChoice.get()); }

    /** Replaces the probe that opens a found device and listens to it (tests). */
    void setProbe (std::function<bool (AudioIODevice&, const AudioDeviceManager::AudioDeviceSetup&, const std::atomic<bool>&)> newProbe);

private:
    void timerCallback() override;

    AudioIODeviceType* findType (const String& name) const;
    std::unique_ptr<XmlElement> readChoice() const;
    void followList();
    void startProbe (const ChosenDevice& chosen, const AudioDeviceManager::AudioDeviceSetup& setup);
    void collectProbe();
    void jackServerAnswered (const DeviceWatch::ProbeResult& result, const ChosenDevice& chosen,
                             const AudioDeviceManager::AudioDeviceSetup& setup);
    void cancelProbe();
    void switchTo (const ChosenDevice& chosen, const AudioDeviceManager::AudioDeviceSetup& setup);
    void showStatus (const ChosenDevice& chosen);
    bool isChosenOpening (const ChosenDevice& chosen);
    void setStatus (const String& newStatus);

    /** The follower's proposal of a change, with what the watch, a take and the chosen device's
        opening tell now. */
    DeviceProposal propose (DeviceChange change) const;

    /** Whether a switch to the chosen device would be made now. */
    bool maySwitch() const;

    DeviceOwner& owner;
    AudioDeviceManager& deviceManager;
    PropertySet* settings;
    DeviceWatch& watch;
    const int maxInputs, maxOutputs;
    String status;
    StringArray seenList;

    /** The drivers whose lists are followed, and whether one told of a change since (a device
        that answered late offers its channels under the same name). */
    Array<AudioIODeviceType*> followedTypes;
    bool listTold = false;
    void audioDeviceListChanged() override;

    /** Whether the chosen device is waited for, nothing playing in its place: its driver may still
        list it, or it is still opening (ChosenDeviceStep::wait). */
    bool awaitsChosen (const ChosenDevice& chosen, const AudioDeviceManager::AudioDeviceSetup& setup) const;

    /** Whether a driver told of a change since the last call. */
    bool wasListTold();

    /** One probe of the chosen device, run on a thread of its own, which keeps it: a probe
        cancelled or outlived lets go of its device as soon as it can. */
    struct Probe
    {
        std::atomic<bool> done { false }, cancelled { false }, plays { false }, opening { false };
        ChosenDevice device;
        AudioDeviceManager::AudioDeviceSetup setup;
    };

    std::shared_ptr<Probe> probe;

    /** The player's latest choice while it has not played, and the samples delivered before it. */
    std::unique_ptr<XmlElement> pendingChoice;
    int64 samplesAtChoice = 0;

    /** Looks every tenth of a second whether the pending choice plays. */
    struct ChoiceWatch : public Timer
    {
        explicit ChoiceWatch (DeviceListFollower& f) : follower (f) {}
        void timerCallback() override { follower.saveChoiceOncePlayed(); }
        DeviceListFollower& follower;
    } choiceWatch { *this };

    /** With nothing chosen on its driver, the device open at the last check and the samples
        delivered by then: one still open and delivering since is kept as the choice. Whether one
        plays that is not kept yet. */
    bool keepHeardDevice();
    ChosenDevice heardDevice;
    int64 heardSamples = 0;

    /** The chosen device was last seen opening (its properties still being read, or a probe's
        open still going): said so until it is seen failing, or open. */
    bool chosenOpening = false;
    /** The chosen device was said to be missing since it last played: its return is told. */
    bool chosenMissing = false;
    bool askingJackServer = false;
    std::function<bool (AudioIODevice&, const AudioDeviceManager::AudioDeviceSetup&, const std::atomic<bool>&)> listen;

    JUCE_DECLARE_WEAK_REFERENCEABLE (DeviceListFollower)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeviceListFollower)
};
} // namespace juce::gravlok_standalone
