#pragma once

#include "standalone/audio/devices/DeviceListFollower.h"
#include "standalone/audio/devices/DeviceWatch.h"
#include "standalone/audio/take/InputLevel.h"
#include "standalone/audio/take/TakeClock.h"
#include "standalone/audio/take/TakeRecorder.h"
#include "standalone/audio/threads/ThreadRunDelay.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace juce::gravlok_standalone
{
/** The standalone program's audio host: owns the processor, the device manager (changed only
    through its DeviceOwner) and the processor player, mutes the guitar input on request, keeps
    the device and processor state in the settings, and records takes of the dry input and the
    processed output. Needs no window. Message thread, except the device callbacks.
*/
class OrvStandalonePluginHolder : public AudioIODeviceCallback,
                                  public Value::Listener
{
public:
    struct PluginInOuts { short numIns, numOuts; };

    /** settingsToUse may be null. deviceTypes, when given, replace the platform's device types
        (tests drive the holder with devices of their own). */
    OrvStandalonePluginHolder (PropertySet* settingsToUse, bool takeOwnershipOfSettings,
                               const String& preferredDefaultDeviceName = {},
                               const AudioDeviceManager::AudioDeviceSetup* preferredSetupOptions = nullptr,
                               const Array<PluginInOuts>& channels = Array<PluginInOuts> (PluginInOuts { 1, 2 }),
                               std::vector<std::unique_ptr<AudioIODeviceType>> deviceTypes = {});
    ~OrvStandalonePluginHolder() override;

    //==============================================================================
    void savePluginState();
    void reloadPluginState();
    void saveAudioDeviceState();

    /** The mute as the audio thread reads it, into the settings: any thread (a quit's last
        resort, where the device manager may not be read). */
    void saveInputMute();

    void startPlaying();
    void stopPlaying();

    //==============================================================================
    /** Starts a take in the folder; an empty text on success or while a take runs, else the reason. */
    String startRecording (const File& folder);

    /** Ends the take: capture stops at once, and its files close on the recorder's closer, whose
        answer tells its end. A non-empty message is reported instead of the saved notice, and so
        is lost audio. Message thread, or the thread that stops the device. */
    void stopRecording (bool restoreLimiter, const String& message);

    /** A quit's end of the take (the limiter left for the settings as the player set it): waits at
        most timeoutMs for its files and those of any take still closing. What a take's end tells
        goes to the log from now on, where no box shows it. Whether every take is closed. Any thread. */
    bool finishTakeForQuit (int timeoutMs);

    bool isRecording() const noexcept { return recorder.isRecording(); }

    TakeRecorder& getRecorder() noexcept { return recorder; }

    /** The level of the chosen input, before the mute. */
    const InputLevel& getInputLevel() const noexcept { return inputLevel; }

    /** The one changer of the device manager's device: everyone proposes through it. */
    DeviceOwner& getDeviceOwner() noexcept { return deviceOwner; }

    /** Takes the device back when it stopped working (or its JACK server went away) and returns. */
    DeviceWatch& getDeviceWatch() noexcept { return deviceWatch; }

    /** Switches to the saved device once it is there, and says what plays in its place meanwhile. */
    DeviceListFollower& getDeviceListFollower() noexcept { return deviceListFollower; }

    //==============================================================================
    /** Called on the message thread once a take's files are closed: with what its end tells and
        the take's number when its files hold it whole (else 0), or cleanly with its number. */
    std::function<void (const String& message, int savedTake)> onRecordingError;
    std::function<void (int)> onRecordingSaved;

    /** Called on the message thread while a take runs, whenever the audio its device lost so far
        changes. */
    std::function<void (const TakeRecorder::DeviceLoss&)> onTakeLossChanged;

    OptionalScopedPointer<PropertySet> settings;
    std::unique_ptr<AudioProcessor> processor;

    /** The platform's device types, with the JACK one that outlives a server restart. */
    struct DeviceManager : public AudioDeviceManager,
                           private AudioIODeviceType::Listener
    {
        ~DeviceManager() override;

        void createAudioDeviceTypes (OwnedArray<AudioIODeviceType>& types) override;

        /** From now on the framework hears a driver's list change only while that driver still
            lists the open device (it takes a JACK device's new channels from it): told one that
            is gone, it would close it and open another driver's device by itself. A device gone
            is the device watch's. */
        void keepListChangesFromFallingBack();

        /** Where the settings page tells the player's choices (the holder's follower). */
        DeviceListFollower* follower = nullptr;

    private:
        void audioDeviceListChanged() override;

        AudioIODeviceType::Listener* frameworkListener = nullptr;
        Array<AudioIODeviceType*> heardTypes;
    };

    /** The follower of the holder whose device manager this is; null for another manager. */
    static DeviceListFollower* findFollower (AudioDeviceManager& deviceManager);

    DeviceManager deviceManager;
    AudioProcessorPlayer player;
    Array<PluginInOuts> channelConfiguration;

    /** Processor has inputs and outputs: the settings page offers its MUTED/LIVE switch. */
    bool potentialFeedbackLoop = true;

    /** The input mute switch (true: the processor hears silence) and the message-thread
        mirror of a running take. */
    Value shouldMuteInput, recordingState;

    static constexpr const char* recordingDeviceLostMessage
        = "Recording stopped because the active audio device became unavailable.";
    static constexpr const char* recordingRanAheadMessage
        = "Recording stopped because the audio device delivered audio faster than real time.";
    static constexpr const char* recordingDeviceStoppedMessage
        = "Recording stopped because the audio device stopped delivering audio.";

    //==============================================================================
    /** Device callbacks: the dry take, the mute, the player, the processed take. */
    void audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                           float* const* outputChannelData, int numOutputChannels,
                                           int numSamples, const AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart (AudioIODevice* device) override;
    void audioDeviceStopped() override;
    void audioDeviceError (const String& message) override;
    void valueChanged (Value& value) override;

private:
    void init (bool enableAudioInput, const String& preferredDefaultDeviceName);
    void handleCreatePlugin();
    void reloadAudioDeviceState (bool enableAudioInput, const String& preferredDefaultDeviceName,
                                 const AudioDeviceManager::AudioDeviceSetup* preferredSetupOptions);

    /** Hands the player one device block, with the chosen input or silence, in pieces no longer
        than the prepared size, into buffers of our own; each finished piece is then copied to
        the device's outputs (and the take), so they never hold anything but processed sound or
        silence. */
    void playInPieces (const float* input, float* const* outputs, int numOutputs,
                       int numSamples, const AudioIODeviceCallbackContext& context, bool capture) noexcept;

    /** Whether this block goes into the take: one is running, its device did not stop, and a
        device whose clock the watch judges keeps real time (else the take captures no more).
        Judges the device's clock since it started, take or not. Audio thread. */
    bool capturesBlock (int numSamples, double now) noexcept;

    /** Reads what the take lacks since it started (the device's gaps, its xruns) into the
        recorder, and tells onTakeLossChanged: while it runs what stayed missing, at the end all
        it lacks. Message thread. */
    void updateTakeLoss (bool atEnd);

    /** The device came back as the player was prepared for it: same device, rate, block size
        and chosen input, and no output to play that it did not have then. */
    bool startsAsPrepared (AudioIODevice& device, const BigInteger& playedOutputs) const;

    /** The player stops (the processor is released) once the device stayed stopped. */
    void releasePlayer();

    /** The input channel chosen in the settings for this device, or -1 when it has none. */
    int findChosenInputChannel (AudioIODevice& device);

    /** The device a take stopped on is back, at the take's rate. */
    bool resumesTake (AudioIODevice& device);

    // recorder
    bool isSafeModeOn() const;
    void setSafeMode (bool on);
    void restoreSafeMode();
    void abandonStart();
    void postRecordingState (bool value);

    /** The closer's answer for a take, on the message thread. */
    void tellTakeEnd (const String& message, const TakeRecorder::Finished& finished);

    //==============================================================================
    std::atomic<bool> muteInput { true };
    InputLevel inputLevel;
    DeviceOwner deviceOwner { deviceManager };
    DeviceWatch deviceWatch;
    DeviceWatch::Activity& activity;
    DeviceListFollower deviceListFollower;
    AudioBuffer<float> silentInputBuffer;
    int pieceLength = 0;

    // The player's outputs, one channel for each output played at the prepare, and for each
    // output the device delivers now, the channel it plays (-1: silence). Set while the device
    // starts, when no callback runs.
    AudioBuffer<float> processed;
    std::vector<int> outputSources;

    /** What the player was last prepared for (message thread). */
    struct PreparedDevice
    {
        String name, type;
        double sampleRate = 0.0;
        int bufferSize = 0, chosenInput = -1;
        BigInteger outputs;
    };

    std::optional<PreparedDevice> prepared;

    /** The device as it last played into or from a channel (message thread): what a quit saves. */
    struct PlayedDevice
    {
        String type;
        AudioDeviceManager::AudioDeviceSetup setup;
    };

    std::optional<PlayedDevice> played;

    // Set while the device starts, when no callback runs: the chosen input channel and where
    // its samples lie among the channels the driver delivers (-1: not delivered).
    int chosenInputChannel = -1, chosenInputSlot = -1;
    std::unique_ptr<AudioDeviceManager::AudioDeviceSetup> deviceSetupOptions;

    /** Serialises the start and the end of takes (the user and the device's thread may end one
        at once). Taken after the device's audio callback lock, never before it. */
    CriticalSection recorderLock;
    std::atomic<bool> quitting { false };   // before the recorder, whose closer reads it to the end
    TakeRecorder recorder;
    bool safeModeSetByRecorder = false;

    /** The device a take records from, under recorderLock. */
    struct TakeDevice { String name, type; double sampleRate = 0.0; } takeDevice;

    /** The device stopped during the take: nothing is captured until it is back. */
    std::atomic<bool> takeInterrupted { false };

    /** Ends a running take at its first lost audio, so the player hears of it at once; it reads
        the recorder's counts on the message thread and adds nothing to the audio thread. */
    struct LossWatch : public Timer
    {
        explicit LossWatch (OrvStandalonePluginHolder& h) : holder (h) {}
        void timerCallback() override;
        OrvStandalonePluginHolder& holder;
    } lossWatch { *this };

    /** The device's clock as the audio thread sees it, from the first callback after each start
        (a stall as a take starts is in its past), and (set while the device starts, when no
        callback runs) whether the device's clock is judged. */
    DeviceClock streamClock;
    bool streamClockRunning = false, deviceClockJudged = false;

    /** What the running take lacks of its wall-clock time (audio thread, while it captures), how
        late the program's previous callback was, and ProgramRun::stoppedSeconds and the audio
        thread's run delay at the previous callback (-1: none yet on this thread). The run delay
        is made on the thread that calls back (an open file, no allocation). */
    TakeClock takeClock;
    double programLateBefore = 0.0, stoppedBefore = 0.0, runDelayBefore = -1.0;
    std::optional<ThreadRunDelay> runDelay;
    Thread::ThreadID runDelayThread = nullptr;

    /** The take clock's settled figures, what the device said it left out, and the side its
        evidence names, for the message thread. */
    std::atomic<double> takeSettledSeconds { 0.0 }, takeLeftOutSeconds { 0.0 }, takeStoppedSeconds { 0.0 };
    std::atomic<LossVerdict::Side> takeSide { LossVerdict::Side::none };

    /** The running take's loss as the message thread follows it: whether its device's clock is
        judged, and what it lacks as it ends and who the evidence names then. */
    struct TakeLoss
    {
        bool judged = false;
        double missingAtEnd = 0.0, stoppedAtEnd = 0.0;
        LossVerdict::Side sideAtEnd = LossVerdict::Side::none;
        TakeRecorder::DeviceLoss told;
    } takeLoss;

    JUCE_DECLARE_WEAK_REFERENCEABLE (OrvStandalonePluginHolder)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvStandalonePluginHolder)
};
} // namespace juce::gravlok_standalone
