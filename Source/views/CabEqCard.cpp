/*
 * Runs eleven faders whose sliders are invisible and whose thumbs are painted from pictures,
 * cross-fading each section between a greyed and a lit look. The two setters only store a target;
 * tick moves the mixes towards the targets, and paint and the labels read the mixes. Starting a
 * drag or resetting a fader changes the section's switch parameter, not its look: the look follows
 * when the new state comes back through the setters.
 */
#include "views/CabEqCard.h"

#include "processor/GravlokAudioProcessor.h"
#include "ui/NoDrawLookAndFeel.h"
#include "ui/PictureStore.h"
#include "ui/SharedFonts.h"
#include "ui/SharedUntilShutdown.h"
#include "views/ViewLayout.h"

namespace
{
enum Thumb { green, white, pink, numThumbs };

struct Column
{
    const char* label;
    const char* parameterID;
    const char* tooltip;
    Thumb thumb;
};

// The row order is the column number: isUnmud expects UNMUD at index 10, and sliders, labels and
// thumbs are looked up by the same index.
const std::array<Column, CabEqCard::numColumns> columns { {
    { "HPF", "cabEqHPF", "High-pass cutoff (post-cab)", green },
    { "60 Hz", "eq60", "60 Hz bell", white },
    { "125 Hz", "eq125", "125 Hz bell", white },
    { "250 Hz", "eq250", "250 Hz bell", white },
    { "500 Hz", "eq500", "500 Hz bell", white },
    { "1 kHz", "eq1k", "1 kHz bell", white },
    { "2 kHz", "eq2k", "2 kHz bell", white },
    { "4 kHz", "eq4k", "4 kHz bell", white },
    { "8 kHz", "eq8k", "8 kHz bell", white },
    { "LPF", "cabEqLPF", "Low-pass cutoff (post-cab)", green },
    { "UNMUD", "unmudThresh", "UNMUD threshold (0\u2026-24 dB)", pink },
} };

constexpr float fadeMs = 150.0f;
constexpr juce::uint32 longestStepMs = 100;
const juce::Colour labelColour (0xffe6e7e8);

/** The thumb pictures, from the picture store the cabinet view shares. */
struct ThumbImages
{
    std::shared_ptr<PictureStore> store = PictureStore::share();
    std::array<juce::Image, numThumbs> thumbs { store->get ("CAB_SLIDER_GREEN_png"),
                                                store->get ("CAB_SLIDER_WHITE_png"),
                                                store->get ("CAB_SLIDER_PINK_png") };
    juce::Image off = store->get ("CAB_SLIDER_OFF_png");
};

bool isUnmud (int column) noexcept { return column == CabEqCard::unmudColumn; }

// The limits make a fade land exactly on its end: from 0.8 with a step of 0.4 the mix becomes 1.0,
// not 1.2.
float moveToward (float mix, bool target, float step) noexcept
{
    return target ? juce::jmin (1.0f, mix + step) : juce::jmax (0.0f, mix - step);
}
} // namespace

//==============================================================================
CabEqCard::CabEqCard (GravlokAudioProcessor& p) : processor (p)
{
    valueLabels.reserve ((size_t) numColumns);

    for (int i = 0; i < numColumns; ++i)
    {
        const auto& column = columns[(size_t) i];
        const bool unmud = isUnmud (i);

        auto* slider = sliders.add (new InteractiveSlider());
        slider->setDragSensitivity (500, 4000);
        slider->setSliderStyle (juce::Slider::LinearBarVertical);
        slider->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        // A press must not make the fader jump to the mouse; only the movement after it changes
        // the value.
        slider->setSliderSnapsToMousePosition (false);
        slider->setLookAndFeel (&sharedNoDrawLookAndFeel());
        slider->setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);   // a bar's frame
        // Read as UTF-8 because the UNMUD tooltip contains an ellipsis, which is not ASCII.
        slider->setTooltip (juce::CharPointer_UTF8 (column.tooltip));
        addAndMakeVisible (slider);
        // The slider has already returned to its default; using a greyed section turns it on.
        slider->onReset = [this, unmud] { switchSectionOn (unmud); };

        auto* label = labels.add (new juce::Label());
        label->setText (column.label, juce::dontSendNotification);
        label->setJustificationType (juce::Justification::centred);
        label->setColour (juce::Label::textColourId, juce::Colours::white);
        label->setFont (makeMontserratMediumFont (18.0f));
        label->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (label);

        auto* parameter = processor.parameters.getParameter (column.parameterID);

        // The attachment loads the parameter's value into the slider before onValueChange is set
        // below, so building the card does not mark the EQ as dirty.
        if (parameter != nullptr)
            attachments.add (new juce::SliderParameterAttachment (*parameter, *slider, nullptr));

        auto valueText = [parameter]
        {
            return parameter != nullptr ? parameter->getCurrentValueAsText() : juce::String();
        };

        slider->onValueChange = [this]
        {
            processor.markCabEqDirty();
            repaint();
        };

        // A handler already on the slider is captured and run first; plain assignment would drop
        // it.
        slider->onDragStart = [this, unmud, previous = slider->onDragStart]
        {
            if (previous != nullptr)
                previous();

            switchSectionOn (unmud);
        };

        valueLabels.push_back (std::make_unique<KnobValueLabel> (*slider, *label, valueText, true, column.label, 2.5, 0.15));
    }
}

CabEqCard::~CabEqCard()
{
    // Value labels and attachments were given references to the sliders and labels, so they go
    // before them. The sliders then let go of the shared look-and-feel.
    valueLabels.clear();
    attachments.clear();

    for (auto* slider : sliders)
        slider->setLookAndFeel (nullptr);
}

//==============================================================================
void CabEqCard::switchSectionOn (bool unmudSection)
{
    // The EQ is on while its bypass is off; UNMUD while its switch is on.
    const auto* id = unmudSection ? "unmudOn" : "cabEqBypass";
    const bool onValue = unmudSection;
    auto* parameter = dynamic_cast<juce::AudioParameterBool*> (processor.parameters.getParameter (id));

    // A section that is already on sends nothing, so ordinary drags add no extra gesture for the
    // host.
    if (parameter == nullptr || parameter->get() == onValue)
        return;

    // The gesture pair lets a host record the switch as one complete user action.
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (onValue ? 1.0f : 0.0f);
    parameter->endChangeGesture();
}

void CabEqCard::setEqActive (bool active)
{
    setSectionTarget (false, active);
}

void CabEqCard::setUnmudActive (bool active)
{
    setSectionTarget (true, active);
}

void CabEqCard::setSectionTarget (bool unmudSection, bool active)
{
    auto& target = unmudSection ? unmudTarget : eqTarget;
    auto& mix = unmudSection ? unmudMix : eqMix;
    const bool old = target;
    target = active;

    // Before the first tick there is no fade to run: the look jumps.
    if (lastTick == 0)
        mix = active ? 1.0f : 0.0f;
    else if (active == old)
        return;

    const bool hide = processor.stageValues.hideCabEqText;

    for (int i = 0; i < labels.size(); ++i)
    {
        if (isUnmud (i) != unmudSection)
            continue;

        // Before the first tick, an inactive section's labels vanish at once if the hide setting
        // is on. Later they stay visible here so that they can fade, and tick hides them at the
        // end.
        labels[i]->setVisible (lastTick != 0 || active || ! hide);
        labels[i]->setColour (juce::Label::textColourId, labelColour);
        // The text never fades out completely by alpha: mix 0 gives 0.3, mix 0.5 gives 0.65 and
        // mix 1 gives 1.0.
        labels[i]->setAlpha (0.3f + 0.7f * mix);
    }
}

void CabEqCard::tick (juce::uint32 nowMs)
{
    for (auto& valueLabel : valueLabels)
        valueLabel->tick (nowMs);

    const auto previous = lastTick;
    lastTick = nowMs;

    // The first tick only records the time, as there is no earlier one to measure from.
    if (previous == 0)
        return;

    // A late tick never advances a fade by more than 100 ms worth.
    const auto elapsed = juce::jmin (nowMs - previous, longestStepMs);
    // A tick 15 ms after the last one moves the mix by 0.1, so a full fade takes ten of them; a
    // late tick moves it by at most 100 / 150, about 0.67.
    const auto step = juce::jlimit (0.0f, 1.0f, (float) elapsed / fadeMs);
    const auto oldEq = eqMix, oldUnmud = unmudMix;
    eqMix = moveToward (eqMix, eqTarget, step);
    unmudMix = moveToward (unmudMix, unmudTarget, step);
    const bool changed = std::abs (eqMix - oldEq) > 1.0e-4f || std::abs (unmudMix - oldUnmud) > 1.0e-4f;

    // Read on each tick, even when no fade is running, so a changed setting reaches the labels
    // without a call to the setters.
    const bool hide = processor.stageValues.hideCabEqText;

    for (int i = 0; i < labels.size(); ++i)
    {
        const auto mix = isUnmud (i) ? unmudMix : eqMix;
        const auto target = isUnmud (i) ? unmudTarget : eqTarget;
        labels[i]->setAlpha (0.3f + 0.7f * mix);
        labels[i]->setVisible (! hide || target || mix > 0.001f);
    }

    if (changed)
        repaint();
}

//==============================================================================
juce::Rectangle<float> CabEqCard::getThumbBounds (int column) const
{
    auto* slider = sliders[column];

    // OwnedArray returns null for an index out of range, which is how a bad column ends up as an
    // empty rectangle.
    if (slider == nullptr)
        return {};

    const auto p = juce::jlimit (0.0, 1.0, slider->valueToProportionOfLength (slider->getValue()));
    const auto size = (float) ViewLayout::Cab::eqThumbSize;
    const auto travel = (float) (ViewLayout::Cab::eqThumbLowest - ViewLayout::Cab::eqThumbHighest);
    // Y grows downwards, so the proportion is subtracted from the lowest position: 0 sits at the
    // bottom, 0.25 a quarter of the travel above it.
    const auto centreY = (float) ViewLayout::Cab::eqThumbLowest - (float) p * travel;
    return { (float) slider->getX() + (float) slider->getWidth() * 0.5f - size * 0.5f, centreY - size * 0.5f, size, size };
}

void CabEqCard::paint (juce::Graphics& g)
{
    // Made for each paint; the card itself holds neither the store nor the pictures between
    // paints.
    const ThumbImages images;

    for (int i = 0; i < juce::jmin (sliders.size(), numColumns); ++i)
    {
        const auto& thumb = images.thumbs[(size_t) columns[(size_t) i].thumb];

        if (! thumb.isValid())
            continue;

        const auto area = getThumbBounds (i);
        const auto mix = juce::jlimit (0.0f, 1.0f, isUnmud (i) ? unmudMix : eqMix);

        // At rest only one picture is drawn: mix 1 skips the greyed one and mix 0 the coloured
        // one. During a fade the coloured one lies on top.
        if (1.0f - mix > 0.0f && images.off.isValid())
        {
            g.setOpacity (1.0f - mix);
            g.drawImage (images.off, area);
        }

        if (mix > 0.0f)
        {
            g.setOpacity (mix);
            g.drawImage (thumb, area);
        }

        g.setOpacity (1.0f);
    }
}

void CabEqCard::resized()
{
    // The slider count serves for the labels too, because the constructor adds one of each per
    // column.
    for (int i = 0; i < juce::jmin (sliders.size(), numColumns); ++i)
    {
        const auto s = ViewLayout::Cab::eqSlider (i);
        const auto l = ViewLayout::Cab::eqLabel (i);
        sliders[i]->setBounds (s.x, s.y, s.width, s.height);
        labels[i]->setBounds (l.x, l.y, l.width, l.height);
    }
}
