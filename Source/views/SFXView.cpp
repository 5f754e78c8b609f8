/*
 * Builds the rack tab from pictures and ties its knobs and switches to the processor's parameters.
 * The delay time knob is wired by hand because it serves two parameters, the reverb decay knob
 * because its parameter stores a position while the knob works in seconds; the other knobs use
 * slider attachments. The Knob enum is the shared index for knobs, layout entries and read-outs.
 * delayKnobShowsDivisions records which parameter the delay time knob serves, and
 * refreshDelayTimeKnob changes it only between drags.
 */
#include "views/SFXView.h"

#include "processor/GravlokAudioProcessor.h"
#include "ui/RackKnobValueOverlay.h"
#include "ui/SharedFonts.h"
#include "views/RackValueTexts.h"
#include "views/ReverbDecayRange.h"
#include "views/ViewAttachments.h"
#include "views/ViewLayout.h"

#include <BinaryData.h>

namespace
{
struct KnobEntry
{
    const char* control;      // its name in the layout table
    const char* parameterId;  // the delay time knob also drives "delayRackDivision"
};

// Entries must stand in the order of the Knob enum: resized and setUpReadouts look them up by knob
// index, so a swapped pair would place each knob in the other's area and show the other's value.
constexpr std::array<KnobEntry, SFXView::numKnobs> knobEntries { {
    { "delayTime", "delayRackTime" },
    { "delayFeedback", "delayRackFeedback" },
    { "delayModDepth", "delayRackModDepth" },
    { "delayMix", "delayRackMix" },
    { "delayLevel", "delayRackLevel" },
    { "reverbPredelay", "reverbRackPredelay" },
    { "reverbDecay", "reverbRackDecay" },
    { "reverbHighPass", "reverbRackHpf" },
    { "reverbLowPass", "reverbRackLpf" },
    { "reverbMix", "reverbRackMix" },
    { "reverbShimmer", "reverbRackShimmer" },
    { "chorusRate", "chorusRackRate" },
    { "chorusDepth", "chorusRackDepth" },
    { "chorusMix", "chorusRackMix" },
} };

juce::Rectangle<int> boundsOf (const char* control)
{
    const auto b = ViewLayout::find (ViewLayout::Rack::controls, control);
    return { b.x, b.y, b.width, b.height };
}

juce::Image picture (const char* data, int size)
{
    return PictureStore::share()->get (data, (size_t) juce::jmax (0, size));
}

/** The parameter's default as a legal plain value (a choice's default index). */
float plainDefault (const juce::RangedAudioParameter& parameter)
{
    // Snapping removes the float error of the round trip. For a choice of 12 entries with default
    // index 3, 3/11 converts back to about 3 and snaps to exactly 3.
    return parameter.getNormalisableRange().snapToLegalValue (parameter.convertFrom0to1 (parameter.getDefaultValue()));
}

void setPlainValueAsGesture (juce::RangedAudioParameter& parameter, float plainValue)
{
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (plainValue));
    parameter.endChangeGesture();
}

/** The knob's seconds range built on the decay scale, in the slider's double precision. */
juce::NormalisableRange<double> decayKnobRange()
{
    // The lambdas hold their own copy of the range, because this local one is gone when the slider
    // calls them.
    const auto decay = makeReverbDecayRange();
    juce::NormalisableRange<double> range (
        decay.start, decay.end,
        [decay] (double, double, double proportion) { return (double) decay.convertFrom0to1 ((float) proportion); },
        [decay] (double, double, double seconds) { return (double) decay.convertTo0to1 ((float) seconds); },
        [decay] (double, double, double seconds) { return (double) decay.snapToLegalValue ((float) seconds); });
    range.interval = decay.interval;
    return range;
}
} // namespace

// The picture list fills Pictures by position, so it must keep the order of that struct's fields.
// The looks read from pictures, and members are initialised in the order the class declares them,
// so pictures has to stay declared ahead of the looks.
SFXView::SFXView (GravlokAudioProcessor& p)
    : TabView (BinaryData::GRA_RACK_BG_png, (size_t) BinaryData::GRA_RACK_BG_pngSize),
      processor (p),
      pictures { picture (BinaryData::GRA_RACK_REV_SWITCH_ON_png, BinaryData::GRA_RACK_REV_SWITCH_ON_pngSize),
                 picture (BinaryData::GRA_RACK_DLY_SWITCH_ON_png, BinaryData::GRA_RACK_DLY_SWITCH_ON_pngSize),
                 picture (BinaryData::GRA_RACK_CHO_SWITCH_ON_png, BinaryData::GRA_RACK_CHO_SWITCH_ON_pngSize),
                 picture (BinaryData::GRA_RACK_DLY_SWITCH_MS_png, BinaryData::GRA_RACK_DLY_SWITCH_MS_pngSize),
                 picture (BinaryData::GRA_RACK_DLY_LED_SYNC_ON_png, BinaryData::GRA_RACK_DLY_LED_SYNC_ON_pngSize),
                 picture (BinaryData::GRA_RACK_DLY__CHO_png, BinaryData::GRA_RACK_DLY__CHO_pngSize),
                 picture (BinaryData::GRA_RACK_DLY__VIB_png, BinaryData::GRA_RACK_DLY__VIB_pngSize),
                 picture (BinaryData::GRA_RACK_CHO_LED_ON_png, BinaryData::GRA_RACK_CHO_LED_ON_pngSize),
                 picture (BinaryData::GRA_RACK_DLY_KNOB_png, BinaryData::GRA_RACK_DLY_KNOB_pngSize),
                 picture (BinaryData::GRA_RACK_REV_KNOB_png, BinaryData::GRA_RACK_REV_KNOB_pngSize),
                 picture (BinaryData::GRA_RACK_CHO_KNOB_png, BinaryData::GRA_RACK_CHO_KNOB_pngSize) },
      delayLook (pictures.delayKnob), reverbLook (pictures.reverbKnob), chorusLook (pictures.chorusKnob),
      delayTimeParameter (p.parameters.getParameter ("delayRackTime")),
      delayDivisionParameter (p.parameters.getParameter ("delayRackDivision")),
      decayParameter (p.parameters.getParameter ("reverbRackDecay"))
{
    auto& state = processor.parameters;

    // TIME. Children are added in z-order.
    for (auto knob : { delayTime, delayFeedback, delayModDepth, delayMix, delayLevel })
        setUpKnob (knob, delayLook);

    delayPower = std::make_unique<ImageToggleButton> (state, "delayRackOn", pictures.delayPower, true);
    delayModMode = std::make_unique<ImageStateButton> (state, "delayRackModMode", pictures.modChorus, pictures.modVibrato);
    delayStereo = std::make_unique<ImageToggleButton> (state, "delayRackStereoMode", pictures.delayMono, true);
    delayStereo->setInverted (true);   // the mono picture, shown while the switch is off
    delaySync = std::make_unique<ImageToggleButton> (state, "delayRackSync", pictures.delaySync, true);

    for (auto* control : std::initializer_list<juce::Component*> { delayPower.get(), delayModMode.get(), delayStereo.get(), delaySync.get() })
        addAndMakeVisible (control);

    // delayTime gets no attachment: one would tie it to a single parameter, while
    // setUpDelayTimeKnob and refreshDelayTimeKnob let it change over.
    attach (delayFeedback, "delayRackFeedback");
    attach (delayModDepth, "delayRackModDepth");
    attach (delayMix, "delayRackMix");
    attach (delayLevel, "delayRackLevel");
    setUpDelayTimeKnob();
    // The toggle's attachment has written delayRackSync before onClick runs, so isSynced already
    // gives the new mode.
    delaySync->getInnerButton().onClick = [this] { refreshDelayTimeKnob(); };
    knobs[delayTime].addMouseListener (this, false);

    // FLOOD
    for (auto knob : { reverbPredelay, reverbDecay, reverbHighPass, reverbLowPass, reverbMix, reverbShimmer })
        setUpKnob (knob, reverbLook);

    reverbPower = std::make_unique<ImageToggleButton> (state, "reverbRackOn", pictures.reverbPower, true);
    addAndMakeVisible (*reverbPower);
    attach (reverbPredelay, "reverbRackPredelay");
    attach (reverbHighPass, "reverbRackHpf");
    attach (reverbLowPass, "reverbRackLpf");
    attach (reverbMix, "reverbRackMix");
    attach (reverbShimmer, "reverbRackShimmer");
    setUpDecayKnob();

    // CIRCLE
    for (auto knob : { chorusRate, chorusDepth, chorusMix })
        setUpKnob (knob, chorusLook);

    chorusPower = std::make_unique<ImageToggleButton> (state, "chorusRackOn", pictures.chorusPower, true);
    chorusPrePost = std::make_unique<ImageStateButton> (state, "chorusRackPrePost", juce::Image(), pictures.chorusPost);
    addAndMakeVisible (*chorusPower);
    addAndMakeVisible (*chorusPrePost);
    attach (chorusRate, "chorusRackRate");
    attach (chorusDepth, "chorusRackDepth");
    attach (chorusMix, "chorusRackMix");

    // This has to come last: setUpDecayKnob assigns the knob's callbacks outright and, run after
    // the overlays had hooked in, would throw their hooks away.
    setUpReadouts();
}

SFXView::~SFXView()
{
    knobs[delayTime].removeMouseListener (this);
    valueOverlays.clear();   // they hand the knobs' value callbacks back
    decayFollower.reset();

    // The sliders refer to looks they do not own, and a look must not be destroyed while a
    // component still uses it.
    for (auto& knob : knobs)
        knob.setLookAndFeel (nullptr);
}

//==============================================================================
void SFXView::setUpKnob (Knob knob, ImageKnobLookAndFeel& look)
{
    auto& slider = knobs[(size_t) knob];
    slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.setLookAndFeel (&look);
    addAndMakeVisible (slider);
}

void SFXView::attach (Knob knob, const char* parameterId)
{
    if (auto attachment = makeSliderAttachment (processor.parameters, parameterId, knobs[(size_t) knob]))
        attachments.push_back (std::move (attachment));
}

void SFXView::setUpReadouts()
{
    for (size_t i = 0; i < knobs.size(); ++i)
    {
        // The lambda keeps its own copy of the id, since it runs after this loop has ended.
        // Overlay i belongs to knob i, which resized relies on.
        const juce::String parameterId (knobEntries[i].parameterId);
        auto overlay = std::make_unique<rackKnobValueOverlay> (
            knobs[i], [this, parameterId] { return rackReadoutText (processor.parameters, parameterId); }, 2500, 50, 150);
        overlay->setFont (makeMontserratMediumFont (15.0f));
        addChildComponent (*overlay);
        valueOverlays.push_back (std::move (overlay));
    }
}

//==============================================================================
bool SFXView::isSynced() const
{
    const auto* sync = processor.parameters.getRawParameterValue ("delayRackSync");
    return sync != nullptr && sync->load() > 0.5f;
}

juce::RangedAudioParameter* SFXView::delayKnobParameter() const
{
    // Goes by the mode the knob is ranged for, not by isSynced: the two differ while a mode change
    // waits for a drag to end, and the knob's value still belongs to the old range.
    return delayKnobShowsDivisions ? delayDivisionParameter : delayTimeParameter;
}

void SFXView::setUpDelayTimeKnob()
{
    auto& knob = knobs[delayTime];

    // A handler already on the knob is moved into the lambda and called from it, so it keeps
    // working. It runs after the write and finds the parameter up to date.
    knob.onValueChange = [this, previous = std::move (knob.onValueChange)]
    {
        writeDelayKnobValue();

        if (previous)
            previous();
    };

    // The gesture stays on the parameter it began on, even if the mode flips during the drag.
    knob.onDragStart = [this, previous = std::move (knob.onDragStart)]
    {
        if (previous)
            previous();

        delayKnobDragging = true;
        // Remembered so that onDragEnd closes the gesture on this same parameter; a begin without
        // its matching end would leave the host's gesture open.
        delayGestureParameter = delayKnobParameter();

        if (delayGestureParameter != nullptr)
            delayGestureParameter->beginChangeGesture();
    };

    knob.onDragEnd = [this, previous = std::move (knob.onDragEnd)]
    {
        if (previous)
            previous();

        if (delayGestureParameter != nullptr)
            delayGestureParameter->endChangeGesture();

        delayGestureParameter = nullptr;
        // Must be cleared before the refresh below, which returns at once while the flag is set.
        delayKnobDragging = false;

        // A mode change that arrived during the drag was not applied; apply it now.
        if (delayKnobShowsDivisions != isSynced())
            refreshDelayTimeKnob();
    };
}

void SFXView::refreshDelayTimeKnob()
{
    auto& knob = knobs[delayTime];

    // Re-ranging under a held knob would make the same drag write to the other parameter.
    // onDragEnd calls this again if the mode has changed meanwhile.
    if (delayKnobDragging || knob.isMouseButtonDown())
        return;

    const auto synced = isSynced();
    const auto* division = dynamic_cast<juce::AudioParameterChoice*> (delayDivisionParameter);
    const auto* time = dynamic_cast<juce::AudioParameterFloat*> (delayTimeParameter);

    if (synced && division != nullptr)
    {
        // Each step of the knob is one list index: 12 divisions give 0 to 11. The range is set
        // before the value, because the slider limits a value to the range it has.
        knob.setNormalisableRange ({ 0.0, (double) juce::jmax (0, division->choices.size() - 1), 1.0 });
        // Silent, because delayKnobShowsDivisions may still hold the old mode here. A notification
        // would then run writeDelayKnobValue and put a division index into the time parameter.
        knob.setValue (division->getIndex(), juce::dontSendNotification);
        knob.setDoubleClickReturnValue (true, plainDefault (*division), juce::ModifierKeys::altModifier);
    }
    else if (! synced && time != nullptr)
    {
        const auto& range = time->getNormalisableRange();
        knob.setNormalisableRange ({ range.start, range.end, range.interval, range.skew, false });
        knob.setValue (time->get(), juce::dontSendNotification);
        knob.setDoubleClickReturnValue (true, plainDefault (*time), juce::ModifierKeys::altModifier);
    }

    delayKnobShowsDivisions = synced;

    // 135 degrees either side of twelve o'clock, in the non-negative angles the slider takes.
    knob.setRotaryParameters (juce::MathConstants<float>::pi * 1.25f, juce::MathConstants<float>::pi * 2.75f, true);
    knob.repaint();
}

void SFXView::writeDelayKnobValue()
{
    auto* parameter = delayKnobParameter();

    if (parameter == nullptr)
        return;

    const auto value = (float) knobs[delayTime].getValue();
    // A division is written as a whole list index: with 12 divisions, index 4 goes out as 4/11,
    // about 0.364.
    const auto plain = delayKnobShowsDivisions ? (float) juce::roundToInt (value) : value;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (parameter->getNormalisableRange().snapToLegalValue (plain)));
}

void SFXView::mouseUp (const juce::MouseEvent& e)
{
    auto& knob = knobs[delayTime];

    // The view gets its own mouse events here as well, so the source is checked. A release after
    // movement is the end of a drag and must not reset the value just set.
    if (e.eventComponent != &knob || ! e.mods.isAltDown() || e.mouseWasDraggedSinceMouseDown())
        return;

    if (auto* parameter = delayKnobParameter())
    {
        const auto value = plainDefault (*parameter);
        setPlainValueAsGesture (*parameter, value);
        // The parameter is already written, so the knob is moved without a notification that would
        // write it again. No attachment does this for the delay time knob.
        knob.setValue (value, juce::dontSendNotification);
        knob.repaint();
    }
}

//==============================================================================
void SFXView::setUpDecayKnob()
{
    auto& knob = knobs[reverbDecay];
    knob.setNormalisableRange (decayKnobRange());
    knob.textFromValueFunction = [] (double seconds) { return juce::String (seconds, 2) + " s"; };
    knob.valueFromTextFunction = [] (const juce::String& text)
    {
        // Text without a leading number reads as 0 and becomes 0.1; "12 s" becomes 10.
        return (double) juce::jlimit (0.1f, 10.0f, (float) text.getDoubleValue());
    };

    if (decayParameter == nullptr)
        return;

    knob.onValueChange = [this]
    {
        // The parameter takes a position from 0 to 1, so 3 s is written as 0.5. decayUpdating
        // stops a value that came from the parameter from being sent back to it.
        if (! decayUpdating)
            decayParameter->setValueNotifyingHost (reverbDecayToNormalised ((float) knobs[reverbDecay].getValue()));
    };
    knob.onDragStart = [this] { decayParameter->beginChangeGesture(); };
    knob.onDragEnd = [this] { decayParameter->endChangeGesture(); };

    // The slider re-sends its value after a reset: the knob must show the default by then, or the
    // re-send would write the old time back.
    knob.onReset = [this]
    {
        setPlainValueAsGesture (*decayParameter, plainDefault (*decayParameter));
        followDecayParameter (plainDefault (*decayParameter));
    };

    // Preset loads and automation move the knob too; the attachment brings host-thread changes
    // to the message thread.
    decayFollower = std::make_unique<juce::ParameterAttachment> (
        *decayParameter, [this] (float rawValue) { followDecayParameter (rawValue); }, nullptr);
    decayFollower->sendInitialUpdate();
}

void SFXView::followDecayParameter (float rawValue)
{
    // The setter puts the earlier value back when the function ends, so a nested call does not
    // clear the flag too early.
    const juce::ScopedValueSetter<bool> updating (decayUpdating, true);
    knobs[reverbDecay].setValue (reverbDecayFromNormalised (rawValue), juce::dontSendNotification);
}

//==============================================================================
void SFXView::refreshStereoModeButton()
{
    if (delayStereo == nullptr)
        return;

    const auto mono = processor.getTotalNumInputChannels() == 1 && processor.getTotalNumOutputChannels() == 1;
    const auto* raw = processor.parameters.getRawParameterValue ("delayRackStereoMode");
    const auto stereo = raw != nullptr && raw->load() > 0.5f;

    // Only the picture and the presses are locked: the parameter keeps its value.
    auto& inner = delayStereo->getInnerButton();
    // With one channel in and out, a stored stereo value gives true && false, so the toggle goes
    // off and the inverted switch shows its mono picture. Without a notification the attachment
    // does not write that off state to the parameter.
    inner.setToggleState (stereo && ! mono, juce::dontSendNotification);
    inner.setEnabled (! mono);
    delayStereo->setEnabled (! mono);
    // The silent change calls no button listener, so the repaint that normally follows a state
    // change is asked for here.
    delayStereo->repaint();
}

void SFXView::tickValueOverlays (juce::uint32 nowMs)
{
    for (auto& overlay : valueOverlays)
        overlay->tick (nowMs);
}

juce::Rectangle<int> SFXView::getChorusPrePostBounds() const noexcept
{
    return chorusPrePost != nullptr ? chorusPrePost->getBounds() : juce::Rectangle<int>();
}

void SFXView::resized()
{
    for (size_t i = 0; i < knobs.size(); ++i)
        knobs[i].setBounds (boundsOf (knobEntries[i].control));

    // A switch whose picture is missing keeps empty bounds, so it cannot be clicked unseen.
    const auto place = [] (juce::Component* control, const juce::Image& image, const char* name)
    {
        if (control != nullptr && image.isValid())
            control->setBounds (boundsOf (name));
    };

    place (delaySync.get(), pictures.delaySync, "delaySync");
    place (delayModMode.get(), pictures.modChorus, "delayModMode");
    place (delayStereo.get(), pictures.delayMono, "delayStereo");
    place (delayPower.get(), pictures.delayPower, "delayPower");
    place (reverbPower.get(), pictures.reverbPower, "reverbPower");
    place (chorusPrePost.get(), pictures.chorusPost, "chorusPrePost");
    place (chorusPower.get(), pictures.chorusPower, "chorusPower");

    for (size_t i = 0; i < valueOverlays.size(); ++i)
    {
        // Overlay and knob share an index and an area. Bringing the overlay to the front keeps it
        // above the knob; false leaves the keyboard focus where it is.
        valueOverlays[i]->setBounds (knobs[i].getBounds());
        valueOverlays[i]->toFront (false);
    }
}
