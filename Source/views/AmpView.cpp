/*
 * Shows the amp page, where nine knobs and six switches serve two channels, 777 and 7170. The
 * channelSwitch parameter decides which is active, and painting, layout and clicks read it live
 * through is7170(). Attachments do not follow it by themselves: after a channel change
 * bindChannelControls must tie the controls to the other parameters, and updatePowerAmpButtonText
 * must then refresh the power-amp text and the layout. The switches lie on a card that the
 * advanced button opens and closes, and they are shown and hidden with it.
 */
#include "views/AmpView.h"

#include "processor/GravlokAudioProcessor.h"
#include "ui/AdvancedAmpToggleButtonLookAndFeel.h"
#include "ui/AnimationRegistries.h"
#include "ui/NoDrawLookAndFeel.h"
#include "ui/PresetSelectorButtonLookAndFeel.h"
#include "ui/SharedFonts.h"
#include "views/AmpViewParts.h"
#include "views/ViewLayout.h"

#include <cmath>

namespace
{
namespace Layout = ViewLayout::Amp;

struct ChannelIds
{
    const char* id7170;
    const char* id777;

    const char* get (bool is7170) const noexcept { return is7170 ? id7170 : id777; }
};

// An entry's position is the knob's index in knobs and in Layout::knob, so the three must stay in
// step; entry 6 is the output knob, which gets its own tooltip.
constexpr std::array<ChannelIds, 9> knobIds { {
    { "amp7170Gain", "kleanVol1" },
    { "amp7170Bloom", "kleanVol2" },
    { "amp7170Bass", "kleanBass" },
    { "amp7170Mid", "kleanMid" },
    { "amp7170Treble", "kleanTreble" },
    { "amp7170Master", "kleanMaster" },
    { "amp7170Output", "ampKleanOutput" },
    { "amp7170Presence", "kleanPresence" },
    { "amp7170Depth", "kleanDepth" },
} };

/** Indexed by AmpView::Toggle. */
constexpr std::array<ChannelIds, AmpView::numToggles> toggleIds { {
    { "amp7170Bright", "kleanBright" },
    { "amp7170HPF", "kleanHPF" },
    { "amp7170PowerAmp6L6", "kleanPowerAmp6L6" },
    { "amp7170Djent", "kleanDjent" },
    { "safeMode", "safeMode" },
    { "amp7170SagOn", "kleanSagOn" },
} };

/** Left to right on the advanced card. */
constexpr std::array<AmpView::Toggle, AmpView::numToggles> cardOrder {
    AmpView::hpf, AmpView::tight, AmpView::bright, AmpView::sag, AmpView::powerAmp, AmpView::safe
};

juce::Image builtInImage (const char* resourceName)
{
    return PictureStore::share()->get (resourceName);
}

juce::Rectangle<int> toRectangle (ViewLayout::Bounds b)
{
    return { b.x, b.y, b.width, b.height };
}

// The gesture lets the host record the change as one edit. The value is normalised, from 0 to 1.
void setWithGesture (juce::RangedAudioParameter& parameter, float newValue)
{
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (newValue);
    parameter.endChangeGesture();
}

/** A switch's width on the card: its text on one line plus padding; nothing for no text. */
int cardToggleWidth (const juce::Font& font, const juce::String& text)
{
    if (text.isEmpty())
        return 0;

    // Rounded up so that the text is not cut: 41.2 pixels become 42 before the padding is added.
    return (int) std::ceil (font.getStringWidthFloat (text)) + 2 * Layout::advancedTogglePadding;
}
} // namespace

//==============================================================================
AmpView::AmpView (GravlokAudioProcessor& p)
    : TabView (nullptr, 0),
      processor (p)
{
    // Either pointer is null when its id is unknown. is7170() then answers false, and the status
    // light is neither drawn nor clickable.
    channelValue = processor.parameters.getRawParameterValue ("channelSwitch");
    ampBypassValue = processor.parameters.getRawParameterValue ("tabBypassAmp");

    // The order matters: paint() takes entry 1 for 7170 and entry 0 for 777.
    backgrounds = { builtInImage ("GRA_AMP_KLEAN_BG_png"), builtInImage ("GRA_AMP_6505_BG_png") };
    lamps7170PowerOnly = builtInImage ("GRA_6505_POWER_ON_png");
    lamps7170AllOn = builtInImage ("GRA_6505_ALL_ON_png");
    lamp777 = builtInImage ("GRA_AMP_KLEAN_LED_png");
    icon777 = builtInImage ("GRA_KLEAN_ICON_png");
    icon7170 = builtInImage ("GRA_7170_ICON_png");

    knobLookAndFeel777 = std::make_unique<ImageKnobLookAndFeel> (builtInImage ("GRA_AMP_KLEAN_KNOB_png"));
    knobLookAndFeel7170 = std::make_unique<ImageKnobLookAndFeel> (builtInImage ("GRA_AMP_6505_KNOB_png"));

    for (auto& knob : knobs)
        setUpKnob (knob);

    knobs[6].setTooltip ("Amp Output (post power amp)");

    setUpToggleButton (toggles[hpf], "HPF");
    setUpToggleButton (toggles[tight], "TIGHT");
    setUpToggleButton (toggles[bright], "BRIGHT");
    setUpToggleButton (toggles[sag], "SAG");
    setUpToggleButton (toggles[powerAmp], "6L6");
    toggles[powerAmp].getProperties().set ("forceWhiteOffText", true);
    setUpToggleButton (toggles[safe], "SAFE");

    for (auto& toggle : toggles)
        installToggleStateCallback (toggle);

    // Attached once, since both channels use the same id; bindChannelControls leaves this switch
    // out.
    if (processor.parameters.getParameter (toggleIds[safe].id7170) != nullptr)
        toggleAttachments[safe] = std::make_unique<ButtonAttachment> (processor.parameters, toggleIds[safe].id7170, toggles[safe]);

    // Added after the switches, so it lies above them until layOutAdvancedCard brings them to the
    // front.
    advancedCard = std::make_unique<AdvancedAmpCard>();
    addAndMakeVisible (*advancedCard);
    advancedCard->setVisible (false);

    setUpAdvancedButton();
    setUpChannelButton();

    bindChannelControls (is7170());
    // Also runs resized(), which hides the switches along with the closed card and gives the knobs
    // the current channel's look.
    updatePowerAmpButtonText();
}

AmpView::~AmpView()
{
    // The knob looks belong to this view, and a JUCE look must have no component using it when it
    // is deleted.
    for (auto& knob : knobs)
        knob.setLookAndFeel (nullptr);

    for (auto& toggle : toggles)
        toggle.setLookAndFeel (nullptr);

    advancedButton.setLookAndFeel (nullptr);
    channelButton.setLookAndFeel (nullptr);
}

void AmpView::setUpKnob (InteractiveSlider& knob)
{
    knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // Just a starting look; resized() swaps it when 7170 is active.
    knob.setLookAndFeel (knobLookAndFeel777.get());
    addAndMakeVisible (knob);
}

void AmpView::setUpToggleButton (juce::TextButton& button, const juce::String& text)
{
    button.setClickingTogglesState (true);
    button.setButtonText (text);
    button.setLookAndFeel (&sharedAdvancedAmpToggleButtonLookAndFeel());
    button.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    button.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    addAndMakeVisible (button);
    registerHover (&button, false);
}

void AmpView::installToggleStateCallback (juce::TextButton& button)
{
    // A handler already set is moved into the new callback before onClick is overwritten.
    button.onClick = ToggleStateCallback { &button, std::move (button.onClick) };
}

void AmpView::setUpAdvancedButton()
{
    addAndMakeVisible (advancedButton);
    advancedButton.setClickingTogglesState (true);
    advancedButton.setButtonText ("+");
    advancedButton.setLookAndFeel (&sharedPresetSelectorButtonLookAndFeel());
    advancedButton.getProperties().set ("suppressToggleOverlay", true);
    registerHover (&advancedButton, false);
    advancedButton.setColour (juce::TextButton::textColourOffId, juce::Colour (0xe6ffffff));
    advancedButton.setColour (juce::TextButton::textColourOnId, juce::Colour (0xe6ffffff));
    advancedButton.onClick = [this] { toggleAdvancedCard(); };
}

void AmpView::setUpChannelButton()
{
    addAndMakeVisible (channelButton);
    // The channel is held by the parameter, so a click must not flip a state of the button's own.
    // The icon and hover glow come from paintOverChildren.
    channelButton.setClickingTogglesState (false);
    channelButton.setButtonText ({});
    registerHover (&channelButton, false);
    channelButton.setLookAndFeel (&sharedNoDrawLookAndFeel());

    for (auto colourId : { juce::TextButton::buttonColourId, juce::TextButton::textColourOffId, juce::TextButton::textColourOnId })
        channelButton.setColour (colourId, juce::Colours::transparentBlack);

    channelButton.onClick = [this] { toggleChannel(); };
}

//==============================================================================
bool AmpView::is7170() const noexcept
{
    return channelValue != nullptr && channelValue->load() > 0.5f;
}

void AmpView::bindChannelControls (bool sevenOneSevenZero)
{
    // The old attachments go before a new one is made. A new attachment sets its control to the
    // new channel's value, and an old one still listening would write that value into the other
    // channel's parameter.
    for (auto& attachment : knobAttachments)
        attachment.reset();

    for (auto toggle : { bright, hpf, tight, sag, powerAmp })
        toggleAttachments[(size_t) toggle].reset();

    // An id without a parameter leaves its knob unattached: it still turns but sets nothing.
    for (size_t i = 0; i < knobs.size(); ++i)
        if (auto* parameter = processor.parameters.getParameter (knobIds[i].get (sevenOneSevenZero)))
            knobAttachments[i] = std::make_unique<juce::SliderParameterAttachment> (*parameter, knobs[i], nullptr);

    for (auto toggle : { bright, hpf, tight, sag, powerAmp })
    {
        const auto* id = toggleIds[(size_t) toggle].get (sevenOneSevenZero);

        if (processor.parameters.getParameter (id) != nullptr)
            toggleAttachments[(size_t) toggle] = std::make_unique<ButtonAttachment> (processor.parameters, id, toggles[(size_t) toggle]);
    }

    knobs[0].setTooltip (sevenOneSevenZero ? "7170 Gain" : "777 Vol1");
    knobs[1].setTooltip (sevenOneSevenZero ? "7170 Bloom" : "777 Vol2");
}

void AmpView::updatePowerAmpButtonText()
{
    // Taken from the active channel's parameter, not from the button: above 0.5 reads 6L6,
    // anything else or a missing parameter EL84.
    const auto* value = processor.parameters.getRawParameterValue (toggleIds[powerAmp].get (is7170()));
    toggles[powerAmp].setButtonText (value != nullptr && value->load() > 0.5f ? "6L6" : "EL84");
    resized();
}

void AmpView::toggleAdvancedCard()
{
    // The card's visibility decides, not the button's state, which the click has already flipped;
    // setToggleState then brings the button in line with the card.
    const auto show = ! advancedCard->isVisible();
    const auto oldText = advancedButton.getButtonText();
    const auto newText = juce::String (show ? "-" : "+");

    advancedButton.setToggleState (show, juce::dontSendNotification);
    advancedButton.setButtonText (newText);
    startTextFlash (&advancedButton, oldText, newText, 150);

    // Must be set before resized(), because layOutAdvancedCard places the switches while the card
    // is visible and hides them otherwise.
    advancedCard->setVisible (show);

    for (auto& toggle : toggles)
        toggle.setVisible (show);

    resized();
    repaint();
}

void AmpView::toggleChannel()
{
    const auto* value = processor.parameters.getRawParameterValue ("channelSwitch");

    if (value == nullptr)
        return;

    // Writes the parameter and nothing more: binding and layout have to be redone separately. A
    // parameter of another type than AudioParameterBool makes the click do nothing.
    if (auto* parameter = dynamic_cast<juce::AudioParameterBool*> (processor.parameters.getParameter ("channelSwitch")))
        setWithGesture (*parameter, value->load() > 0.5f ? 0.0f : 1.0f);
}

//==============================================================================
juce::Rectangle<int> AmpView::statusLightBounds (bool sevenOneSevenZero) const
{
    return toRectangle (Layout::statusLight (sevenOneSevenZero));
}

void AmpView::mouseDown (const juce::MouseEvent& e)
{
    if (! e.mods.isLeftButtonDown() || ampBypassValue == nullptr)
        return;

    // The light's place depends on the channel, so the test uses the same bounds that paint()
    // draws in.
    if (! statusLightBounds (is7170()).contains (e.getEventRelativeTo (this).getPosition()))
        return;

    // Flips the bypass: a value above 0.5 is written back as 0, otherwise as 1.
    if (auto* parameter = processor.parameters.getParameter ("tabBypassAmp"))
        setWithGesture (*parameter, ampBypassValue->load() > 0.5f ? 0.0f : 1.0f);

    repaint();
}

void AmpView::paint (juce::Graphics& g)
{
    const auto sevenOneSevenZero = is7170();
    const auto& background = backgrounds[sevenOneSevenZero ? 1 : 0];

    if (background.isValid())
    {
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImage (background, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
    }
    else
    {
        g.fillAll (juce::Colour (0xff555555));
    }

    if (ampBypassValue == nullptr)
        return;

    const auto bypassed = ampBypassValue->load() > 0.5f;
    // 7170 has a picture for both states, power alone when bypassed and all lamps when not. 777
    // shows its lamp while the amp is active and nothing when bypassed.
    const auto* lamp = sevenOneSevenZero ? (bypassed ? &lamps7170PowerOnly : &lamps7170AllOn)
                                         : (bypassed ? nullptr : &lamp777);

    if (lamp != nullptr)
        g.drawImage (*lamp, statusLightBounds (sevenOneSevenZero).toFloat(), juce::RectanglePlacement::stretchToFit);
}

void AmpView::paintOverChildren (juce::Graphics& g)
{
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    // The icon is that of the channel a click switches to, so icon777 shows while 7170 is active.
    // It is painted here to lie on top of the button.
    g.drawImage (is7170() ? icon777 : icon7170, channelButton.getBounds().toFloat(), juce::RectanglePlacement::stretchToFit);

    if (const auto hover = getHoverAmount (&channelButton, channelButton.isMouseOver (true)); hover > 0.0f)
    {
        // Full hover, 1.0, gives white at alpha 0.15, and half hover 0.075.
        g.setColour (juce::Colours::white.withAlpha (hover * 0.15f));
        g.fillRoundedRectangle (channelButton.getBounds().toFloat(), 12.0f);
    }
}

void AmpView::resized()
{
    const auto sevenOneSevenZero = is7170();
    auto* knobLookAndFeel = sevenOneSevenZero ? knobLookAndFeel7170.get() : knobLookAndFeel777.get();

    for (size_t i = 0; i < knobs.size(); ++i)
    {
        knobs[i].setBounds (toRectangle (Layout::knob (sevenOneSevenZero, (int) i)));

        // Swapped only when it differs, so a plain resize does not make the knobs refresh their
        // look.
        if (&knobs[i].getLookAndFeel() != knobLookAndFeel)
            knobs[i].setLookAndFeel (knobLookAndFeel);
    }

    // Comes before layOutAdvancedCard, which takes the card's top edge from this button.
    advancedButton.setBounds (toRectangle (Layout::advancedButton));
    channelButton.setBounds (toRectangle (Layout::channelButton));
    layOutAdvancedCard();
}

void AmpView::layOutAdvancedCard()
{
    const auto font = makeMontserratMediumFont (18.0f);
    std::array<int, numToggles> widths {};
    // Six switches have five gaps between them, plus a margin at either end; the loop adds the
    // text widths.
    auto cardWidth = (numToggles - 1) * Layout::advancedToggleGap + 2 * Layout::advancedCardMargin;

    for (auto toggle : cardOrder)
    {
        // Sized for the longer power-amp text, so the card keeps its width between 6L6 and EL84.
        const auto text = toggle == powerAmp ? juce::String ("EL84") : toggles[(size_t) toggle].getButtonText();
        // Stored by switch and not by place on the card, so the placing loop must look it up the
        // same way.
        widths[(size_t) toggle] = cardToggleWidth (font, text);
        cardWidth += widths[(size_t) toggle];
    }

    const juce::Rectangle<int> card (Layout::advancedCardX, advancedButton.getY(), cardWidth, Layout::advancedCardHeight);

    if (advancedCard == nullptr)
        return;

    advancedCard->setBounds (card);

    if (! advancedCard->isVisible())
    {
        // The switches keep their old bounds while hidden; opening the card runs resized() and
        // places them again.
        for (auto& toggle : toggles)
            toggle.setVisible (false);

        return;
    }

    auto x = card.getX() + Layout::advancedCardMargin;
    const auto y = card.getY() + (card.getHeight() - Layout::advancedToggleHeight) / 2;

    for (auto toggle : cardOrder)
    {
        auto& button = toggles[(size_t) toggle];
        button.setBounds (x, y, widths[(size_t) toggle], Layout::advancedToggleHeight);
        button.setVisible (true);
        // Lifts the switch above the card, which would otherwise cover it; false leaves the
        // keyboard focus where it is.
        button.toFront (false);
        x += widths[(size_t) toggle] + Layout::advancedToggleGap;
    }
}
