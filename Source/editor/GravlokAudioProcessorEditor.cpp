/*
 * Builds, lays out, paints and tears down the plug-in window. The constructor creates
 * look-and-feels and the preset controller, then the views and controls, then attaches parameters
 * and listeners, restores the stored UI state and sets the size last, which triggers the first
 * resized(). From then on resized() places everything from one EditorLayout result, and paint()
 * draws the cached background, the meters and the active-tab dot beneath the children. The
 * destructor first stops timers and callbacks and then releases components ahead of the
 * look-and-feels they point to.
 */
#include "editor/GravlokAudioProcessorEditor.h"

#include "editor/Amp7170DevPanel.h"
#include "editor/EditorParameterIds.h"
#include "editor/PresetImpl.h"
#include "presets/PresetController.h"
#include "processor/GravlokAudioProcessor.h"
#include "processor/StateTree.h"
#include "ui/AnimationRegistries.h"
#include "ui/SharedMenu.h"
#include "views/AmpView.h"
#include "views/CabView.h"
#include "views/PedalsView.h"
#include "views/SFXView.h"
#include "views/TunerComponent.h"

//==============================================================================
GravlokAudioProcessorEditor::GravlokAudioProcessorEditor (GravlokAudioProcessor& p)
    : juce::AudioProcessorEditor (p),
      processor (p),
      backgroundImage (pictures->get ("GRA_Z0_BG_png")),
      tunerIcon (pictures->get ("TUNER_ICON_png"))
{
    // Must come first, since CabView and setupTopKnob() below both use it.
    masterKnobLookAndFeel = std::make_unique<MasterKnobLookAndFeel>();

    // Created before the controller, which receives it as a raw pointer in makePresetController().
    presetProvider = std::make_unique<PresetImpl> (this, &processor);
    presetProvider->onPresetApplied = [this]
    {
        stampPresetFlash();
        refreshAfterPresetLoad();
    };

    presetController = makePresetController();
    addAndMakeVisible (presetController->getBar());
    // Routes the bar's clicks to mouseDown(). False leaves out clicks on components nested in the
    // bar.
    presetController->getBar().addMouseListener (this, false);

    presetBarLookAndFeel = std::make_unique<PresetBarLNF>();
    presetController->getBar().setLookAndFeel (presetBarLookAndFeel.get());
    presetController->setCallbacks ({});
    refreshPresetLabel();

    pedalsView = std::make_unique<PedalsView> (processor);
    ampView = std::make_unique<AmpView> (processor);
    cabView = std::make_unique<CabView> (processor, *masterKnobLookAndFeel);
    sfxView = std::make_unique<SFXView> (processor);
    devPanel = std::make_unique<Amp7170DevPanel> (processor);

    addAndMakeVisible (*pedalsView);
    addAndMakeVisible (*ampView);
    addAndMakeVisible (*cabView);
    addAndMakeVisible (*sfxView);
    // Added hidden, unlike the views; updateDevCardVisibility() decides when it appears.
    addChildComponent (*devPanel);

    for (auto* tab : tabButtons)
        addAndMakeVisible (*tab);

    pedalsTab.setIcons (pictures->get ("GRA_ICON_PED_OFF_png"), pictures->get ("GRA_ICON_PED_ON_png"));
    ampsTab.setIcons (pictures->get ("GRA_ICON_AMP_OFF_png"), pictures->get ("GRA_ICON_AMP_ON_png"));
    cabsTab.setIcons (pictures->get ("GRA_ICON_CAB_OFF_png"), pictures->get ("GRA_ICON_CAB_ON_png"));
    sfxTab.setIcons (pictures->get ("GRA_ICON_SFX_OFF_png"), pictures->get ("GRA_ICON_SFX_ON_png"));

    setupTunerButton();
    setWantsKeyboardFocus (true);

    setupTopKnob (inputKnob, inputLabel, "INPUT");
    setupTopKnob (gateKnob, gateLabel, "GATE");
    setupTopKnob (outputKnob, outputLabel, "OUTPUT");

    // Builds a text callback for one knob. The parameter is looked up on each call, and a missing
    // one gives an empty string. The id is captured as a bare pointer, so pass string literals or
    // other text that outlives the labels.
    const auto valueText = [this] (const char* parameterID)
    {
        return [this, parameterID]
        {
            auto* parameter = processor.parameters.getParameter (parameterID);
            return parameter != nullptr ? parameter->getCurrentValueAsText() : juce::String();
        };
    };

    inputValueLabel = std::make_unique<KnobValueLabel> (inputKnob, inputLabel, valueText ("inputGain"), true, "INPUT", 2.5, 0.15);
    gateValueLabel = std::make_unique<KnobValueLabel> (gateKnob, gateLabel, valueText ("gateThreshold"), true, "GATE", 2.5, 0.15);
    outputValueLabel = std::make_unique<KnobValueLabel> (outputKnob, outputLabel, valueText ("outputGain"), true, "OUTPUT", 2.5, 0.15);

    // Done after the value labels are built, so that any drag handlers they put on the knobs are
    // chained rather than lost.
    holdHoverWhileDragging (inputKnob);
    holdHoverWhileDragging (gateKnob);
    holdHoverWhileDragging (outputKnob);

    setupMonoStereoButton();
    setupTabButtons();
    setupWordmarkButton();

    using Attachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    // An attachment gives its knob the parameter's range and current value and keeps the two in
    // step. The header declares the attachments after the knobs, so they are destroyed first.
    inputAttachment = std::make_unique<Attachment> (processor.parameters, "inputGain", inputKnob);
    outputAttachment = std::make_unique<Attachment> (processor.parameters, "outputGain", outputKnob);
    gateAttachment = std::make_unique<Attachment> (processor.parameters, "gateThreshold", gateKnob);

    for (const auto* id : EditorParameterIds::listened)
        if (juce::String (id) != "monoStereoMode")
            processor.parameters.addParameterListener (id, this);

    processor.addChangeListener (this);

    // This copy refers to the same tree as the processor's, so the write below reaches the saved
    // state.
    auto state = processor.parameters.state;
    const auto storedTab = state.hasProperty (StateTags::uiLastTab) ? (int) state.getProperty (StateTags::uiLastTab) : 1;

    if (! state.hasProperty (StateTags::uiShortcutsEnabled))
        setShortcutsEnabled (state, true);

    // Guards against a stored index that no longer fits: with four tabs, 9 becomes 3 and -1
    // becomes 0.
    setActiveTab (juce::jlimit (0, EditorLayout::numTabs - 1, storedTab));
    syncChannelSwitch();
    updateDevCardVisibility();
    ampView->updatePowerAmpButtonText();
    ampView->repaint();
    refreshTabBypassIndicators();
    sfxView->refreshDelayTimeKnob();

    // Stamped before the timer starts, so the first animation step is not measured from zero. At
    // 16 ms the timer aims at about 60 ticks a second.
    lastAnimationTickMs = juce::Time::getMillisecondCounter();
    startTimer (16);
    // Calls resized() at once, so everything it lays out without a null check must already exist.
    setSize (EditorLayout::editorWidth, EditorLayout::editorHeight);
    // One size only: hosts learn they cannot resize it, and a window stretched around it leaves it be.
    setResizeLimits (getWidth(), getHeight(), getWidth(), getHeight());

    // The processor may already be tuning when the editor opens. This follows setSize() because
    // openTuner() computes its layout from the editor's size.
    if (processor.isTunerRunning() && tunerView == nullptr)
        toggleTuner();
}

GravlokAudioProcessorEditor::~GravlokAudioProcessorEditor()
{
    // Raised before anything is dismantled, because parameterChanged() can still arrive on another
    // thread until the listeners are removed below.
    isBeingDestroyed = true;
    stopTimer();
    orvane::presets::dismissSharedMenu();

    if (presetController != nullptr)
        presetController->getBar().removeMouseListener (this);

    purgeAnimationRegistries (this);
    closeAllDialogs();
    stopTuningForClosedWindow();

    // These two buttons use the shared look-and-feel, which the editor does not own, so they are
    // detached before they are destroyed.
    tunerButton.setLookAndFeel (nullptr);
    monoStereoButton.setLookAndFeel (nullptr);

    // Does not skip monoStereoMode as the constructor's loop does, so it also removes the listener
    // added by setupMonoStereoButton().
    for (const auto* id : EditorParameterIds::listened)
        processor.parameters.removeParameterListener (id, this);

    processor.removeChangeListener (this);
    releaseLookAndFeelUsers();
}

void GravlokAudioProcessorEditor::releaseLookAndFeelUsers()
{
    // Members die in reverse order, which would take both look-and-feels before the knobs,
    // the views and the preset bar that still draw with them.
    for (auto* knob : { &inputKnob, &gateKnob, &outputKnob })
        knob->setLookAndFeel (nullptr);

    pedalsView.reset();
    ampView.reset();
    cabView.reset();
    sfxView.reset();
    devPanel.reset();

    // The bar belongs to the controller, so it has to be detached before the controller is reset.
    if (presetController != nullptr)
        presetController->getBar().setLookAndFeel (nullptr);

    presetController.reset();
}

std::unique_ptr<orvane::presets::Controller> GravlokAudioProcessorEditor::makePresetController()
{
    using orvane::presets::Controller;
    return std::make_unique<Controller> (presetProvider.get(), this, Controller::Style {}, Controller::Options {});
}

// Null once the controller has been released, so callers check the result.
juce::Component* GravlokAudioProcessorEditor::presetBar() const
{
    return presetController != nullptr ? &presetController->getBar() : nullptr;
}

//==============================================================================
void GravlokAudioProcessorEditor::resized()
{
    rebuildBackgroundCache();
    const auto layout = EditorLayout::compute (getWidth(), getHeight());

    inputMeterBounds = layout.inputMeter;
    outputMeterBounds = layout.outputMeter;
    inputKnob.setBounds (layout.inputKnob);
    gateKnob.setBounds (layout.gateKnob);
    outputKnob.setBounds (layout.outputKnob);
    inputLabel.setBounds (layout.inputLabel);
    gateLabel.setBounds (layout.gateLabel);
    outputLabel.setBounds (layout.outputLabel);

    if (auto* bar = presetBar())
        bar->setBounds (layout.presetBar);

    monoStereoButton.setBounds (layout.monoStereoButton);
    tunerButton.setBounds (layout.tunerButton);
    wordmarkButton.setBounds (layout.wordmark);
    // The icon is a child of the button, so its area is shifted from editor to button coordinates:
    // an icon at (710, 55) in a button at (700, 50) goes to (10, 5).
    tunerButtonIcon.setBounds (EditorLayout::tunerIconArea (layout.tunerButton).toNearestInt() - layout.tunerButton.getPosition());

    for (size_t i = 0; i < tabButtons.size(); ++i)
        tabButtons[i]->setBounds (layout.tabs[i]);

    juce::Component* const views[] = { pedalsView.get(), ampView.get(), cabView.get(), sfxView.get() };

    for (auto* view : views)
        if (view != nullptr)
            view->setBounds (layout.views);

    // setBounds() calls resized() only when the size changes, so it is called explicitly here to
    // lay the view out after the button refresh.
    if (sfxView != nullptr)
    {
        sfxView->refreshStereoModeButton();
        sfxView->resized();
    }

    if (tunerClickCatcher != nullptr)
        tunerClickCatcher->setBounds (layout.fullWindow);

    if (tunerView != nullptr)
        tunerView->setBounds (layout.tunerView);

    if (devPanel != nullptr)
        devPanel->setBounds (layout.stageCard);

    // Follows the setBounds() above because it empties the card's bounds again when the card
    // should be hidden.
    updateDevCardVisibility();
    refreshMonoStereoButton();

    for (auto& host : openDialogs)
        host->setBounds (layout.fullWindow);

    // Comes last, since updateDevCardVisibility() may just have raised the stage card to the
    // front.
    bringOverlaysToFront();
}

// Renders the picture once at the window's pixel size, so that paint() need not resample the full
// image each time. With no picture or an empty window the cache is dropped and paint() fills with
// black.
void GravlokAudioProcessorEditor::rebuildBackgroundCache()
{
    const auto w = getWidth(), h = getHeight();

    if (! backgroundImage.isValid() || w < 1 || h < 1)
    {
        backgroundCache = {};
        return;
    }

    // Cached at the display's pixel density, so a 2x screen gets a sharp background too.
    const auto pixelW = juce::roundToInt ((float) w * backgroundCacheScale);
    // At a scale of 1.5, a 992 x 720 editor gets a 1488 x 1080 cache.
    const auto pixelH = juce::roundToInt ((float) h * backgroundCacheScale);

    // Only the pixel size is compared, so a new background picture of the same window size would
    // need the cache cleared first.
    if (backgroundCache.isValid() && backgroundCache.getWidth() == pixelW && backgroundCache.getHeight() == pixelH)
        return;

    juce::Image cache (juce::Image::ARGB, pixelW, pixelH, true);
    {
        // The inner scope ends the drawing context before the image is handed over.
        juce::Graphics g (cache);
        g.fillAll (juce::Colours::black);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        const auto source = EditorLayout::coverSourceArea (backgroundImage.getWidth(), backgroundImage.getHeight(), w, h);
        g.drawImage (backgroundImage, 0, 0, pixelW, pixelH, source.getX(), source.getY(), source.getWidth(), source.getHeight());
    }
    backgroundCache = cache;
}

void GravlokAudioProcessorEditor::paint (juce::Graphics& g)
{
    // The true pixel scale is known only from the context being painted, so a move to a display
    // with another density is noticed here and the cache rebuilt before it is drawn.
    if (const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor(); scale != backgroundCacheScale)
    {
        backgroundCacheScale = scale;
        rebuildBackgroundCache();
    }

    if (backgroundCache.isValid())
        g.drawImage (backgroundCache, getLocalBounds().toFloat());
    else
        g.fillAll (juce::Colours::black);

    paintLevelMeter (g, inputMeterBounds, inputMeterLevel);
    paintLevelMeter (g, outputMeterBounds, outputMeterLevel);

    // Under the children, so the stage card and a dialog's backdrop cover the dot as they cover
    // the rest of the top bar; no top-bar control reaches into it.
    if (juce::isPositiveAndBelow (activeTab, (int) tabButtons.size()))
    {
        g.setColour (juce::Colours::white);
        g.fillEllipse (EditorLayout::activeTabDot (tabButtons[(size_t) activeTab]->getBounds()).toFloat());
    }
}

void GravlokAudioProcessorEditor::paintLevelMeter (juce::Graphics& g, juce::Rectangle<int> bounds, float level) const
{
    const auto area = bounds.toFloat();
    g.setColour (juce::Colour (0xff2d2d2d));
    g.fillRoundedRectangle (area, 3.0f);

    const auto l = juce::jlimit (0.0f, 1.0f, level);
    // Filled height in pixels, measured from the bottom: level 0.5 in a 160 px track gives 80.
    // Half a pixel or less draws only the dark track.
    const auto m = area.getHeight() * l;

    if (m <= 0.5f)
        return;

    const auto height = juce::jmax (area.getHeight(), 1.0f);
    // Louder levels are also more opaque: 0.5 gives 0.18 + 0.41 = 0.59, and full level gives 1.0.
    const auto alpha = juce::jlimit (0.0f, 1.0f, 0.18f + 0.82f * l);
    const auto red = juce::Colour (0xffc01c2c).withAlpha (alpha);
    const auto white = juce::Colours::white.withAlpha (alpha);

    // The gradient spans the whole track, not the filled part, so red appears only near the top.
    // In a 160 px track it is red down to 8 px (0.05) and white from 24 px (0.15), so the tint
    // starts above level 0.85.
    juce::ColourGradient gradient (red, area.getCentreX(), area.getY(), white, area.getCentreX(), area.getBottom(), false);
    gradient.clearColours();
    gradient.addColour (0.0, red);
    gradient.addColour (juce::jlimit (0.0, 1.0, 8.0 / height), red);
    gradient.addColour (juce::jlimit (0.0, 1.0, 24.0 / height), white);
    gradient.addColour (1.0, white);

    // Restores the clip on return, so that the second meter and the tab dot are not cut off by it.
    juce::Graphics::ScopedSaveState clip (g);
    g.reduceClipRegion (bounds);
    g.setGradientFill (gradient);
    g.fillRoundedRectangle (area.withTop (area.getBottom() - m), 3.0f);
}

void GravlokAudioProcessorEditor::paintOverChildren (juce::Graphics& g)
{
    // A start time of zero means that no flash is running.
    if (auto* bar = presetBar(); bar != nullptr && presetFlashStartMs != 0)
    {
        // Unsigned subtraction followed by the signed cast keeps the elapsed time right when the
        // millisecond counter wraps round.
        const auto elapsed = (juce::int32) (juce::Time::getMillisecondCounter() - presetFlashStartMs);

        if (elapsed < 300)
        {
            // Fades linearly over 300 ms: at 150 ms the fade is 0.5, so the overlay's alpha is
            // 0.15.
            const auto fade = juce::jlimit (0.0f, 1.0f, 1.0f - (float) elapsed / 300.0f);
            g.setColour (juce::Colour (0xff7a7a7a).withAlpha (0.3f * fade));
            g.fillRoundedRectangle (bar->getBounds().toFloat(), 12.0f);
        }
        else
        {
            presetFlashStartMs = 0;
        }
    }

}
