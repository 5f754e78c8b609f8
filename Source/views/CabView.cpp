/*
 * Builds the cabinet page and ties its controls to the processor's parameters, mostly through
 * attachments. Two links are made by hand: the EQ switch, which shows the inverse of its bypass
 * parameter, and the blend, which blendMemory reconciles with the two cabinet power switches.
 * Periodic calls to tick drive the value labels, the EQ card, the selector flashes and the unmud
 * halo. A replaced state tree may be reported on any thread; it is counted there and handled on
 * the message thread, where the blend memory is reseeded, so a loaded blend is not mistaken for
 * the result of a power change.
 */
#include "views/CabView.h"

#include "engine/FactoryCabs.h"
#include "processor/GravlokAudioProcessor.h"
#include "ui/AnimationRegistries.h"
#include "ui/MasterKnobLookAndFeel.h"
#include "ui/NoDrawLookAndFeel.h"
#include "ui/RandoButtonLookAndFeel.h"
#include "ui/SharedFonts.h"
#include "ui/SharedUntilShutdown.h"
#include "views/CabEqCard.h"
#include "views/CabViewLookAndFeels.h"
#include "views/ViewLayout.h"

#include <BinaryData.h>

namespace
{
const juce::Colour unmudPink { 0xffff5aa8 };

juce::Rectangle<int> layoutBounds (const char* name)
{
    const auto b = ViewLayout::find (ViewLayout::Cab::controls, name);
    return { b.x, b.y, b.width, b.height };
}

// Reads the parameter's own value rather than the knob's position, and gives an empty string when
// the id is unknown.
juce::String rawText (GravlokAudioProcessor& processor, const char* id, juce::String (*format) (float))
{
    const auto* raw = processor.parameters.getRawParameterValue (id);
    return raw != nullptr ? format (raw->load()) : juce::String();
}

void setCentredWhiteLabel (juce::Label& label)
{
    label.setJustificationType (juce::Justification::centred);
    label.setFont (makeMontserratMediumFont (18.0f));
    label.setColour (juce::Label::textColourId, juce::Colours::white);
}
} // namespace

//==============================================================================
CabView::CabView (GravlokAudioProcessor& p, MasterKnobLookAndFeel& knobLookAndFeel)
    : TabView (BinaryData::CAB_BG_png, (size_t) BinaryData::CAB_BG_pngSize),
      processor (p),
      cab1Phase (p.parameters, "cab1PhaseFlip"), cab2Phase (p.parameters, "cab2PhaseFlip"),
      cab1Power (p.parameters, "cab1On"), cab2Power (p.parameters, "cab2On")
{
    auto& parameters = processor.parameters;
    // These pointers are looked up once and can be null if an id is missing, so they are read
    // through isRawOn, which treats null as off.
    rawCab1On = parameters.getRawParameterValue ("cab1On");
    rawCab2On = parameters.getRawParameterValue ("cab2On");
    rawUnmudOn = parameters.getRawParameterValue ("unmudOn");
    rawCabEqBypass = parameters.getRawParameterValue ("cabEqBypass");

    viewLookAndFeel = std::make_unique<CabViewLNF>();
    setLookAndFeel (viewLookAndFeel.get());
    setOpaque (false);
    // Has to exist before setupLinearSlider runs, which hands it to the blend and room sliders.
    sliderLookAndFeel = std::make_unique<XYSliderLookAndFeel>();

    selector1 = std::make_unique<CabSelector> (processor, "cab1Index", "CAB 1");
    selector2 = std::make_unique<CabSelector> (processor, "cab2Index", "CAB 2");
    // Both selectors pick from the processor's one user list, so a list published by one can move
    // or drop the file chosen in the other. Each lambda looks up its counterpart when it runs, not
    // when it is made.
    selector1->onUserListPublished = [this] (const juce::StringArray& previous) { selector2->followNewUserList (previous); };
    selector2->onUserListPublished = [this] (const juce::StringArray& previous) { selector1->followNewUserList (previous); };

    for (juce::Component* c : { (juce::Component*) selector1.get(), (juce::Component*) selector2.get(),
                                (juce::Component*) &cab1Power, (juce::Component*) &cab2Power,
                                (juce::Component*) &cab1Phase, (juce::Component*) &cab2Phase })
        addAndMakeVisible (c);

    // An unknown id leaves the button unattached. The attachments are kept in a vector so that the
    // destructor can drop them before the buttons go.
    const auto attachButton = [this, &parameters] (juce::Button& button, const char* id)
    {
        if (auto* parameter = parameters.getParameter (id))
            buttonAttachments.push_back (std::make_unique<juce::ButtonParameterAttachment> (*parameter, button));
    };

    attachButton (cab1Power, "cab1On");
    attachButton (cab2Power, "cab2On");

    const std::tuple<InteractiveSlider*, juce::Label*, const char*, const char*, bool> knobs[] {
        { &cab1Level, &cab1LevelLabel, "VOL", "cab1Vol", false },
        { &cab1Delay, &cab1DelayLabel, "DELAY", "cab1Delay", true },
        { &cab2Level, &cab2LevelLabel, "VOL", "cab2Vol", false },
        { &cab2Delay, &cab2DelayLabel, "DELAY", "cab2Delay", true },
    };

    for (const auto& [knob, label, name, id, isDelay] : knobs)
    {
        knob->setLookAndFeel (&knobLookAndFeel);
        setupKnob (*knob, *label, name);

        if (isDelay)
            knob->setDragSensitivity (2200, 17600);
    }

    for (const auto& [knob, label, name, id, isDelay] : knobs)
    {
        // Copied to a plain local because capturing a structured binding in a lambda is not
        // portable before C++20. The pointer stays valid since it refers to a string literal.
        const auto parameterID = id;
        auto format = isDelay ? &CabChoices::delayText : &CabChoices::levelText;
        valueLabels.push_back (std::make_unique<KnobValueLabel> (*knob, *label, [this, parameterID, format]
                                                                 { return rawText (processor, parameterID, format); },
                                                                 true, name, 2.5, 0.15));
    }

    // Chains onto the drag handlers already present and calls them first; assigning directly would
    // drop them. By the same token, a plain assignment to onDragStart or onDragEnd after this loop
    // would lose the hover handling.
    for (const auto& knob : knobs)
    {
        auto* slider = std::get<0> (knob);
        auto previousStart = slider->onDragStart;
        auto previousEnd = slider->onDragEnd;

        slider->onDragStart = [slider, previousStart]
        {
            if (previousStart)
                previousStart();
            setHoverForced (slider, true);
        };

        // A drag can end with the pointer well away from the knob, so hover stays forced only if
        // the pointer is still over it.
        slider->onDragEnd = [slider, previousEnd]
        {
            if (previousEnd)
                previousEnd();
            setHoverForced (slider, slider->isMouseOver (true));
        };
    }

    setupLinearSlider (blendSlider);
    setupLinearSlider (roomSlider);
    blendSlider.getProperties().set ("orvHideProgressFill", true);

    setCentredWhiteLabel (roomLabel);
    addAndMakeVisible (roomLabel);
    valueLabels.push_back (std::make_unique<KnobValueLabel> (roomSlider, roomLabel, [this] { return CabChoices::roomText (roomSlider.getValue()); },
                                                             true, "ROOM", 2.5, 0.15));

    setCentredWhiteLabel (blendReadout);
    addAndMakeVisible (blendReadout);
    // Set before the slider is attached, so that the value the attachment brings in also reaches
    // the readout.
    blendSlider.onValueChange = [this] { updateBlendReadout(); };
    updateBlendReadout();

    const std::pair<juce::Slider*, const char*> sliders[] {
        { &cab1Level, "cab1Vol" }, { &cab1Delay, "cab1Delay" }, { &cab2Level, "cab2Vol" },
        { &cab2Delay, "cab2Delay" }, { &blendSlider, "cabBlend" }, { &roomSlider, "shortRoomMix" },
    };

    // Attaching gives each slider its parameter's range and current value. The null argument means
    // no undo manager takes part.
    for (const auto& [slider, id] : sliders)
        if (auto* parameter = parameters.getParameter (id))
            sliderAttachments.push_back (std::make_unique<juce::SliderParameterAttachment> (*parameter, *slider, nullptr));

    attachButton (cab1Phase, "cab1PhaseFlip");
    attachButton (cab2Phase, "cab2PhaseFlip");

    // Starts the memory from the parameter's present value, so the first power change does not
    // work from a default.
    if (const auto* blend = parameters.getRawParameterValue ("cabBlend"))
        blendMemory.savedBlend = blend->load();
    // Must follow the attachments: they put the slider at the parameter's value, and this moves it
    // to the position that suits the power switches.
    updateBlendSlider();

    eqCard = std::make_unique<EqCard> (processor);
    addAndMakeVisible (*eqCard);

    addAndMakeVisible (eqHotspot);
    eqHotspot.setClickingTogglesState (true);
    eqHotspot.setLookAndFeel (&sharedNoDrawLookAndFeel());
    // The cast gives null if the parameter is missing or of another type, and isEqActive then
    // reports off. A button attachment would not fit here, because the switch is on when the
    // bypass is off.
    cabEqBypass = dynamic_cast<juce::AudioParameterBool*> (parameters.getParameter ("cabEqBypass"));
    syncEqBypassButton();

    addAndMakeVisible (unmudHotspot);
    unmudHotspot.setClickingTogglesState (true);
    unmudHotspot.setLookAndFeel (&sharedNoDrawLookAndFeel());

    if (auto* unmud = parameters.getParameter ("unmudOn"))
        unmudAttachment = std::make_unique<juce::ButtonParameterAttachment> (*unmud, unmudHotspot);

    addAndMakeVisible (randoButton);
    randoButton.setClickingTogglesState (false);
    randoButton.setButtonText ("RANDO");
    randoButton.setLookAndFeel (&sharedRandoButtonLookAndFeel());
    registerHover (&randoButton, false);
    randoButton.onClick = [this] { randomizeCabs(); };
    randoButton.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    randoButton.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    randoButton.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);

    eqHotspot.onClick = [this] { eqHotspotClicked(); };

    syncEqBypassButton();
    repaint (eqHotspot.getBounds());
    refreshEqCard();

    blendMemory.bothOn = isRawOn (rawCab1On) && isRawOn (rawCab2On);
    // Made here because creating the first weak reference to an object is not thread-safe in JUCE;
    // valueTreeRedirected then only copies it. The listener is added last, so a callback finds a
    // finished view.
    selfForOtherThreads = this;
    processor.parameters.state.addListener (this);
}

CabView::~CabView()
{
    // Removed first, so that no further state change reaches the view while it is being taken
    // apart.
    processor.parameters.state.removeListener (this);

    // JUCE requires that no component still uses a look-and-feel when it is destroyed. Some of
    // these are members of this view and others are shared or passed in, so all are detached
    // before anything is released.
    for (juce::Component* c : { (juce::Component*) &cab1Level, (juce::Component*) &cab1Delay, (juce::Component*) &cab2Level,
                                (juce::Component*) &cab2Delay, (juce::Component*) &blendSlider, (juce::Component*) &roomSlider,
                                (juce::Component*) &eqHotspot, (juce::Component*) &unmudHotspot, (juce::Component*) &randoButton })
        c->setLookAndFeel (nullptr);

    setLookAndFeel (nullptr);

    // Attachments and value labels go before the controls they serve, the card last.
    buttonAttachments.clear();
    sliderAttachments.clear();
    valueLabels.clear();
    unmudAttachment.reset();
    selector2.reset();
    selector1.reset();
    eqCard.reset();
}

void CabView::setupKnob (InteractiveSlider& knob, juce::Label& label, const juce::String& name)
{
    knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    addAndMakeVisible (knob);
    registerHover (&knob, false);

    label.setText (name, juce::dontSendNotification);
    setCentredWhiteLabel (label);
    addAndMakeVisible (label);
}

// There is no text box because the value is shown in a separate label below the slider.
void CabView::setupLinearSlider (InteractiveSlider& slider)
{
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // A click on the track does not make the value jump; a drag starts from the value already
    // there.
    slider.setSliderSnapsToMousePosition (false);
    slider.setLookAndFeel (sliderLookAndFeel.get());
    addAndMakeVisible (slider);
    slider.setDragSensitivity (425, 3400);
}

//==============================================================================
bool CabView::isRawOn (const std::atomic<float>* raw) const noexcept
{
    return raw != nullptr && raw->load() > 0.5f;
}

// Inverts the bypass parameter: bypass off means the EQ is active. A missing parameter counts as
// inactive.
bool CabView::isEqActive() const
{
    return cabEqBypass != nullptr && ! cabEqBypass->get();
}

void CabView::updateBlendReadout()
{
    blendReadout.setText (CabChoices::blendReadout ((float) blendSlider.getValue()), juce::dontSendNotification);
}

// Lets blendMemory decide what a power change does to the blend. It returns a value only when one
// should be written, and that value goes out as an ordinary host-visible parameter change.
// Everything here uses the normalised 0 to 1 value that setValueNotifyingHost expects.
void CabView::syncBlendWithCabEnables()
{
    auto* blend = processor.parameters.getParameter ("cabBlend");

    if (blend == nullptr)
        return;

    const auto on1 = isRawOn (rawCab1On), on2 = isRawOn (rawCab2On);

    // A power change posted by a whole new state: that state's blend stands.
    if (const auto generation = stateGeneration.load(); generation != seenStateGeneration)
    {
        // Stores the number that was compared rather than reading the counter again. If 3 was
        // seen, 4 is loaded and the counter reaches 5 meanwhile, 4 is stored and the next call
        // still notices the newer state.
        seenStateGeneration = generation;
        blendMemory.reseed (on1, on2, blend->getValue());
        return;
    }

    if (const auto write = blendMemory.powerChanged (on1, on2, blend->getValue()))
        blend->setValueNotifyingHost (*write);
}

void CabView::updateBlendSlider()
{
    const auto on1 = isRawOn (rawCab1On), on2 = isRawOn (rawCab2On);
    const auto* raw = processor.parameters.getRawParameterValue ("cabBlend");

    // Set silently, because this position can differ from the parameter when a cabinet is off, and
    // a notification would make the slider attachment write it back. A missing parameter centres
    // the slider at 0.5.
    blendSlider.setValue (CabChoices::blendSliderPosition (on1, on2, raw != nullptr ? raw->load() : 0.5f), juce::dontSendNotification);
    // The silent change above did not trigger onValueChange, so the readout is refreshed by hand.
    updateBlendReadout();
    // Blending needs two sources, so the slider responds only while both cabinets are on.
    blendSlider.setEnabled (on1 && on2);
}

void CabView::syncWithNewState()
{
    // Marks the state as seen before the blend is reseeded, so a later power change is handled as
    // a user's change and not as part of this load.
    seenStateGeneration = stateGeneration.load();

    if (auto* blend = processor.parameters.getParameter ("cabBlend"))
        blendMemory.reseed (isRawOn (rawCab1On), isRawOn (rawCab2On), blend->getValue());

    selector1->syncFromProcessor();
    selector2->syncFromProcessor();
    updateBlendSlider();
}

void CabView::valueTreeRedirected (juce::ValueTree&)
{
    // Any thread (a host restores state on its own): count it now, act on the message thread.
    ++stateGeneration;

    // Captures the weak reference instead of this, so a view closed before the message runs is
    // skipped.
    juce::MessageManager::callAsync ([safeThis = selfForOtherThreads]
    {
        if (safeThis != nullptr)
            safeThis->syncWithNewState();
    });
}

//==============================================================================
void CabView::syncEqBypassButton()
{
    const auto active = isEqActive();

    // Sent without notification, so matching the button to the parameter cannot return as a click
    // and write the parameter again.
    if (eqHotspot.getToggleState() != active)
        eqHotspot.setToggleState (active, juce::dontSendNotification);
}

void CabView::eqHotspotClicked()
{
    // The button has already flipped by the time onClick runs, so this is the wanted new state.
    // Clicking an unlit switch gives true here and writes 0 to the bypass.
    const auto active = eqHotspot.getToggleState();

    if (cabEqBypass != nullptr)
    {
        // The gesture pair lets a host record the click as one complete edit.
        cabEqBypass->beginChangeGesture();
        cabEqBypass->setValueNotifyingHost (active ? 0.0f : 1.0f);
        cabEqBypass->endChangeGesture();
    }

    // Reads back from the parameter; if there is none, the switch returns to off instead of
    // staying lit.
    syncEqBypassButton();
    refreshEqCard();
    repaint (eqHotspot.getBounds());

    if (eqCard != nullptr)
        eqCard->repaint();
}

void CabView::refreshEqCard()
{
    if (eqCard == nullptr)
        return;

    eqCard->setEqActive (isEqActive());
    eqCard->setUnmudActive (isRawOn (rawUnmudOn));
    eqCard->repaint();
}

//==============================================================================
void CabView::randomizeCabs()
{
    if (selector1 == nullptr || selector2 == nullptr)
        return;

    // Each cabinet draws from the list of its own mode, so one may pick among user files while the
    // other picks factory entries. Both current numbers are read and both picks made before either
    // selection changes.
    const auto factoryCount = CabSelector::factoryCabCount();
    const auto userCount = processor.getUserIRNames().size();
    const auto n1 = selector1->isUserSource() ? userCount : factoryCount;
    const auto n2 = selector2->isUserSource() ? userCount : factoryCount;
    const auto cur1 = selector1->getSelectedNumber(), cur2 = selector2->getSelectedNumber();

    const auto pick1 = CabChoices::pickRandomIndex (n1, cur1, 0);
    // Numbers can only clash when both cabinets use the same list. If both are in user mode and
    // cabinet 1 draws 4, then 4 is passed along for cabinet 2; in different modes 4 names two
    // different responses, so 0 is passed, which is no entry in a 1-based list.
    const auto sameMode = selector1->isUserSource() == selector2->isUserSource();
    const auto pick2 = CabChoices::pickRandomIndex (n2, cur2, sameMode && pick1 ? *pick1 : 0);

    const auto apply = [] (CabSelector& selector, std::optional<int> pick, int current)
    {
        // An empty pick, or one equal to the current number, changes nothing and reports false, so
        // that cabinet does not flash.
        if (! pick || *pick == current)
            return false;

        if (selector.isUserSource())
            selector.selectUserCab (*pick);
        else
            selector.selectFactoryCab (*pick);

        return true;
    };

    const auto changed1 = apply (*selector1, pick1, cur1);
    const auto changed2 = apply (*selector2, pick2, cur2);

    if (changed1)
        selector1->startFlash();
    if (changed2)
        selector2->startFlash();
}

bool CabView::isUserSource (int cab)       { return getSelector (cab).isUserSource(); }
int CabView::getSelectedNumber (int cab)   { return getSelector (cab).getSelectedNumber(); }

// Applies a stored choice even when the lists have changed since. The index is raised to at least
// 1 and capped at the list's length: user entry 9 with 5 files loaded becomes 5, and 0 becomes 1.
// A user choice with no files loaded falls back to factory entry 1.
void CabView::applyPresetCabSelection (int cab, bool useUser, int index, bool forceFactoryDefault)
{
    auto& selector = getSelector (cab);

    if (forceFactoryDefault)
    {
        selector.selectFactoryCab (1);
        return;
    }

    index = juce::jmax (1, index);

    if (useUser)
    {
        if (const auto count = processor.getUserIRNames().size(); count > 0)
            selector.selectUserCab (juce::jmin (count, index));
        else
            selector.selectFactoryCab (1);
        return;
    }

    selector.selectFactoryCab (juce::jmin (CabSelector::factoryCabCount(), index));
}

//==============================================================================
void CabView::tick (juce::uint32 nowMs, float level)
{
    for (auto& label : valueLabels)
        label->tick (nowMs);

    if (eqCard != nullptr)
        eqCard->tick (nowMs);

    // The stored level moves only when a repaint is asked for, so slow drift still adds up: from
    // 0.500, a level of 0.506 is ignored, but 0.512 repaints.
    if (std::abs (level - lastUnmudLevel) > 0.01f)
    {
        lastUnmudLevel = level;
        // The margin of 24 matches the halo's reach in paintUnmudActivity; a smaller one would
        // leave stale pixels at the rim.
        repaint (unmudHotspot.getBounds().expanded (24));
    }

    for (auto* selector : { selector1.get(), selector2.get() })
    {
        // Checked on each tick because a host can move the cabinet index at any moment, and the
        // attachment then changes the box's text without telling this view.
        selector->keepUserTextShown();

        if (selector->isFlashing (nowMs))
            repaint (selector->getBounds());
    }
}

void CabView::paintUnmudActivity (juce::Graphics& g) const
{
    // A pink halo around the lit switch that swells with the depth of the cut.
    if (! isRawOn (rawUnmudOn) || lastUnmudLevel <= 0.001f)
        return;

    const auto area = unmudHotspot.getBounds().toFloat();
    // Clamped so that the alpha computed from it stays between 0 and 0.5.
    const auto level = juce::jlimit (0.0f, 1.0f, lastUnmudLevel);
    const auto centre = area.getCentre();
    const auto inner = juce::jmin (area.getWidth(), area.getHeight()) * 0.5f;
    const auto reach = inner + 24.0f;   // inside the area the tick repaints
    // A radial gradient, clear at the centre and the rim and strongest at the switch's edge. For a
    // 40 by 40 switch, inner is 20 and reach 44, so the peak sits about 0.45 of the way out.
    juce::ColourGradient halo (unmudPink.withAlpha (0.0f), centre, unmudPink.withAlpha (0.0f), centre.translated (reach, 0.0f), true);
    halo.addColour (inner / reach, unmudPink.withAlpha (0.5f * level));
    g.setGradientFill (halo);
    g.fillEllipse (juce::Rectangle<float> (reach * 2.0f, reach * 2.0f).withCentre (centre));
}

// The two hotspots use a look-and-feel that draws nothing, so their lit pictures are painted here,
// above the children. The halo goes first to stay beneath them.
void CabView::paintOverChildren (juce::Graphics& g)
{
    paintUnmudActivity (g);

    if (isEqActive())
        g.drawImage (pictureStore->get ("CAB_EQLED_ON_png"), eqHotspot.getBounds().toFloat(), juce::RectanglePlacement::stretchToFit);

    if (isRawOn (rawUnmudOn))
        g.drawImage (pictureStore->get ("CAB_BRASKLED_ON_png"), unmudHotspot.getBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
}

void CabView::resized()
{
    selector1->setBounds (layoutBounds ("cab1Selector"));
    randoButton.setBounds (layoutBounds ("randoButton"));
    selector2->setBounds (layoutBounds ("cab2Selector"));

    const std::pair<juce::Component*, juce::Label*> knobs[] {
        { &cab1Level, &cab1LevelLabel }, { &cab1Delay, &cab1DelayLabel }, { &cab2Level, &cab2LevelLabel }, { &cab2Delay, &cab2DelayLabel },
    };
    // Runs parallel to the array above: both must keep the same order and length, or a knob takes
    // another's place.
    const char* const knobNames[] { "cab1Level", "cab1Delay", "cab2Level", "cab2Delay" };

    for (size_t i = 0; i < 4; ++i)
    {
        const auto b = ViewLayout::find (ViewLayout::Cab::controls, knobNames[i]);
        const auto label = ViewLayout::Cab::knobLabel (b);
        knobs[i].first->setBounds (b.x, b.y, b.width, b.height);
        knobs[i].second->setBounds (label.x, label.y, label.width, label.height);
    }

    cab1Power.setBounds (layoutBounds ("cab1Power"));
    cab1Phase.setBounds (layoutBounds ("cab1Phase"));
    cab2Power.setBounds (layoutBounds ("cab2Power"));
    cab2Phase.setBounds (layoutBounds ("cab2Phase"));

    blendSlider.setBounds (layoutBounds ("blendSlider"));
    // Placed from the slider's fresh bounds, so the slider must be positioned first; the same
    // holds for the room label below.
    blendReadout.setBounds (blendSlider.getX(), blendSlider.getBottom(), blendSlider.getWidth(), 24);
    roomSlider.setBounds (layoutBounds ("roomSlider"));
    roomLabel.setBounds (roomSlider.getX(), roomSlider.getBottom(), roomSlider.getWidth(), 24);

    eqHotspot.setBounds (layoutBounds ("eqHotspot"));
    unmudHotspot.setBounds (layoutBounds ("unmudHotspot"));

    if (eqCard != nullptr)
        eqCard->setBounds (layoutBounds ("eqCard"));
}
