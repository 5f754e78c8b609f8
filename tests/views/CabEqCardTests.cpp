/*
 * Drives the cabinet equaliser card together with a real processor and checks both directions:
 * parameter changes must move the thumbs, and mouse gestures must change parameters and switch on
 * a section that was off. CardRig owns the processor and the card and sends synthetic mouse events
 * to a column's slider, while HostRecorder logs the gestures and values a host would hear for one
 * parameter. Fades run on timestamps handed to tick(), so no test waits for real time. Until the
 * first tick a change of state applies at once, and several tests depend on that to reach a
 * settled look.
 */
#include "processor/ProcessorTestSupport.h"
#include "ui/UiTestSupport.h"
#include "views/CabEqCard.h"
#include "views/ViewLayout.h"

#include <BinaryData.h>

namespace
{
using processortest::setPlain;

/** Records what a host hears of one parameter: "begin", "end" and the values set. */
struct HostRecorder final : juce::AudioProcessorListener
{
    // Listens from construction to destruction and holds only a reference, so the processor must
    // outlive it. The tests declare it after the rig, which destroys it first.
    HostRecorder (juce::AudioProcessor& p, int index) : processor (p), watched (index) { processor.addListener (this); }
    ~HostRecorder() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        // Events of other parameters are dropped, so a test can compare the whole list. The value
        // is the normalised one, kept to one decimal: a switch turned off logs "0.0".
        if (index == watched)
            events.add (juce::String (value, 1));
    }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        if (index == watched)
            events.add ("begin");
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        if (index == watched)
            events.add ("end");
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    juce::AudioProcessor& processor;
    int watched;
    juce::StringArray events;
};

struct CardRig
{
    // The same place the artwork helper below assumes. Thumb, slider and label positions in the
    // tests are relative to the card's own corner, not to this origin.
    CardRig() { card.setBounds (16, 16, 960, 272); }

    // Dereferences the lookup directly, so the id must exist in the processor.
    juce::RangedAudioParameter& parameter (const juce::String& id) { return *processor.parameters.getParameter (id); }
    // Returns the plain value, such as decibels for a band, whereas getValue() on the parameter
    // gives the 0 to 1 position.
    float raw (const juce::String& id) { return processor.parameters.getRawParameterValue (id)->load(); }
    InteractiveSlider& slider (int column) { return *card.getSlider (column); }

    void drag (int column, float pixelsUp)
    {
        auto& s = slider (column);
        // The point (24, 112) is the middle of a slider 48 wide and 224 high, in the slider's own
        // coordinates. Upward travel is subtracted because y grows downwards.
        const juce::Point<float> start (24.0f, 112.0f), end (24.0f, 112.0f - pixelsUp);
        s.mouseDown (uitest::mouseEvent (s, start, uitest::leftButton, start, false));
        s.mouseDrag (uitest::mouseEvent (s, end, uitest::leftButton, start, true));
        // The release comes last and carries no button. It lets the slider close the gesture,
        // which the tests look for as the final "end".
        s.mouseUp (uitest::mouseEvent (s, end, {}, start, true));
    }

    void altClick (int column)
    {
        auto& s = slider (column);
        const juce::Point<float> p (24.0f, 112.0f);
        s.mouseDown (uitest::mouseEvent (s, p, uitest::leftButton.withFlags (juce::ModifierKeys::altModifier), p, false));
        s.mouseUp (uitest::mouseEvent (s, p, juce::ModifierKeys::altModifier, p, false));
    }

    void doubleClick (int column)
    {
        auto& s = slider (column);
        const juce::Point<float> p (24.0f, 112.0f);
        // Calls the double-click handler directly, without a press or release before it, so
        // whatever changes comes from that handler alone.
        s.mouseDoubleClick (uitest::mouseEvent (s, p, uitest::leftButton, p, false, 2));
    }

    // Declared before the card, which is built from it; members are destroyed in reverse order, so
    // the card goes first.
    GravlokAudioProcessor processor;
    CabEqCard card { processor };
};

/** The card over its part of the cabinet artwork, for people to look at. */
juce::Image onArtwork (const juce::Image& card)
{
    const auto background = juce::ImageCache::getFromMemory (BinaryData::CAB_BG_png, BinaryData::CAB_BG_pngSize);
    juce::Image image (juce::Image::ARGB, card.getWidth(), card.getHeight(), true);
    juce::Graphics g (image);
    // The artwork is drawn at twice the view's scale: the card's origin of 16, 16 becomes 32, 32
    // in the picture, and a source area of double width and height is shrunk to the card's size.
    g.drawImage (background, 0, 0, card.getWidth(), card.getHeight(), 32, 32, card.getWidth() * 2, card.getHeight() * 2);
    g.drawImageAt (card, 0, 0);
    return image;
}

int indexOf (CardRig& rig, const char* id) { return rig.parameter (id).getParameterIndex(); }

//==============================================================================
struct ThumbCase { int column; const char* id; float plain; float expectedCentreY; };

// A thumb's centre is 224 minus 176 times the normalised value, so the minimum sits at 224 and the
// maximum at 48. A band at 0 dB is half-way, 224 - 88 = 136, and UNMUD at -6 dB is three quarters
// up, 224 - 132 = 92.
TEST (CabEqCard, ThumbCentresFollowTheParametersSkewedRanges)
{
    CardRig rig;
    // Converted by the parameter itself, so the expected heights follow its skew instead of
    // repeating the formula here.
    const auto hpf = rig.parameter ("cabEqHPF").convertTo0to1 (80.0f);
    const auto lpf = rig.parameter ("cabEqLPF").convertTo0to1 (9000.0f);
    const ThumbCase cases[] = {
        { 0, "cabEqHPF", 20.0f, 224.0f },
        { 0, "cabEqHPF", 400.0f, 48.0f },
        { 0, "cabEqHPF", 80.0f, 224.0f - hpf * 176.0f },
        { 9, "cabEqLPF", 9000.0f, 224.0f - lpf * 176.0f },
        { 9, "cabEqLPF", 20000.0f, 48.0f },
        { 1, "eq60", -12.0f, 224.0f },
        { 5, "eq1k", 0.0f, 136.0f },
        { 8, "eq8k", 12.0f, 48.0f },
        { 10, "unmudThresh", -6.0f, 92.0f },
    };

    EXPECT_GT (hpf, 0.3f);   // the skew lifts 80 Hz well above its linear place (0.16)

    for (const auto& c : cases)
    {
        setPlain (rig.processor, c.id, c.plain);
        const auto thumb = rig.card.getThumbBounds (c.column);
        EXPECT_NEAR (thumb.getCentreY(), c.expectedCentreY, 0.01f) << c.id << " " << c.plain;
        EXPECT_FLOAT_EQ (thumb.getCentreX(), (float) ViewLayout::Cab::eqColumnCentre (c.column)) << c.id;
        EXPECT_FLOAT_EQ (thumb.getWidth(), 96.0f);
    }
}

TEST (CabEqCard, SlidersAndLabelsSitInTheirColumns)
{
    CardRig rig;
    const int centres[] = { 96, 176, 256, 328, 400, 480, 560, 632, 704, 784, 864 };
    const char* names[] = { "HPF", "60 Hz", "125 Hz", "250 Hz", "500 Hz", "1 kHz", "2 kHz", "4 kHz", "8 kHz", "LPF", "UNMUD" };

    for (int i = 0; i < CabEqCard::numColumns; ++i)
    {
        // Each slider is centred on its column and spans y 24 to 248. That reaches 24 pixels
        // beyond the thumb centre's limits of 48 and 224 at both ends.
        EXPECT_EQ (rig.slider (i).getBounds(), juce::Rectangle<int> (centres[i] - 24, 24, 48, 224)) << i;
        // Labels are 112 wide but columns are at most 80 apart, so neighbouring label bounds
        // overlap.
        EXPECT_EQ (rig.card.getLabel (i)->getBounds(), juce::Rectangle<int> (centres[i] - 56, 228, 112, 16)) << i;
        EXPECT_EQ (rig.card.getLabel (i)->getText(), names[i]);
    }

    // The tooltip holds a non-ASCII character, so its bytes are wrapped as UTF-8; a juce::String
    // built from a plain char pointer expects ASCII.
    EXPECT_EQ (rig.slider (10).getTooltip(), juce::String (juce::CharPointer_UTF8 ("UNMUD threshold (0\xe2\x80\xa6-24 dB)")));
}

//==============================================================================
struct FadeStep { juce::uint32 afterMs; float expectedEqMix; };

TEST (CabEqCard, FadesAdvanceByElapsedTimeCappedAt100Ms)
{
    CardRig rig;
    rig.card.setEqActive (false);   // before any tick: at once
    EXPECT_FLOAT_EQ (rig.card.getEqMix(), 0.0f);
    EXPECT_FLOAT_EQ (rig.card.getUnmudMix(), 1.0f);

    juce::uint32 now = 5000;
    // The first tick has no earlier time to measure from, so it moves nothing. From here on,
    // changes fade instead of jumping.
    rig.card.tick (now);            // only starts the clock
    EXPECT_FLOAT_EQ (rig.card.getEqMix(), 0.0f);

    rig.card.setEqActive (true);
    EXPECT_FLOAT_EQ (rig.card.getEqMix(), 0.0f);   // once ticking, a change fades

    // A full fade takes 150 ms, so 16 ms adds 16/150. The 400 ms gap adds only 100, taking 32 to
    // 132; the last step would reach 164 and stops at 1.
    const FadeStep steps[] = {
        { 16, 16.0f / 150.0f },
        { 16, 32.0f / 150.0f },
        { 400, 132.0f / 150.0f },   // a late tick counts as 100 ms
        { 16, 148.0f / 150.0f },
        { 16, 1.0f },               // never past the target
    };

    for (const auto& s : steps)
    {
        now += s.afterMs;
        rig.card.tick (now);
        EXPECT_NEAR (rig.card.getEqMix(), s.expectedEqMix, 1.0e-5f) << now;
        EXPECT_FLOAT_EQ (rig.card.getUnmudMix(), 1.0f);
    }

    rig.card.setUnmudActive (false);
    // 75 ms after the last tick is half of the 150 ms fade. The UNMUD mix moves separately from
    // the equaliser mix, which stayed at its own value throughout.
    rig.card.tick (now + 75);
    EXPECT_NEAR (rig.card.getUnmudMix(), 0.5f, 1.0e-5f);
}

TEST (CabEqCard, InactiveLabelsHideOrDimByTheHideSetting)
{
    for (const auto hide : { true, false })
    {
        CardRig rig;
        // Set before the switch-off, so the setting is already in place when the card updates its
        // labels. A fresh rig for each value keeps the card unticked, and the labels reach their
        // final look immediately.
        rig.processor.stageValues.hideCabEqText = hide;
        rig.card.setEqActive (false);

        for (int i = 0; i < CabEqCard::unmudColumn; ++i)
        {
            EXPECT_EQ (rig.card.getLabel (i)->isVisible(), ! hide) << i;
            // The opacity drops to 0.3 even when the label is hidden, so only visibility depends
            // on the setting.
            EXPECT_NEAR (rig.card.getLabel (i)->getAlpha(), 0.3f, 0.005f) << i;
        }

        // The UNMUD label belongs to the other section and must not react to the equaliser being
        // switched off.
        EXPECT_TRUE (rig.card.getLabel (CabEqCard::unmudColumn)->isVisible());
        EXPECT_NEAR (rig.card.getLabel (CabEqCard::unmudColumn)->getAlpha(), 1.0f, 0.005f);
    }
}

TEST (CabEqCard, SwitchedOnLabelsAppearAndFadeToFullOpacityIn150Ms)
{
    CardRig rig;
    rig.processor.stageValues.hideCabEqText = true;
    rig.card.setEqActive (false);
    juce::uint32 now = 1000;
    rig.card.tick (now);
    EXPECT_FALSE (rig.card.getLabel (5)->isVisible());

    rig.card.setEqActive (true);
    // The label has to be visible before the next tick, otherwise the fade-in would run unseen.
    EXPECT_TRUE (rig.card.getLabel (5)->isVisible());

    // Ten ticks of 16 ms make 160 ms, just past the 150 ms the fade needs.
    for (int i = 0; i < 10; ++i)
        rig.card.tick (now += 16);

    EXPECT_NEAR (rig.card.getLabel (5)->getAlpha(), 1.0f, 0.005f);
    EXPECT_FLOAT_EQ (rig.card.getEqMix(), 1.0f);

    // Switched off again: visible while fading out, hidden once the look is grey.
    rig.card.setEqActive (false);
    // One tick in, the mix is still about 0.89, so the label must not be hidden yet.
    rig.card.tick (now += 16);
    EXPECT_TRUE (rig.card.getLabel (5)->isVisible());

    for (int i = 0; i < 10; ++i)
        rig.card.tick (now += 16);

    EXPECT_FALSE (rig.card.getLabel (5)->isVisible());
    EXPECT_NEAR (rig.card.getLabel (5)->getAlpha(), 0.3f, 0.005f);
}

//==============================================================================
TEST (CabEqCard, DraggingABandOfABypassedEqSwitchesItOnInOneGesture)
{
    CardRig rig;
    // Bypassed before the recorders are attached, so this change does not appear in their lists.
    setPlain (rig.processor, "cabEqBypass", 1.0f);
    HostRecorder bypass (rig.processor, indexOf (rig, "cabEqBypass"));
    HostRecorder band (rig.processor, indexOf (rig, "eq1k"));

    rig.drag (5, 50.0f);

    EXPECT_EQ (rig.raw ("cabEqBypass"), 0.0f);
    // The exact text proves a single gesture with a single value: one begin, bypass set to 0, one
    // end.
    EXPECT_EQ (bypass.events.joinIntoString (" "), "begin 0.0 end");
    // Only the first and last entries are checked for the band, since the values a drag sends in
    // between depend on the slider's handling.
    EXPECT_EQ (band.events[0], "begin");
    EXPECT_EQ (band.events[band.events.size() - 1], "end");
    EXPECT_GT (rig.raw ("eq1k"), 0.0f);

    // Already on: a further drag leaves the switch alone.
    bypass.events.clear();
    rig.drag (5, 20.0f);
    EXPECT_TRUE (bypass.events.isEmpty());
}

// The two switches work in opposite senses: the equaliser is active with "cabEqBypass" at 0, UNMUD
// with "unmudOn" at 1. Each case therefore states its own off and on values.
struct ResetCase { const char* name; int column; const char* switchId; float offValue, onValue; bool doubleClick; };

TEST (CabEqCard, ResettingASliderOfAnInactiveSectionSwitchesItOn)
{
    const ResetCase cases[] = {
        { "alt-click on a band", 2, "cabEqBypass", 1.0f, 0.0f, false },
        { "double-click on a filter", 9, "cabEqBypass", 1.0f, 0.0f, true },
        { "double-click on UNMUD", 10, "unmudOn", 0.0f, 1.0f, true },
        { "alt-click on UNMUD", 10, "unmudOn", 0.0f, 1.0f, false },
    };

    for (const auto& c : cases)
    {
        CardRig rig;
        // Covers just the columns used in the cases: 10, 9, and otherwise 2. A case for another
        // column needs its parameter id added here.
        const auto* id = CabEqCard::unmudColumn == c.column ? "unmudThresh" : (c.column == 9 ? "cabEqLPF" : "eq125");
        setPlain (rig.processor, c.switchId, c.offValue);
        // Moves the parameter to 90 % of its range first, so that returning to the default is a
        // real change. The position is converted because setPlain takes plain values.
        setPlain (rig.processor, id, rig.parameter (id).convertFrom0to1 (0.9f));
        HostRecorder power (rig.processor, indexOf (rig, c.switchId));

        if (c.doubleClick)
            rig.doubleClick (c.column);
        else
            rig.altClick (c.column);

        EXPECT_EQ (rig.raw (c.switchId), c.onValue) << c.name;
        EXPECT_EQ (power.events.joinIntoString (" "), juce::String ("begin ") + juce::String (c.onValue, 1) + " end") << c.name;
        // Both sides are normalised, so one tolerance suits hertz and decibels alike.
        EXPECT_NEAR (rig.parameter (id).getValue(), rig.parameter (id).getDefaultValue(), 1.0e-4f) << c.name;
    }
}

//==============================================================================
TEST (CabEqCard, InactiveThumbsShowTheOffPictureAndActiveOnesTheirColour)
{
    CardRig rig;
    rig.card.setEqActive (false);
    const auto grey = uitest::snapshot (rig.card);
    rig.card.setEqActive (true);   // never ticked: jumps
    const auto lit = uitest::snapshot (rig.card);
    // The pictures are only written out for viewing; the assertions below read the bare snapshots,
    // without the artwork behind them.
    uitest::writePng (onArtwork (grey), "cab-eq-card-off.png");
    uitest::writePng (onArtwork (lit), "cab-eq-card-on.png");

    // The sliders draw nothing, not even a bar's frame: only thumbs and labels show.
    const auto slider = rig.slider (4).getBounds();
    EXPECT_EQ (lit.getPixelAt (slider.getX(), slider.getY()).getAlpha(), 0);
    EXPECT_EQ (lit.getPixelAt (slider.getRight() - 1, slider.getY() + 5).getAlpha(), 0);

    // The HPF thumb's green stripe sits across its centre; UNMUD is active in both pictures.
    const auto centre = rig.card.getThumbBounds (0).getCentre().toInt();
    const auto litPixel = lit.getPixelAt (centre.x, centre.y);
    const auto greyPixel = grey.getPixelAt (centre.x, centre.y);
    // Lit means green exceeds red by more than 60 levels of 255; in the off picture the two must
    // lie within 30 of each other, which is close to neutral.
    EXPECT_GT (litPixel.getGreen(), litPixel.getRed() + 60) << litPixel.toString();
    EXPECT_LT (std::abs ((int) greyPixel.getGreen() - (int) greyPixel.getRed()), 30) << greyPixel.toString();

    const auto unmud = rig.card.getThumbBounds (10).getCentre().toInt();
    // An identical pixel in both snapshots shows that switching the equaliser leaves the UNMUD
    // thumb's picture alone.
    EXPECT_EQ (lit.getPixelAt (unmud.x, unmud.y), grey.getPixelAt (unmud.x, unmud.y));
}
} // namespace
