/*
 * Connects the knobs, buttons and tabs of the top bar to the processor's parameters and to the UI
 * properties kept in the parameter state tree. The setup methods run from the editor's constructor
 * and install callbacks; the refresh methods read the parameters back and redraw the controls. Tab
 * positions (0 pedals, 1 amps, 2 cabs, 3 SFX) are shared by the buttons, the view array and the
 * bypass ids, so these must be reordered together. Tab and channel changes both pass through
 * updateDevCardVisibility(), because the stage card depends on each of them.
 */
#include "editor/GravlokAudioProcessorEditor.h"

#include "editor/Amp7170DevPanel.h"
#include "editor/EditorParameterIds.h"
#include "editor/OversamplingMenu.h"
#include "processor/GravlokAudioProcessor.h"
#include "processor/StateTree.h"
#include "ui/AnimationRegistries.h"
#include "ui/PresetSelectorButtonLookAndFeel.h"
#include "ui/SharedMenu.h"
#include "ui/SharedFonts.h"
#include "views/AmpView.h"
#include "views/CabView.h"
#include "views/PedalsView.h"
#include "views/SFXView.h"

bool getShortcutsEnabled (const juce::ValueTree& stateTree)
{
    return (bool) stateTree.getProperty (StateTags::uiShortcutsEnabled, true);
}

// The tree is passed by value, yet the write reaches the caller's state, because a juce::ValueTree
// is a handle to shared data. The null undo manager keeps the change out of any undo history.
void setShortcutsEnabled (juce::ValueTree stateTree, bool shouldBeEnabled)
{
    stateTree.setProperty (StateTags::uiShortcutsEnabled, shouldBeEnabled, nullptr);
}

//==============================================================================
void GravlokAudioProcessorEditor::setupTopKnob (InteractiveSlider& knob, juce::Label& label, const juce::String& name)
{
    addAndMakeVisible (knob);
    knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // The knob keeps only a raw pointer, so masterKnobLookAndFeel must exist before this runs and
    // releaseLookAndFeelUsers() must clear the pointer before it dies.
    knob.setLookAndFeel (masterKnobLookAndFeel.get());
    registerHover (&knob, false);
    // -0.75 pi .. +0.75 pi, written as the positive range the slider accepts.
    knob.setRotaryParameters (juce::MathConstants<float>::pi * 1.25f, juce::MathConstants<float>::pi * 2.75f, true);

    addAndMakeVisible (label);
    label.setJustificationType (juce::Justification::centred);
    label.setText (name, juce::dontSendNotification);
    label.setColour (juce::Label::textColourId, juce::Colours::white);
    label.setFont (makeMontserratMediumFont (18.0f));
}

// Wraps the drag handlers already on the knob instead of replacing them, so it must run after any
// other code that assigns onDragStart or onDragEnd; a later plain assignment would drop the forced
// hover.
void GravlokAudioProcessorEditor::holdHoverWhileDragging (InteractiveSlider& knob)
{
    knob.onDragStart = [&knob, previous = knob.onDragStart]
    {
        if (previous)
            previous();

        setHoverForced (&knob, true);
    };

    knob.onDragEnd = [&knob, previous = knob.onDragEnd]
    {
        if (previous)
            previous();

        // A drag can end with the pointer far from the knob, so the highlight stays only if the
        // mouse is still over the knob or one of its children.
        setHoverForced (&knob, knob.isMouseOver (true));
    };
}

void GravlokAudioProcessorEditor::setupTunerButton()
{
    addAndMakeVisible (tunerButton);
    tunerButton.setLookAndFeel (&sharedPresetSelectorButtonLookAndFeel());
    // The click flips the button by itself, but toggleTuner() then sets the state again from
    // whether the overlay exists, so the two cannot drift apart.
    tunerButton.setClickingTogglesState (true);
    tunerButton.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    tunerButton.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    tunerButton.setButtonText ({});
    tunerButton.onClick = [this] { toggleTuner(); };

    if (tunerIcon.isValid())
    {
        tunerButtonIcon.setImage (tunerIcon, juce::RectanglePlacement::stretchToFit);
        // Lets clicks on the icon fall through to the button beneath it.
        tunerButtonIcon.setInterceptsMouseClicks (false, false);
        tunerButton.addAndMakeVisible (tunerButtonIcon);
    }

    registerHover (&tunerButton, true);
    registerHover (&monoStereoButton, true);
}

void GravlokAudioProcessorEditor::setupMonoStereoButton()
{
    addAndMakeVisible (monoStereoButton);
    monoStereoButton.setClickingTogglesState (true);
    monoStereoButton.setLookAndFeel (&sharedPresetSelectorButtonLookAndFeel());
    monoStereoButton.getProperties().set ("suppressToggleOverlay", true);
    monoStereoButton.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    monoStereoButton.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    refreshMonoStereoButton();

    monoStereoButton.onClick = [this]
    {
        // onClick runs after the button has flipped, so this is the newly chosen mode, not the old
        // one.
        const auto stereo = monoStereoButton.getToggleState();

        if (auto* parameter = processor.parameters.getParameter ("monoStereoMode"))
        {
            // The begin and end calls bracket the write as one user gesture, which hosts rely on
            // when recording automation. The value is converted first, because
            // setValueNotifyingHost() takes the normalised 0 to 1 range.
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (stereo ? 1.0f : 0.0f));
            parameter->endChangeGesture();
        }

        monoStereoButton.setButtonText (stereo ? "S" : "M");
    };

    // Registered here, which is why the constructor's listener loop skips this id; adding it in
    // both places would be redundant.
    processor.parameters.addParameterListener ("monoStereoMode", this);
}

void GravlokAudioProcessorEditor::setupWordmarkButton()
{
    addAndMakeVisible (wordmarkButton);
    wordmarkButton.onClick = [this] { showOversamplingMenu(); };
}

void GravlokAudioProcessorEditor::showOversamplingMenu()
{
    auto* top = getTopLevelComponent();
    orvane::presets::SharedMenuRequest request;
    request.parent = top;
    // The menu is parented to the top-level component, so the wordmark's bounds are converted into
    // that component's coordinates.
    request.area = top->getLocalArea (&wordmarkButton, wordmarkButton.getLocalBounds());

    // The menu callbacks may run after the editor has been deleted; the safe pointer turns null
    // then and they do nothing.
    juce::Component::SafePointer<GravlokAudioProcessorEditor> self (this);
    request.items = makeOversamplingMenuItems (processor.getOversampling(), processor.getName() + " " + JucePlugin_VersionString,
                                               [self] (AmpCore::OversamplingChoice choice)
                                               {
                                                   if (self != nullptr)
                                                       self->processor.setOversampling (choice);
                                               });
    // Lit while its menu is open, as the cabinet selectors are.
    request.onDismiss = [self]
    {
        if (self != nullptr)
            setHoverForced (&self->wordmarkButton, false);
    };

    // Set before the menu is shown, so a dismissal, however soon it comes, clears the highlight
    // after it was set and not before.
    setHoverForced (&wordmarkButton, true);
    orvane::presets::showSharedMenu (std::move (request));
}

void GravlokAudioProcessorEditor::setupTabButtons()
{
    // Each lambda copies i, so a tab keeps its own index after the loop ends. Secondary click and
    // double click both toggle the bypass.
    for (int i = 0; i < EditorLayout::numTabs; ++i)
    {
        auto& tab = *tabButtons[(size_t) i];
        tab.onClick = [this, i] { setActiveTab (i); };
        tab.onSecondaryClick = [this, i] { toggleTabBypass (i); };
        tab.onDoubleClick = [this, i] { toggleTabBypass (i); };
    }

    refreshTabBypassIndicators();
}

void GravlokAudioProcessorEditor::toggleTabBypass (int tabIndex)
{
    toggleBooleanParameter (EditorParameterIds::tabBypass[(size_t) tabIndex]);
}

// Flips a parameter between its normalised ends: 1.0 becomes 0.0, and 0.2 becomes 1.0. An unknown
// id is ignored.
void GravlokAudioProcessorEditor::toggleBooleanParameter (const juce::String& parameterID)
{
    auto* parameter = processor.parameters.getParameter (parameterID);

    if (parameter == nullptr)
        return;

    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (parameter->getValue() >= 0.5f ? 0.0f : 1.0f);
    parameter->endChangeGesture();
}

// Reads the raw, unnormalised value, so it suits parameters whose range is 0 to 1. An unknown id
// counts as off.
bool GravlokAudioProcessorEditor::isParameterOn (const juce::String& parameterID) const
{
    const auto* raw = processor.parameters.getRawParameterValue (parameterID);
    return raw != nullptr && raw->load() > 0.5f;
}

//==============================================================================
void GravlokAudioProcessorEditor::refreshTabBypassIndicators()
{
    // Each tab is paired with its id by name, so the order of this table does not matter, unlike
    // the index-based tables.
    const std::pair<TabButton*, const char*> tabs[] = { { &cabsTab, "tabBypassCab" }, { &pedalsTab, "tabBypassPedals" },
                                                        { &sfxTab, "tabBypassSfx" }, { &ampsTab, "tabBypassAmp" } };

    for (const auto& [tab, parameterID] : tabs)
    {
        tab->setBypassed (isParameterOn (parameterID));
        tab->repaint();
    }
}

// Does not clamp the index: an out-of-range value would hide every view and still be stored. The
// constructor clamps the stored tab before calling this.
void GravlokAudioProcessorEditor::setActiveTab (int index)
{
    activeTab = index;
    // Kept in the state tree so that the next editor opens on the same tab.
    processor.parameters.state.setProperty (StateTags::uiLastTab, index, nullptr);

    juce::Component* const views[] = { pedalsView.get(), ampView.get(), cabView.get(), sfxView.get() };

    for (int i = 0; i < EditorLayout::numTabs; ++i)
    {
        if (views[i] != nullptr)
            views[i]->setVisible (i == index);

        tabButtons[(size_t) i]->setSelected (i == index);
        tabButtons[(size_t) i]->repaint();
    }

    juce::Rectangle<int> strip;

    // Joins the bounds of the tabs that have been laid out. During construction none has, so the
    // strip stays empty and the repaint below has zero width.
    for (auto* tab : tabButtons)
        if (! tab->getBounds().isEmpty())
            strip = strip.isEmpty() ? tab->getBounds() : strip.getUnion (tab->getBounds());

    updateDevCardVisibility();
    // The active dot is drawn by the editor's own paint(), so the editor must be repainted around
    // the tabs, with 32 px extra above and below: a strip at y 40, 50 high, repaints from 8 to
    // 122.
    repaint (strip.getX(), strip.getY() - 32, juce::jmax (0, strip.getWidth()), juce::jmax (0, strip.getHeight() + 64));
}

void GravlokAudioProcessorEditor::syncChannelSwitch()
{
    if (ampView != nullptr)
    {
        // The controls are rebound to the selected channel before resized() lays the view out
        // again, so the layout works on the new bindings.
        ampView->bindChannelControls (isParameterOn ("channelSwitch"));
        ampView->updatePowerAmpButtonText();
        ampView->resized();
        ampView->repaint();
    }

    updateDevCardVisibility();
}

void GravlokAudioProcessorEditor::refreshPowerAmpLabel()
{
    if (ampView != nullptr)
    {
        ampView->updatePowerAmpButtonText();
        ampView->repaint();
    }
}

void GravlokAudioProcessorEditor::updateDevCardVisibility()
{
    if (devPanel == nullptr)
        return;

    // All three must hold: the card was requested by its shortcut, the amps tab is active and
    // channelSwitch is on. The request outlives a tab change, so the card returns with the amps
    // tab.
    const auto show = devPanelRequested && activeTab == 1 && isParameterOn ("channelSwitch");
    devPanel->setVisible (show);

    if (show)
    {
        devPanel->setBounds (EditorLayout::compute (getWidth(), getHeight()).stageCard);
        // Passing false raises the card without giving it the keyboard focus.
        devPanel->toFront (false);
        repaint (devPanel->getBounds());
    }
    else
    {
        devPanel->setBounds ({});
    }
}

void GravlokAudioProcessorEditor::refreshMonoStereoButton()
{
    // Stereo needs two channels both in and out. With one input and two outputs the button is
    // disabled and shows "M" even if the parameter is 1; the parameter itself is left unchanged.
    const auto stereoCapable = processor.getTotalNumInputChannels() >= 2 && processor.getTotalNumOutputChannels() >= 2;
    const auto* raw = processor.parameters.getRawParameterValue ("monoStereoMode");
    const auto stereo = stereoCapable && raw != nullptr && (int) raw->load() == 1;

    monoStereoButton.setEnabled (stereoCapable);
    // Without a notification, onClick does not run, so a refresh never writes back to the
    // parameter.
    monoStereoButton.setToggleState (stereo, juce::dontSendNotification);
    monoStereoButton.setButtonText (stereo ? "S" : "M");
}
