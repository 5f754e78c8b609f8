#pragma once

#include "standalone/audio/devices/DeviceWatch.h"
#include "standalone/shell/StandaloneInputLevelMeter.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace juce::gravlok_standalone
{
class SettingsLookAndFeel;

/** The program's device selector: driver, sample rate, standard buffer sizes, output and input
    devices, a grid of output channels (at most the maximum on), a grid of input channels (exactly
    one on, remembered per driver and device), TEST and the input meter. After every change it
    makes or sees it applies the device rules and refreshes from the device manager. Guards keep
    every refresh and apply single-entry. A device that did not open is tried again only after a
    user action or a change of the device list, and its error shows once. A device chosen in one
    box while the device in the other does not play takes that box along, and a line under the
    boxes says so; one that opened beside it but delivers nothing takes it along then. With the
    device watch, a device that stopped is named so, and the line that a device does not play goes
    once it plays again. Message thread. */
class StyledAudioDeviceSelector : public Component,
                                  private ChangeListener,
                                  private Timer
{
public:
    /** One grid of channel toggles, two per row. */
    class ChannelGridContent : public Component
    {
    public:
        ChannelGridContent (LookAndFeel* lookAndFeel, bool isInput);
        ~ChannelGridContent() override;

        /** One button per channel that is not hidden (the MIDI ports a JACK client lists among
            its channels), laid out in order; each keeps its channel's index. */
        void setChannelNames (const StringArray& names, const BigInteger& hidden = {});
        void setActiveChannels (const BigInteger& bits);
        void resized() override;

        int getNumButtons() const noexcept { return buttons.size(); }
        ToggleButton* getButton (int index) const noexcept { return buttons[index]; }

        std::function<void (int channel, bool isInput)> onChannelToggled;

        static Rectangle<int> buttonBounds (int index);

    private:
        void layOut();

        LookAndFeel* lookAndFeel;
        const bool isInput;
        OwnedArray<ToggleButton> buttons;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChannelGridContent)
    };

    /** Changes the device through the owner, as the player's proposals. */
    StyledAudioDeviceSelector (DeviceOwner& owner, int maxInputChannels, int maxOutputChannels,
                               SettingsLookAndFeel* lookAndFeel, PropertySet* settings, const InputLevel& inputLevel);
    ~StyledAudioDeviceSelector() override;

    void resized() override;
    void paint (Graphics&) override;

    /** RESET AUDIO: forgets the preferred driver and every remembered input, goes back to the
        low-latency driver where its device opens (else, as when it is the driver in use, opens
        the device in use again) and re-applies the rules. The settings then hold the device that
        plays, or while none does the one they held. The mute stays. A device that plays is left
        for JACK only once the server answered the reset's question, within jackResetAnswerMs; its
        driver is the pick meanwhile, and the pick from before is back once the wait ends (an
        answer in time or too late, the deadline, the page closed). */
    void resetAudioSettings();

    static constexpr int jackResetAnswerMs = 2000;

    void updateAllControls();
    void channelToggled (int channel, bool isInput);

    /** The device watch whose word the page takes on the device that plays (not owned; it
        outlives the page). */
    void setDeviceWatch (DeviceWatch& watch);

    /** Whether a device plays, asked of one that a line says does not (tests replace it). */
    using Probe = std::function<bool (AudioIODevice&, const AudioDeviceManager::AudioDeviceSetup&, const std::atomic<bool>& cancelled)>;
    void setProbe (Probe newProbe) { probe = std::move (newProbe); }

    /** How often the page looks at the device watch, and asks a device a line names again. */
    static constexpr int lookIntervalMs = 250, probeIntervalMs = 3000;

    //==============================================================================
    ComboBox& getSampleRateBox() noexcept     { return sampleRateBox; }
    ComboBox& getBufferSizeBox() noexcept     { return bufferSizeBox; }
    ComboBox& getOutputDeviceBox() noexcept   { return outputDeviceBox; }
    ComboBox& getInputDeviceBox() noexcept    { return inputDeviceBox; }
    ComboBox& getDriverTypeBox() noexcept     { return driverTypeBox; }
    TextButton& getTestButton() noexcept      { return testButton; }
    StandaloneInputLevelMeter& getInputLevelMeter() noexcept { return inputLevelMeter; }
    ChannelGridContent& getOutputGrid() noexcept { return outputChannelGrid; }
    ChannelGridContent& getInputGrid() noexcept  { return inputChannelGrid; }
    Viewport& getOutputViewport() noexcept    { return outputChannelViewport; }
    Viewport& getInputViewport() noexcept     { return inputChannelViewport; }
    Label& getLabel (int index) noexcept      { return *labels[index]; }

    /** The line under the boxes that says when a choice took the other box along. */
    Label& getChoiceNote() noexcept           { return choiceNote; }

    /** The last error box, while it is open (it opens on the message after the error). */
    Component* getMessageBox() const noexcept { return messageBox.get(); }

    /** The error box's text: the device that did not open (empty when unknown) and why, then the
        device open now (empty for none). */
    static String describeOpenFailure (const String& failedDevice, const String& reason, const String& openDevice);

    static constexpr int defaultWidth = 580, defaultHeight = 480;

private:
    void changeListenerCallback (ChangeBroadcaster*) override;
    void timerCallback() override;

    /** A choice opened beside the device in the other box, which may be stuck: taken along once
        the pair is found to deliver nothing, forgotten once it delivers. */
    struct ChoiceBeside
    {
        AudioDeviceManager::AudioDeviceSetup moved;
        bool isInput = false;
        String other, chosen;
        int choice = 0;
        int64 samplesAtChoice = 0;
        uint32 madeMs = 0;
    };

    /** The line that a device does not play, and the device it names. */
    struct MovedNote
    {
        String text, device;
        bool isInput = false;
    };

    /** One ask whether the device a line names plays, on a thread of its own. */
    struct NoteProbe
    {
        std::atomic<bool> done { false }, cancelled { false }, plays { false };
    };

    void watchChoiceBeside (const AudioDeviceManager::AudioDeviceSetup& moved, bool isInput, const String& other, const String& chosen);
    void judgeChoiceBeside();
    void noteMovedDevice (bool isInput, const String& from, const String& to);
    void judgeMovedNote();
    void startNoteProbe();
    void cancelNoteProbe();
    void showStoppedDevice();
    String describeStoppedDevice() const;

    /** A driver and the devices it lists. */
    struct DeviceList
    {
        String driver;
        StringArray outputs, inputs;

        bool operator== (const DeviceList& other) const
        {
            return driver == other.driver && outputs == other.outputs && inputs == other.inputs;
        }

        bool operator!= (const DeviceList& other) const { return ! operator== (other); }
    };

    /** The first open that failed during a user action or refresh, shown when the refresh ends. */
    struct OpenFailure
    {
        String device, reason;
        /** It failed after its open returned, and nothing played before it to open again. */
        bool late = false;
    };

    void enforceDeviceRules();
    /** The player chose what the device manager has now, or the given saved state: the holder's
        follower works for it, and the settings hold it once it plays (at once without a holder). */
    void choose (const XmlElement* choice = nullptr);
    /** RESET AUDIO's move to driver (or the device in use opened again), then the rules. */
    void resetTo (const String& driver, const XmlElement* saved);
    /** Ends RESET AUDIO's wait for the JACK server: the driver picked before it is the pick again. */
    void endResetWait();
    /** Opens the setup, else the fallback; the error box names chosenDevice (else the side that
        changed) when neither opens, and what played before plays again. */
    void applySetup (const AudioDeviceManager::AudioDeviceSetup& setup,
                     const std::optional<AudioDeviceManager::AudioDeviceSetup>& fallback = {},
                     const String& chosenDevice = {});
    std::optional<OpenFailure> openSetup (const AudioDeviceManager::AudioDeviceSetup& setup, const String& chosenDevice);

    /** Whether the open device plays: one still opening does not yet. */
    bool isDevicePlaying() const;
    void setChoiceNote (const String& text);
    void noteOpenFailure (const String& device, const String& reason);
    void setChoiceOpening (const String& device);
    void noteLateOpenFailure();
    void showOpenFailure();
    void showDeviceError (const String& text);
    void openMessageBox (const String& text);
    void returnKeyboardFocus();
    DeviceList getDeviceList() const;
    String getDeviceTriedByRules (const AudioDeviceManager::AudioDeviceSetup& before, const String& driverBefore) const;

    void driverTypeComboChanged();
    void deviceComboChanged (bool isInput);
    void sampleRateComboChanged();
    void bufferSizeComboChanged();

    bool playsJack() const;
    void askJackServer();
    void updateChannelGrids();
    void rebuildChannelGrids();
    void updateDeviceCombo (ComboBox& box, bool isInput);
    void updateDriverTypeCombo();
    void updateSampleRateCombo();
    void updateBufferSizeCombo();
    StringArray getDeviceNames (bool isInput) const;
    StringArray getDriverTypeNames() const;

    DeviceOwner& owner;
    AudioDeviceManager& deviceManager;
    const int maxInputChannels, maxOutputChannels;
    SettingsLookAndFeel* lookAndFeel;
    PropertySet* settings;

    OwnedArray<Label> labels;
    Label choiceNote;
    ComboBox sampleRateBox, bufferSizeBox, outputDeviceBox, inputDeviceBox, driverTypeBox;
    TextButton testButton { "TEST" };
    StandaloneInputLevelMeter inputLevelMeter;
    ChannelGridContent outputChannelGrid, inputChannelGrid;
    Viewport outputChannelViewport, inputChannelViewport;
    std::unique_ptr<AlertWindow> messageBox;
    std::optional<OpenFailure> openFailure;
    String choiceOpening;   // the device chosen here, while it opens: a failure it answers later gets the box too
    std::optional<AudioDeviceManager::AudioDeviceSetup> playedBeforeChoice;   // what such a failure opens again
    std::optional<DeviceList> listWithoutDevice;   // set while nothing is open after a failed open

    DeviceWatch* watch = nullptr;
    bool deviceGone = false;
    String stoppedNote;   // the line naming the device that stopped, while it shows
    std::optional<ChoiceBeside> choiceBeside;
    std::optional<MovedNote> movedNote;
    std::shared_ptr<NoteProbe> noteProbe;
    uint32 lastNoteProbeMs = 0;
    Probe probe;

    int choicesMade = 0;   // the player's choices and resets, so that a late answer knows it is out of date
    std::optional<String> pickBeforeReset;   // while RESET waits for the JACK server (empty: none was picked)
    uint32 resetAskedMs = 0;
    bool isRefreshing = false, isApplyingSetup = false, isEnforcingRules = false, askingJackServer = false;
    Rectangle<int> outputFrame, inputFrame, askingArea;   // askingArea: where the page says it asks the JACK server

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StyledAudioDeviceSelector)
};
} // namespace juce::gravlok_standalone
