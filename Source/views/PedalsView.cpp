/*
 * Builds three pedals over a background picture that already shows the board, so the controls add
 * only what turns, lights up or is pressed. The constructor loads a pedal's pictures, then
 * buildPedal makes its controls, names them and binds them to parameters; resized looks up their
 * places by those names. A footswitch's state changes repaint the view and its LED, while its
 * attachment carries the value to and from the parameter. The mode switch has no attachment: it
 * writes its parameter itself, and paintOverChildren reads the value back to choose the picture.
 */
#include "views/PedalsView.h"
#include "views/ViewAttachments.h"

#include "processor/GravlokAudioProcessor.h"
#include "views/ViewLayout.h"

#include <BinaryData.h>

namespace
{
juce::Image resourceImage (const char* resourceName)
{
    return PictureStore::share()->get (resourceName);
}

juce::Rectangle<int> layoutBounds (const char* name)
{
    const auto b = ViewLayout::find (ViewLayout::Pedals::controls, name);
    return { b.x, b.y, b.width, b.height };
}

// The component's name is the lookup key, so it has to be set before the first layout.
juce::Rectangle<int> layoutBounds (const juce::Component& control)
{
    return layoutBounds (control.getName().toRawUTF8());
}

juce::Rectangle<int> pressedBounds (const juce::Component& toggle)
{
    // The booster's hot spot is larger than its footswitch; its pressed picture sits on the footswitch.
    if (toggle.getName() == "boostToggle")
    {
        const auto b = ViewLayout::Pedals::boostTogglePressed;
        return { b.x, b.y, b.width, b.height };
    }
    return toggle.getBounds();
}
} // namespace

//==============================================================================
PedalsView::PedalsView (GravlokAudioProcessor& p)
    : TabView (BinaryData::GRA_PEDALS_BG_png, (size_t) BinaryData::GRA_PEDALS_BG_pngSize),
      processor (p),
      modeSwitchImage (resourceImage ("GRA_PEDALS_OD_SWITCH_png"))
{
    const auto loadImages = [] (Pedal& pedal, const char* knob, const char* led, const char* pressed)
    {
        pedal.knobImage = resourceImage (knob);
        pedal.ledImage = resourceImage (led);
        pedal.pressedImage = resourceImage (pressed);
        pedal.knobLook = std::make_unique<ImageKnobLookAndFeel> (pedal.knobImage);
    };
    // Pictures come before buildPedal, which hands knobLook to the knobs and ledImage to the LED;
    // in the reverse order the knobs would get a null look and the LEDs a null picture.
    loadImages (compressor, "GRA_PEDALS_CMP_KNOB_png", "GRA_PEDALS_CMP_LED_png", "GRA_PEDALS_CMP_TOGGLE_png");
    loadImages (overdrive, "GRA_PEDALS_OD_KNOB_png", "GRA_PEDALS_OD_LED_png", "GRA_PEDALS_OD_TOGGLE_png");
    loadImages (booster, "GRA_PEDALS_S_KNOB_png", "GRA_PEDALS_S_LED_png", "GRA_PEDALS_S_TOGGLE_png");

    buildPedal (compressor, { { "compCompression", "compPedalCompression" }, { "compOutput", "compPedalOutput" } },
                "compToggle", "compLed", "dynaCompMode");
    buildPedal (overdrive, { { "odDrive", "overdrivePedalDrive" }, { "odVolume", "overdrivePedalVolume" },
                             { "odTone", "overdrivePedalTone" }, { "odBite", "overdrivePedalBite" } },
                "odToggle", "odLed", "tsDriveMode");

    modeSwitch = std::make_unique<InvisibleSwitch> (processor.parameters, "overdrivePedalVintageMode");
    modeSwitch->setName ("odModeSwitch");
    modeSwitch->setOpaque (false);
    addAndMakeVisible (*modeSwitch);

    buildPedal (booster, { { "boostDrive", "graDriveDb" }, { "boostAmount", "graAmount" }, { "boostFrequency", "graFreq" } },
                "boostToggle", "boostLed", "graOn");
}

PedalsView::~PedalsView()
{
    // Knobs only borrow their pedal's look, so they let go of it while it still exists.
    for (auto* pedal : { &compressor, &overdrive, &booster })
        for (auto& knob : pedal->knobs)
            knob->setLookAndFeel (nullptr);
}

// Expects a pedal with its pictures loaded and no knobs yet: the attachments are paired with the
// knobs from the first one on.
void PedalsView::buildPedal (Pedal& pedal, std::initializer_list<KnobEntry> knobs, const char* toggleName,
                             const char* ledName, const char* toggleParameterId)
{
    for (const auto& entry : knobs)
    {
        auto knob = std::make_unique<InteractiveSlider>();
        knob->setName (entry.layoutName);
        addAndMakeVisible (*knob);
        knob->setLookAndFeel (pedal.knobLook.get());
        knob->setSliderStyle (juce::Slider::RotaryVerticalDrag);
        knob->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        pedal.knobs.push_back (std::move (knob));
    }

    pedal.toggle.setName (toggleName);
    addAndMakeVisible (pedal.toggle);
    pedal.toggle.setClickingTogglesState (true);
    pedal.toggle.setButtonText ({});
    hideToggleDrawing (pedal.toggle);
    // The pressed picture is painted by the view, not by the toggle, and may lie outside the
    // toggle's area, so the whole view is repainted.
    pedal.toggle.onStateChange = [this] { repaint(); };

    pedal.led = std::make_unique<LedImage> (pedal.ledImage, pedal.toggle);
    pedal.led->setName (ledName);
    // The LED pictures are opaque crops of the lit plate and reach under the neighbouring knobs:
    // they go behind the other controls so the caps stay whole.
    addAndMakeVisible (*pedal.led);
    pedal.led->toBack();

    // Walks the knobs in step with the same list that made them, so the first entry's parameter
    // gets the first knob. The attachments are made after the style is set and are declared after
    // the knobs in Pedal, so they are destroyed before the sliders they refer to.
    auto knob = pedal.knobs.begin();
    for (const auto& entry : knobs)
        pedal.knobAttachments.push_back (makeSliderAttachment (processor.parameters, entry.parameterId, **knob++));

    // With an unknown parameter ID the footswitch stays unattached: it still toggles and lights
    // its LED, but changes no parameter.
    if (auto* parameter = processor.parameters.getParameter (toggleParameterId))
        pedal.toggleAttachment = std::make_unique<juce::ButtonParameterAttachment> (*parameter, pedal.toggle,
                                                                                    processor.parameters.undoManager);
}

// Makes the toggle's own drawing transparent rather than hiding the component, because a hidden
// component would get no clicks.
void PedalsView::hideToggleDrawing (juce::ToggleButton& toggle)
{
    toggle.setOpaque (false);
    for (const auto colourId : { juce::ToggleButton::textColourId, juce::ToggleButton::tickColourId,
                                 juce::ToggleButton::tickDisabledColourId })
        toggle.setColour (colourId, juce::Colours::transparentBlack);
}

//==============================================================================
void PedalsView::resized()
{
    for (auto* pedal : { &compressor, &overdrive, &booster })
        layOutPedal (*pedal);
    modeSwitch->setBounds (layoutBounds (*modeSwitch));
}

void PedalsView::layOutPedal (Pedal& pedal)
{
    // The layout table supplies only a knob's top-left corner here; the size comes from the
    // picture, so one of 150 by 150 pixels gives a 100 by 100 knob. Without a valid picture the
    // knobs are given no bounds.
    if (pedal.knobImage.isValid())
    {
        // The knob pictures are drawn at two thirds of their pixel size.
        const auto w = juce::roundToInt ((float) pedal.knobImage.getWidth() / 1.5f);
        const auto h = juce::roundToInt ((float) pedal.knobImage.getHeight() / 1.5f);
        for (auto& knob : pedal.knobs)
            knob->setBounds (layoutBounds (*knob).withSize (w, h));
    }

    if (pedal.ledImage.isValid() && pedal.led != nullptr)
        pedal.led->setBounds (layoutBounds (*pedal.led));

    pedal.toggle.setBounds (layoutBounds (pedal.toggle));
    hideToggleDrawing (pedal.toggle);
}

bool PedalsView::isVintageMode() const
{
    // Reads the parameter rather than any component state, as the mode switch keeps none; a
    // missing parameter counts as modern.
    const auto* raw = processor.parameters.getRawParameterValue ("overdrivePedalVintageMode");
    return raw != nullptr && raw->load() > 0.5f;
}

void PedalsView::paintOverChildren (juce::Graphics& g)
{
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    const auto draw = [&g] (const juce::Image& image, juce::Rectangle<int> area)
    {
        if (image.isValid())
            g.drawImage (image, area.toFloat(), juce::RectanglePlacement::stretchToFit);
    };

    // The background shows the vintage position; the modern one is drawn over it.
    if (! isVintageMode())
        draw (modeSwitchImage, modeSwitch->getBounds());

    // Tests the mouse state, not the toggle state: the pressed picture shows only while the button
    // is held down, whether the pedal is on or off.
    for (const auto* pedal : { &compressor, &overdrive, &booster })
        if (pedal->toggle.getState() == juce::Button::buttonDown)
            draw (pedal->pressedImage, pressedBounds (pedal->toggle));
}

//==============================================================================
PedalsView::LedImage::LedImage (juce::Image ledImage, juce::Button& watchedButton)
    : image (std::move (ledImage)), button (watchedButton)
{
    // The watched button must outlive this LED, which keeps a reference to it. Pedal declares
    // toggle before led, so the LED is destroyed first and can still remove itself as a listener.
    button.addListener (this);
}

PedalsView::LedImage::~LedImage()
{
    button.removeListener (this);
}

void PedalsView::LedImage::paint (juce::Graphics& g)
{
    if (! button.getToggleState() || ! image.isValid())
        return;

    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImage (image, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
}

void PedalsView::LedImage::mouseDown (const juce::MouseEvent&)
{
    // Goes through the button's normal click, so the toggle state, the attachment and the LED
    // change just as they do for a click on the footswitch. The click is posted as a message and
    // takes effect after this call returns.
    button.triggerClick();
}

void PedalsView::LedImage::buttonStateChanged (juce::Button* changed)
{
    // Toggle changes arrive here whether they come from a click or from the attachment, so the LED
    // also follows changes made by the host.
    if (changed == &button)
        repaint();
}

//==============================================================================
PedalsView::InvisibleSwitch::InvisibleSwitch (juce::AudioProcessorValueTreeState& s, juce::String id)
    : state (s), parameterId (std::move (id))
{
}

void PedalsView::InvisibleSwitch::mouseDown (const juce::MouseEvent&)
{
    // The cast gives null for an unknown ID or a parameter that is not boolean, and then nothing
    // is written.
    if (auto* parameter = dynamic_cast<juce::AudioParameterBool*> (state.getParameter (parameterId)))
    {
        // The begin and end calls bracket the write so the host can treat it as one user edit. The
        // value is normalised: on becomes 0, off becomes 1.
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (parameter->get() ? 0.0f : 1.0f);
        parameter->endChangeGesture();
    }

    // This component paints nothing, so the parent must redraw the switch's picture. getBounds is
    // already in the parent's coordinates, which its repaint expects.
    if (auto* parent = getParentComponent())
        parent->repaint (getBounds());
}
