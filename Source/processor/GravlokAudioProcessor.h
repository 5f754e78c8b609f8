#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include "engine/ChannelEngine.h"
#include "engine/EngineSettings.h"
#include "engine/Oversampling.h"
#include "engine/RackEngine.h"
#include "engine/TunerFifo.h"
#include "engine/TunerReading.h"
#include "engine/Unmud.h"
#include "engine/UserIRBank.h"
#include "processor/Amp7170StageValues.h"
#include "processor/CabEqStage.h"
#include "processor/HostBypass.h"
#include "processor/Limiter.h"
#include "processor/MessageWorkGate.h"

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class TunerEngine;

/** The one object every wrapper creates: parameters and state, both channel engines, the
    racks, the cabinet EQ, UNMUD, limiter, meters and the tuner feed. The constructor does no
    audio work and reads no file: it starts on the built-in default preset, and a 100 ms
    start-up timer writes the shipped preset files.
*/
class GravlokAudioProcessor : public juce::AudioProcessor,
                              public juce::AudioProcessorValueTreeState::Listener,
                              public juce::ChangeBroadcaster,
                              private juce::AudioProcessorParameter::Listener,
                              private juce::AsyncUpdater,
                              private juce::Timer
{
public:
    GravlokAudioProcessor();
    ~GravlokAudioProcessor() override;

    //==============================================================================
    const juce::String getName() const override { return "GRAVLOK"; }

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    /** The input delayed by the reported latency, on every output; see HostBypass. Double
        precision keeps the framework's default: the processor has none. */
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlockBypassed;
    bool isBusesLayoutSupported (const BusesLayout&) const override;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return "Default"; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock&) override;
    void setStateInformation (const void*, int) override;

    /** Raises change flags by parameter family; any thread, never blocks or allocates. */
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    //==============================================================================
    /** Cancels a view's worker and takes over its thread. A job that raises its finished flag as
        its last act is joined when a later job is adopted (so finished threads do not pile up);
        any other is joined at shutdown. Message thread. */
    void adoptBackgroundJob (std::unique_ptr<std::thread> thread, std::shared_ptr<std::atomic<bool>> cancelFlag,
                             std::shared_ptr<std::atomic<bool>> finishedFlag = {});

    /** Cancels and joins every adopted job, in the order of hand-over. Never from such a job. */
    void shutdownBackgroundJobs();

    /** Convolver rebuilds and meter decay; the editor's 16 ms timer drives it. Message thread.
        Waits while a host call runs. */
    void idleTick();

    //==============================================================================
    /** Tuner control from the editor (message thread); waits while a host call runs. */
    void startTuner();
    void stopTuner();
    void setTunerFastMode (bool shouldBeFast);
    bool getTunerFastMode() const noexcept { return tunerFastMode.load (std::memory_order_relaxed); }
    void setTunerReference (float hz);
    float getTunerReference() const;
    bool isTunerRunning() const noexcept { return tunerRunning.load (std::memory_order_relaxed); }
    TunerReading getTunerReading() const;

    /** A copy of the current preset key. */
    juce::String getCurrentPresetPath() const;

    //==============================================================================
    /** Presets (message thread, or the host's state call). The document functions read the
        parameter layout only; see PresetDocument.h. */
    juce::String createPresetDocument (const juce::ValueTree& stateTree) const;
    bool parsePresetDocument (const void* data, size_t sizeInBytes, juce::ValueTree& out) const;

    /** Makes the current state the clean reference of the key ("Factory/Default" when blank). */
    void markPresetClean (const juce::String& presetKey);

    /** The live state differs from the current preset. Any thread. */
    bool isPresetModified() const noexcept;

    /** The user impulse-response list, in list order. */
    juce::StringArray getUserIRPaths() const;
    juce::StringArray getUserIRNames() const;

    /** Publishes a new list; each cabinet keeps its index. This and the two choices below wait
        while a host call runs, so a host state restore applies its list and choices as one. */
    void setUserIRs (AmpCore::UserIRBank::LoadedSet set);

    /** Builds the cabinets the parameters and user choices select now, so the blocks that follow
        play them whether or not the message loop runs. Message thread or the host's state call;
        waits while a host call runs. */
    void buildCabinetSelection();

    /** Cabinet 2, or cabinet 1 for any other value: 1-based user index, 0 for factory. */
    int getUserIRIndexForCab (int cab) const noexcept;
    void clearUserIRForCab (int cab);
    void selectUserIRForCab (int cab, int index);

    /** How much the drive section is oversampled. Kept in the state tree ("oversampling"), saved
        and restored with the host's state, left alone by presets; never a host parameter. The
        player's choice: a new one is reported to the host. Message thread. */
    AmpCore::OversamplingChoice getOversampling() const noexcept;
    void setOversampling (AmpCore::OversamplingChoice choice);

    /** Tells the host that the player changed what it saves, so it marks its project modified
        (the VST3's and the LV2's hosts alike). For changes made in the editor only: the host
        knows of its own restores and parameter changes, and the start-up preset is no change
        of the player's. The end of each edit gesture tells it too. Message thread. */
    void reportPlayerChange();

    /** The stage card changed stageValues: the next block refreshes the engines. */
    void markStageValuesChanged() noexcept;

    /** The cabinet EQ redesigns its filters at the next piece. */
    void markCabEqDirty() noexcept;

    //==============================================================================
private:
    /** A host builds and destroys the processor on its own thread while the plug-in's message
        thread runs: this holds that thread still until the constructor returns, and again from
        the end of the destructor's body until the members are gone, so neither the parameter
        state's flush timer nor ours runs on a half-built or half-destroyed object (the flush
        would write into trees not yet made, or restart its timer as it is destroyed). Nothing
        to hold on the message thread itself. */
    struct MessageThreadHold
    {
        MessageThreadHold() { hold(); }
        void hold();
        std::unique_ptr<juce::MessageManagerLock> lock;
    } messageThreadHold;

public:
    juce::AudioProcessorValueTreeState parameters;

    /** The 7170 stage card's record; written by the card on the message thread. */
    Amp7170StageValues stageValues;

    /** Read by the editor (relaxed: a stale value only delays a repaint). */
    std::atomic<bool> tunerOutputMute { false };
    std::atomic<float> inputMeter { 0.0f }, outputMeter { 0.0f };
    std::atomic<float> unmudIndicator { 0.0f };
    std::atomic<juce::int64> processedSamples { 0 };

    static constexpr int settleBlocks = 16;

private:
    friend struct GravlokAudioProcessorTestAccess;
    friend struct GravlokStateTestAccess;

    /** The processor's own raw-value bindings, looked up once in the constructor. */
    enum class Raw
    {
        inputGain, tabBypassPedals, tabBypassAmp, tabBypassCab, tabBypassSfx, unmudOn, unmudThresh,
        monoStereoMode, cabEqBypass, cabEqHPF, cabEqLPF, eq60, eq125, eq250, eq500, eq1k, eq2k, eq4k, eq8k,
        kleanSagOn, amp7170SagOn, kleanHPF, amp7170HPF, kleanBright, amp7170Bright, ampKleanOutput,
        amp7170Output, cab1Index, cab2Index, cab1Delay, cab2Delay, delayRackSync, delayRackTime,
        delayRackDivision, delayRackFeedback, delayRackModMode, delayRackModDepth, delayRackStereoMode,
        delayRackMix, delayRackLevel, delayRackOn, reverbRackPredelay, reverbRackDecay, reverbRackShimmer,
        reverbRackHpf, reverbRackLpf, reverbRackMix, reverbRackOn, chorusRackRate, chorusRackDepth,
        chorusRackMix, chorusRackPrePost, chorusRackOn,
        count
    };

    static constexpr size_t numRawParams = (size_t) Raw::count;
    static const std::array<const char*, numRawParams> rawParamIds;

    /** Seven families of parameter change, raised by the listener, taken by the block. */
    struct ChangeFlags
    {
        std::atomic<bool> general { false }, tone { false }, presenceDepth { false }, cabRoom { false },
                          cabEq { false }, racks { false }, stageCard { false };
    };

    //==============================================================================
    void timerCallback() override;
    void handleAsyncUpdate() override;

    // Gestures come from the editor's controls alone: a host sets values without them.
    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int, bool gestureIsStarting) override;

    // block chain
    void processPieces (juce::AudioBuffer<float>& buffer, bool bypassed) noexcept;
    void processPiece (juce::AudioBuffer<float>& buffer, int hostBlockLength, bool bypassed) noexcept;
    void processChunk (juce::AudioBuffer<float>& buffer, int hostBlockLength) noexcept;
    void updateHostTempo (int hostBlockLength, bool refreshed, bool racksChanged) noexcept;
    void routeSignal (juce::AudioBuffer<float>& buffer, int numSamples, int ins, int outs,
                      bool unmudOn, bool rackActive) noexcept;
    void runChannelEngine (int index, float* samples, int numSamples) noexcept;
    void runUnmud (int index, float* samples, int numSamples) noexcept;
    void runRack (juce::AudioBuffer<float>& stereo, int numSamples) noexcept;
    void applyOutputGain (juce::dsp::Gain<float>& gain, juce::AudioBuffer<float>& target, int numChannels, int numSamples) noexcept;
    void updateUnmudIndicator (int numSamples, bool unmudOn, bool dual) noexcept;
    void applyTunerMute (juce::AudioBuffer<float>& buffer, int numSamples) noexcept;
    void updateLevelMeter (std::atomic<float>& level, std::atomic<float>& meter,
                           const juce::AudioBuffer<float>& buffer, int numSamples, float gainDb) noexcept;
    static void sanitiseOutput (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept;
    static float levelToMeterPosition (float level) noexcept;

    // settings
    float rawValueOr (Raw id, float fallback) const noexcept;
    bool isRawFlagOn (Raw id) const noexcept;
    CabEqStage::Targets readCabEqTargets() const noexcept;
    bool hasMonoInAndOut() const noexcept;
    void refreshEngineSettings (bool forceEqDesign) noexcept;
    void refreshRackSettings() noexcept;
    void pushRackAndUnmudSettings() noexcept;
    void setUnmudThreshold (float thresholdDb) noexcept;
    void updateOutputGainTargets() noexcept;
    void requestFullRefresh() noexcept;
    bool consumeSettleCount() noexcept;
    void armSettleCounter() noexcept;

    // tuner
    void pushTunerInput (const float* samples, int numSamples) noexcept;
    void rebuildTunerEngine (double sampleRate);
    void stopTunerEngine();
    void destroyTunerEngine();

    // presets, the host state and the modified mark
    void initCleanSnapshot();
    void updateModifiedMask (const juce::String& parameterID) noexcept;
    void recomputeModifiedMask();
    void prepareShippedPresetsOnStartup();
    /** Applies the built-in default preset; false leaves the parameters as they were. */
    bool loadDefaultPreset();
    bool restoreState (const void* data, int sizeInBytes);

    /** Stores the choice, writes the state property and tells the host the new delay; with
        hostCallLock held. */
    void applyOversampling (AmpCore::OversamplingChoice choice);

    /** A replaced state tree gets the property back: presets never carry it. */
    void writeOversamplingProperty();
    /** Makes the blocks that follow a restore play it: before the first block since prepare,
        prepares again as if restored before it; else builds the cabinets for the next block.
        With hostCallLock held. */
    void playRestoredRig();
    void prepareEngines (double newSampleRate, int maximumExpectedSamplesPerBlock);
    bool holdOffFirstBlock() noexcept;
    juce::String currentStateDocumentText();
    juce::String currentUserIRText() const;
    void refreshUserIRModifiedFlag();
    int indexOfSnapshotId (const juce::String& parameterID) const noexcept;
    float currentNormalisedValue (int index) const noexcept;
    void refreshModifiedState() noexcept;
    void markChangePending() noexcept;
    bool adoptCleanSnapshot (const juce::String& documentText);

    //==============================================================================
    std::atomic<bool> startupDone { false };

    juce::CriticalSection presetLock;
    juce::String currentPresetPath { "Factory/Default" };
    juce::String presetDocument;
    bool cleanSnapshotValid = false;           // under presetLock
    juce::String cleanUserIRText;              // under presetLock

    // The clean snapshot: written while a preset is applied, read by any thread that sets a
    // parameter (the tables are fixed after construction).
    static constexpr int maxSnapshotEntries = 128;
    int snapshotCount = 0;
    std::array<juce::String, maxSnapshotEntries> snapshotIds;
    std::array<int, maxSnapshotEntries> snapshotIdHashes {};
    std::array<juce::RangedAudioParameter*, maxSnapshotEntries> snapshotParameters {};
    std::array<std::atomic<float>, maxSnapshotEntries> cleanValues {};
    std::array<std::atomic<juce::uint64>, 2> modifiedMask {};
    std::atomic<bool> userIRModified { false }, presetModified { false };

    std::atomic<bool> suppressModifiedTracking { false };
    std::atomic<bool> changePending { false };

    // Whether a block has run since prepare. A restore before the first block prepares again
    // while it holds blocks off; a block that finds it doing so stays silent and never waits.
    enum BlockGate : int { noBlockYet, blocksRunning, preparingAgain };
    std::atomic<int> blockGate { noBlockYet };

    std::atomic<float> unmudIndicatorLevel { 0.0f };
    std::atomic<AmpCore::OversamplingChoice> oversampling { AmpCore::defaultOversampling };

    // A host calls prepare, release and the state on its own thread while the thread doing
    // message work runs the async update, idle work and the user impulse-response and tuner
    // operations: each of those holds hostCallLock (none of them can start before the
    // constructor returns: messageThreadHold). The start-up tick (files only), the audio
    // thread and parameterChanged never take it. Lock order: hostCallLock, then presetLock,
    // the parameter state's lock, or the tuner thread's stop (tunerMutex); none of them is
    // held while taking hostCallLock (so no listener of a state replacement made outside it
    // may reach a locking operation), and jobMutex is never taken under it. Recursive: a
    // state replacement under it runs parameter listeners on the same thread, and those may
    // reach the locking operations again.
    mutable std::recursive_mutex hostCallLock;
    using HostCallGuard = std::lock_guard<std::recursive_mutex>;

    // The host may also destroy the processor on its own thread while the start-up tick or an
    // async update is running: the destructor closes this gate and waits them out.
    MessageWorkGate messageWork;

    std::mutex jobMutex;
    std::vector<std::unique_ptr<std::thread>> jobThreads;
    std::vector<std::shared_ptr<std::atomic<bool>>> jobCancelFlags;
    std::vector<std::shared_ptr<std::atomic<bool>>> jobFinishedFlags;

    AmpCore::UserIRBank::ListSlot userIRs;
    std::array<AmpCore::ChannelEngine, 2> channelEngines;
    AmpCore::RackEngine rackEngine;
    AmpCore::EngineSettings settings;

    Limiter limiter;
    HostBypass hostBypass;
    std::array<int, AmpCore::oversamplingChoices.size()> bypassDelays {}; // by choice, at the prepared rate
    juce::SmoothedValue<float> tunerMuteRamp;
    bool tunerMuteStarted = false;
    ChangeFlags changeFlags;
    juce::dsp::Gain<float> outputGainStereo, outputGainMono;

    juce::dsp::ProcessSpec monoSpec {};
    double sampleRate = 0.0;
    juce::dsp::ProcessSpec stereoSpec {};
    juce::AudioBuffer<float> scratchMono, scratchStereo, scratchMix;
    int maxBlockSize = 0;

    std::unique_ptr<TunerFifo> tunerFifo;
    mutable std::mutex tunerMutex;
    TunerReading tunerReading;
    std::unique_ptr<TunerEngine> tunerEngine;
    // On from startTuner to stopTuner, through any release and prepare in between.
    std::atomic<bool> tunerRunning { false };
    std::atomic<bool> tunerFastMode { true };
    float tunerReference = 440.0f; // guarded by hostCallLock

    std::atomic<float> inputLevel { 0.0f }, outputLevel { 0.0f };
    juce::int64 lastSeenProcessed = 0;
    int idleTicks = 0;

    CabEqStage cabEq { changeFlags.cabEq };
    std::array<AmpCore::Unmud, 2> unmud;
    std::array<std::atomic<float>*, numRawParams> rawParams {};

    juce::SmoothedValue<float> tempoRamp;
    bool tempoStarted = false;
    float hostBpm = 120.0f;
    bool wasPlaying = false;
    std::atomic<int> settleCounter { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GravlokAudioProcessor)
};
