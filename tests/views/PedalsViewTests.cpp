/*
 * Drives a real PedalsView on a real processor and checks its layout, mouse behaviour and painted
 * pixels. Parameters are changed as a host would change them, mouse events go straight to the
 * child controls, and results are read back from parameters, gesture counts or snapshots. The knob
 * and footswitch tables tie child names to parameter ids, so one test body covers a whole kind of
 * control. Only the LED clicks need the message queue run before their outcome can be read.
 */
#include "processor/GravlokAudioProcessor.h"
#include "processor/ProcessorTestSupport.h"
#include "ui/UiTestSupport.h"
#include "views/ArtSockets.h"
#include "views/PedalsView.h"
#include "views/ViewLayout.h"

#include <BinaryData.h>

namespace
{
// Shows whether a control wraps its parameter changes in matched begin and end gestures. It stays
// registered as a listener for its whole lifetime, so the parameter must outlive it; the tests
// declare it after the rig, which makes it go first.
struct GestureCounter final : juce::AudioProcessorParameter::Listener
{
    explicit GestureCounter (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~GestureCounter() override { parameter.removeListener (this); }

    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int, bool starting) override { ++(starting ? begins : ends); }

    juce::AudioProcessorParameter& parameter;
    int begins = 0, ends = 0;
};

/** The processor with its start-up work done, and the view laid out in its design space. */
struct PedalsRig
{
    PedalsRig()
    {
        GravlokAudioProcessorTestAccess::timerTick (processor);
        view = std::make_unique<PedalsView> (processor);
        view->setBounds (0, 0, ViewLayout::viewWidth, ViewLayout::viewHeight);
    }

    juce::Component& control (const juce::String& name)
    {
        for (auto* child : view->getChildren())
            if (child->getName() == name)
                return *child;
        // A wrong name is recorded as a failure, yet the caller still gets a valid reference and
        // the test runs on.
        ADD_FAILURE() << "no control " << name;
        return *view;
    }

    juce::RangedAudioParameter& parameter (const juce::String& id) { return *processor.parameters.getParameter (id); }
    float raw (const juce::String& id) { return processor.parameters.getRawParameterValue (id)->load(); }
    void set (const juce::String& id, float normalised) { parameter (id).setValueNotifyingHost (normalised); }

    // The view is built from the processor, so it is declared second and destroyed first.
    GravlokAudioProcessor processor;
    std::unique_ptr<PedalsView> view;
};

// Sends one half of a click at the control's centre by calling its handler directly. Keeping the
// halves apart lets a test look at the view while the button is held, and controls that act on the
// press need no release.
void press (juce::Component& c, bool down)
{
    const auto centre = c.getLocalBounds().getCentre().toFloat();
    const auto event = uitest::mouseEvent (c, centre, down ? uitest::leftButton : juce::ModifierKeys(), centre, false);
    down ? c.mouseDown (event) : c.mouseUp (event);
}

bool paintsAnything (juce::Component& c)
{
    const auto image = uitest::snapshot (c);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0)
                return true;
    return false;
}

/** Sum of colour differences between two pictures inside an area. */
float difference (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    // Alpha is left out, and a pixel adds at most 3.0, for black against white. The threshold of
    // 20 used below thus needs at least seven changed pixels, while an exact 0 means no colour
    // change in the area.
    float sum = 0.0f;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            sum += std::abs (p.getFloatRed() - q.getFloatRed()) + std::abs (p.getFloatGreen() - q.getFloatGreen())
                 + std::abs (p.getFloatBlue() - q.getFloatBlue());
        }
    return sum;
}

juce::Rectangle<int> rect (ViewLayout::Bounds b) { return { b.x, b.y, b.width, b.height }; }

struct KnobCase { const char* name; const char* parameterId; };

const KnobCase knobs[] = {
    { "compCompression", "compPedalCompression" }, { "compOutput", "compPedalOutput" },
    { "odDrive", "overdrivePedalDrive" }, { "odTone", "overdrivePedalTone" },
    { "odVolume", "overdrivePedalVolume" }, { "odBite", "overdrivePedalBite" },
    { "boostDrive", "graDriveDb" }, { "boostAmount", "graAmount" }, { "boostFrequency", "graFreq" },
};

struct FootswitchCase { const char* toggle; const char* led; const char* parameterId; ViewLayout::Bounds pressedArt; };

const FootswitchCase footswitches[] = {
    { "compToggle", "compLed", "dynaCompMode", ViewLayout::find (ViewLayout::Pedals::controls, "compToggle") },
    { "odToggle", "odLed", "tsDriveMode", ViewLayout::find (ViewLayout::Pedals::controls, "odToggle") },
    { "boostToggle", "boostLed", "graOn", ViewLayout::Pedals::boostTogglePressed },
};

TEST (PedalsView, EveryControlSitsAtItsLayoutBounds)
{
    PedalsRig rig;
    for (const auto& entry : ViewLayout::Pedals::controls)
        EXPECT_EQ (rig.control (entry.name).getBounds(), rect (entry.bounds)) << entry.name;

    // 121-pixel knob pictures drawn at two thirds.
    EXPECT_EQ (rig.control ("odDrive").getWidth(), 81);
}

TEST (PedalsView, KnobsFollowAndDriveTheirParameters)
{
    PedalsRig rig;
    for (const auto& k : knobs)
    {
        SCOPED_TRACE (k.name);
        auto& knob = dynamic_cast<juce::Slider&> (rig.control (k.name));
        EXPECT_EQ (knob.getSliderStyle(), juce::Slider::RotaryVerticalDrag);
        EXPECT_EQ (knob.getTextBoxPosition(), juce::Slider::NoTextBox);

        // Comparing proportions instead of values lets one check serve knobs of any range or skew.
        rig.set (k.parameterId, 0.25f);
        EXPECT_NEAR (knob.valueToProportionOfLength (knob.getValue()), 0.25, 0.01);

        GestureCounter gestures (rig.parameter (k.parameterId));
        const juce::Point<float> start (40.0f, 40.0f), end (40.0f, -60.0f);
        knob.mouseDown (uitest::mouseEvent (knob, start, uitest::leftButton, start, false));
        // The drag runs from y = 40 to y = -60, so 100 pixels up. At 500 pixels for the full
        // travel that adds 0.2 to the 0.25 set above and gives 0.45.
        knob.mouseDrag (uitest::mouseEvent (knob, end, uitest::leftButton, start, true));
        knob.mouseUp (uitest::mouseEvent (knob, end, {}, start, true));
        EXPECT_NEAR (rig.parameter (k.parameterId).getValue(), 0.45f, 0.01f);   // 100 of 500 pixels up
        EXPECT_EQ (gestures.begins, 1);
        EXPECT_EQ (gestures.ends, 1);
    }
}

// A footswitch acts on release: while it is held only the picture changes. Each pass starts from
// 0, so the expected path of the parameter is 0, still 0 while held, then 1.
TEST (PedalsView, FootswitchTogglesItsPedalLightsItsLedAndShowsThePressWhileHeld)
{
    PedalsRig rig;
    for (const auto& f : footswitches)
    {
        SCOPED_TRACE (f.toggle);
        rig.set (f.parameterId, 0.0f);
        auto& toggle = rig.control (f.toggle);
        auto& led = rig.control (f.led);
        EXPECT_FALSE (paintsAnything (led));

        const auto resting = uitest::snapshot (*rig.view);
        GestureCounter gestures (rig.parameter (f.parameterId));
        press (toggle, true);
        const auto held = uitest::snapshot (*rig.view);
        EXPECT_GT (difference (resting, held, rect (f.pressedArt)), 20.0f) << "no press picture while held";
        EXPECT_EQ (rig.raw (f.parameterId), 0.0f);

        press (toggle, false);
        EXPECT_EQ (rig.raw (f.parameterId), 1.0f);
        EXPECT_EQ (gestures.begins, 1);
        EXPECT_EQ (gestures.ends, 1);
        EXPECT_TRUE (paintsAnything (led));
        // The LED is lit by now but was dark in the resting picture, so an exact zero also
        // requires that its light does not reach the press area.
        EXPECT_EQ (difference (resting, uitest::snapshot (*rig.view), rect (f.pressedArt)), 0.0f) << "press picture stays";

        rig.set (f.parameterId, 0.0f);   // automation or a preset turns it off again
        EXPECT_FALSE (paintsAnything (led));
    }
}

// The lit LED pictures reach under neighbouring knobs; the caps must stay on top.
TEST (PedalsView, LitLedsNeverCoverAKnobCap)
{
    PedalsRig rig;
    const auto render = [&] (float on)
    {
        for (const auto& f : footswitches)
            rig.set (f.parameterId, on);
        return uitest::snapshot (*rig.view);
    };
    const auto dark = render (0.0f), lit = render (1.0f);

    for (const auto& k : knobs)
    {
        auto& knob = rig.control (k.name);
        // Only fully opaque cap pixels are counted below, since those hide whatever lies behind
        // them, while a soft edge may let LED light through. Adding the knob's position turns its
        // local pixel into the matching one in the view pictures.
        const auto cap = uitest::snapshot (knob);
        int changed = 0;
        for (int y = 0; y < cap.getHeight(); ++y)
            for (int x = 0; x < cap.getWidth(); ++x)
                if (cap.getPixelAt (x, y).getAlpha() == 255
                    && dark.getPixelAt (knob.getX() + x, knob.getY() + y) != lit.getPixelAt (knob.getX() + x, knob.getY() + y))
                    ++changed;
        EXPECT_EQ (changed, 0) << k.name;
    }
}

// The effect of an LED click arrives through the message queue, so the parameter is read only
// after the posted messages have run. The press alone is enough. Going from 1 to 0 and back covers
// both directions.
TEST (PedalsView, ClickingAnLedWorksItsFootswitch)
{
    PedalsRig rig;
    for (const auto& f : footswitches)
    {
        SCOPED_TRACE (f.led);
        rig.set (f.parameterId, 1.0f);
        press (rig.control (f.led), true);
        ASSERT_TRUE (uitest::runPostedMessages());
        EXPECT_EQ (rig.raw (f.parameterId), 0.0f);
        press (rig.control (f.led), true);
        ASSERT_TRUE (uitest::runPostedMessages());
        EXPECT_EQ (rig.raw (f.parameterId), 1.0f);
    }
}

TEST (PedalsView, ModeSwitchFlipsInOneGestureAndItsPictureShowsOnlyInModernMode)
{
    PedalsRig rig;
    // A bare TabView with the pedals artwork is the reference: equal pixels in the switch's area
    // mean that the switch adds nothing there.
    TabView background (BinaryData::GRA_PEDALS_BG_png, (size_t) BinaryData::GRA_PEDALS_BG_pngSize);
    background.setBounds (rig.view->getBounds());
    const auto plain = uitest::snapshot (background);
    auto& modeSwitch = rig.control ("odModeSwitch");
    const auto area = modeSwitch.getBounds();

    rig.set ("overdrivePedalVintageMode", 0.0f);
    EXPECT_GT (difference (plain, uitest::snapshot (*rig.view), area), 20.0f);

    GestureCounter gestures (rig.parameter ("overdrivePedalVintageMode"));
    // Unlike the footswitches, this switch acts on the press.
    press (modeSwitch, true);
    EXPECT_EQ (rig.raw ("overdrivePedalVintageMode"), 1.0f);
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);
    EXPECT_EQ (difference (plain, uitest::snapshot (*rig.view), area), 0.0f);   // the background shows vintage

    press (modeSwitch, true);
    EXPECT_EQ (rig.raw ("overdrivePedalVintageMode"), 0.0f);
    EXPECT_EQ (gestures.begins, 2);
}

// The knob keeps JUCE's default rotary range of 1.2 pi to 2.8 pi, measured clockwise from 12
// o'clock.
TEST (PedalsView, KnobPictureTurnsFromStartToEndAngle)
{
    // A cap whose only mark is a red dot at 12 o'clock.
    juce::Image cap (juce::Image::ARGB, 120, 120, true);
    {
        juce::Graphics g (cap);
        g.setColour (juce::Colours::red);
        g.fillEllipse (54.0f, 6.0f, 12.0f, 12.0f);
    }
    ImageKnobLookAndFeel look (cap);
    juce::Slider knob (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
    knob.setLookAndFeel (&look);
    knob.setRange (0.0, 1.0);
    knob.setSize (80, 80);

    struct Case { double value; float angle; };
    for (const auto& c : { Case { 0.0, 1.2f }, Case { 1.0, 2.8f } })
    {
        knob.setValue (c.value);
        const auto image = uitest::snapshot (knob);
        const auto angle = c.angle * juce::MathConstants<float>::pi;
        // In the cap the dot's centre is at (60, 12), 48 above the middle, and the scale of 80/120
        // makes that 32. At 1.2 pi the dot lands near (21.2, 65.9), at 2.8 pi near (58.8, 65.9).
        const auto radius = 40.0f - 8.0f;   // the dot's centre, scaled to 80 pixels
        const juce::Point<float> dot (40.0f + radius * std::sin (angle), 40.0f - radius * std::cos (angle));
        EXPECT_GT (image.getPixelAt ((int) dot.x, (int) dot.y).getRed(), 200) << c.value;
        // An unturned dot would sit at (40, 8), so that pixel has to be empty at both ends of the
        // travel.
        EXPECT_EQ (image.getPixelAt (40, 8).getAlpha(), 0) << c.value;
    }
    knob.setLookAndFeel (nullptr);
}

// The caps, LEDs and footswitches of the living view sit on the sockets the artwork recorded.
TEST (PedalsView, ControlsAreCentredOnTheirSocketsInTheArtwork)
{
    PedalsRig rig;
    int checked = 0;
    for (const auto& socket : artSockets)
    {
        // The socket table covers other pictures too, and boostTogglePressed names the rectangle
        // of a held picture, not a control.
        if (juce::String (socket.picture) != "GRA_PEDALS_BG.png" || juce::String (socket.control) == "boostTogglePressed")
            continue;
        const auto centre = rig.control (socket.control).getBounds().toFloat().getCentre();
        EXPECT_NEAR (centre.x, socket.centreX, 0.5f) << socket.control;
        EXPECT_NEAR (centre.y, socket.centreY, 0.5f) << socket.control;
        ++checked;
    }
    // Without this count the test would pass if no row matched. One control of the layout table is
    // expected to have no socket.
    EXPECT_EQ (checked, (int) ViewLayout::Pedals::controls.size() - 1);
}

// What each knob paints (its cap, on transparency) is centred on the socket the artwork recorded.
TEST (PedalsView, RenderedKnobCapsAreCentredOnTheirSockets)
{
    PedalsRig rig;
    for (const auto& socket : artSockets)
    {
        const auto isKnob = std::any_of (std::begin (knobs), std::end (knobs),
                                         [&] (const KnobCase& k) { return juce::String (k.name) == socket.control; });
        if (juce::String (socket.picture) != "GRA_PEDALS_BG.png" || ! isKnob)
            continue;

        SCOPED_TRACE (socket.control);
        auto& knob = rig.control (socket.control);
        const auto cap = uitest::snapshot (knob);
        // These sums give the alpha-weighted centre of the cap. Adding 0.5 measures to pixel
        // centres: opaque pixels at x = 0 and x = 1 average to 1.0, the edge between them.
        double weight = 0.0, sumX = 0.0, sumY = 0.0;
        for (int y = 0; y < cap.getHeight(); ++y)
            for (int x = 0; x < cap.getWidth(); ++x)
            {
                const auto alpha = (double) cap.getPixelAt (x, y).getFloatAlpha();
                weight += alpha, sumX += alpha * (x + 0.5), sumY += alpha * (y + 0.5);
            }

        // A filled circle covers about 79% of its square, so a drawn cap clears this limit easily.
        // The fatal check also keeps a zero weight out of the divisions below.
        ASSERT_GT (weight, 0.5 * cap.getWidth() * cap.getHeight()) << "no cap drawn";
        EXPECT_NEAR ((float) (knob.getX() + sumX / weight), socket.centreX, 1.0f);
        EXPECT_NEAR ((float) (knob.getY() + sumY / weight), socket.centreY, 1.0f);
    }
}
} // namespace
