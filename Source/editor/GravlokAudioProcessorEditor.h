#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "editor/EditorLayout.h"
#include "editor/WordmarkButton.h"
#include "ui/DialogHost.h"
#include "ui/InteractiveSlider.h"
#include "ui/KnobValueLabel.h"
#include "ui/MasterKnobLookAndFeel.h"
#include "ui/MessagePresenter.h"
#include "ui/OverlayClickCatcher.h"
#include "ui/PictureStore.h"
#include "ui/PresetBarLNF.h"
#include "ui/XEventQueuePump.h"
#include "views/TabButton.h"

#include <atomic>
#include <memory>
#include <vector>

class GravlokAudioProcessor;
class PedalsView;
class AmpView;
class CabView;
class SFXView;
class TunerComponent;
namespace orvane::presets { class Controller; }

/** The plug-in window, 992 x 720: a 144 px top bar (meters, INPUT/GATE/OUTPUT, tab strip,
    preset bar, TUNER, MO/ST, the wordmark that opens the oversampling menu) over one of four
    views, with the tuner overlay, the stage card and modal dialogs on top. Created by the
    processor; holds it by reference and never owns it. */
class GravlokAudioProcessorEditor : public juce::AudioProcessorEditor,
                                    public juce::AudioProcessorValueTreeState::Listener,
                                    public juce::ChangeListener,
                                    public juce::Timer,
                                    public MessagePresenter
{
public:
    class Amp7170DevPanel;
    struct PresetImpl;
    using DialogHost = ::DialogHost;
    using OverlayClickCatcher = ::OverlayClickCatcher;
    using MasterKnobLookAndFeel = ::MasterKnobLookAndFeel;
    using PresetBarLNF = ::PresetBarLNF;

    explicit GravlokAudioProcessorEditor (GravlokAudioProcessor&);
    ~GravlokAudioProcessorEditor() override;

    //==============================================================================
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

    /** Any thread: posts the matching refresh to the message thread. */
    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void timerCallback() override;

    //==============================================================================
    /** A modal OK card over the dimmed editor; onClose runs after it has gone. Message thread. */
    void showOkDialog (const juce::String& title, const juce::String& message,
                       std::function<void()> onClose, const juce::String& buttonText);
    void showMessage (const juce::String& title, const juce::String& message, std::function<void()> onClose) override;
    void closeDialog (DialogHost* host);
    void closeAllDialogs();
    void bringOverlaysToFront();
    static void resetLookAndFeelRecursive (juce::Component& component);

    /** Opens the tuner overlay when it is closed, closes it when open. */
    void toggleTuner();

    //==============================================================================
    void setActiveTab (int index);
    void refreshTabBypassIndicators();
    void syncChannelSwitch();
    void refreshPowerAmpLabel();
    void updateDevCardVisibility();
    void refreshMonoStereoButton();

    void refreshPresetLabel();
    void stampPresetFlash();
    void refreshAfterPresetLoad();
    void checkChannelLayout();

private:
    friend struct GravlokEditorTestAccess;

    void setupTopKnob (InteractiveSlider& knob, juce::Label& label, const juce::String& name);
    void holdHoverWhileDragging (InteractiveSlider& knob);
    void setupTunerButton();
    void setupMonoStereoButton();
    void setupWordmarkButton();
    void showOversamplingMenu();
    void setupTabButtons();
    void toggleTabBypass (int tabIndex);
    void toggleBooleanParameter (const juce::String& parameterID);
    void rebuildBackgroundCache();
    void paintLevelMeter (juce::Graphics&, juce::Rectangle<int> bounds, float level) const;
    void runPostedRefresh (const juce::String& parameterID);
    void stepMeters();
    void openTuner();
    void closeTuner();
    void stopTuningForClosedWindow();
    void releaseLookAndFeelUsers();
    std::unique_ptr<orvane::presets::Controller> makePresetController();
    juce::Component* presetBar() const;
    bool isParameterOn (const juce::String& parameterID) const;

    //==============================================================================
    std::unique_ptr<OverlayClickCatcher> tunerClickCatcher;
    XEventQueuePump xEventQueuePump;   // the editor's own clicks, in a host's window as in the program's
    std::atomic<bool> isBeingDestroyed { false };   // read by parameterChanged on any thread
    std::vector<std::unique_ptr<DialogHost>> openDialogs;
    int lastNumInputChannels = -1, lastNumOutputChannels = -1;
    GravlokAudioProcessor& processor;
    // Before every picture: the editor and its views decode through this share.
    std::shared_ptr<PictureStore> pictures = PictureStore::share();
    juce::Image backgroundImage;
    juce::Image backgroundCache;
    float backgroundCacheScale = 1.0f;   // pixels per editor unit of the cache
    juce::Image tunerIcon;
    juce::TextButton tunerButton { "TUNER" };
    juce::ImageComponent tunerButtonIcon;   // a child of the button, so cards and dialogs cover it too
    std::unique_ptr<TunerComponent> tunerView;
    bool tunerMuted = true;
    std::unique_ptr<Amp7170DevPanel> devPanel;
    bool devPanelRequested = false;
    juce::String shownPresetKey { "Factory/Default" };
    bool shownPresetModified = false;
    int activeTab = 1;
    TabButton pedalsTab { "pedals" }, ampsTab { "amps" }, cabsTab { "cabs" }, sfxTab { "sfx" };
    std::vector<TabButton*> tabButtons { &pedalsTab, &ampsTab, &cabsTab, &sfxTab };
    std::unique_ptr<PedalsView> pedalsView;
    std::unique_ptr<AmpView> ampView;
    std::unique_ptr<CabView> cabView;
    std::unique_ptr<SFXView> sfxView;
    InteractiveSlider inputKnob, outputKnob, gateKnob;
    juce::Label inputLabel, outputLabel, gateLabel;
    std::unique_ptr<KnobValueLabel> inputValueLabel, gateValueLabel, outputValueLabel;
    juce::TextButton monoStereoButton { "MO" };
    WordmarkButton wordmarkButton;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> inputAttachment, outputAttachment, gateAttachment;
    std::unique_ptr<MasterKnobLookAndFeel> masterKnobLookAndFeel;
    std::unique_ptr<PresetImpl> presetProvider;
    std::unique_ptr<orvane::presets::Controller> presetController;
    bool factoryRefreshPending = true;
    juce::Rectangle<int> inputMeterBounds, outputMeterBounds;
    float inputMeterLevel = 0.0f, outputMeterLevel = 0.0f;
    float inputMeterHold = 0.0f, outputMeterHold = 0.0f;
    juce::uint32 lastMeterTickMs = 0;
    juce::uint32 lastAnimationTickMs = 0;
    juce::uint32 presetFlashStartMs = 0;
    std::unique_ptr<PresetBarLNF> presetBarLookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GravlokAudioProcessorEditor)
};

//==============================================================================
/** The letter-shortcut switch, a property of the parameter state tree (true when absent). */
bool getShortcutsEnabled (const juce::ValueTree& stateTree);
void setShortcutsEnabled (juce::ValueTree stateTree, bool shouldBeEnabled);
