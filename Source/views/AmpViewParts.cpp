#include "views/AmpViewParts.h"

#include "editor/AnimationRegistries.h"
#include "editor/SoftCard.h"

void AmpView::AdvancedAmpCard::paint (juce::Graphics& g)
{
    auto style = SoftCardStyle();
    style.shadow1OffsetY = 14.0f;
    style.shadow2OffsetY = 4.0f;
    style.cornerRadius = 12.0f;
    drawSoftCard (g, getLocalBounds().toFloat(), style);
}

//==============================================================================
AmpView::KnobLookAndFeel::KnobLookAndFeel (juce::Image capImage) : cap (std::move (capImage)) {}

void AmpView::KnobLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position,
                                                 float startAngle, float endAngle, juce::Slider&)
{
    if (! cap.isValid())
        return;

    const auto size = juce::jmin (width, height);
    const auto centreX = (float) x + (float) width * 0.5f;
    const auto centreY = (float) y + (float) height * 0.5f;
    const auto angle = startAngle + position * (endAngle - startAngle);

    juce::Graphics::ScopedSaveState saved (g);
    g.addTransform (juce::AffineTransform::rotation (angle, centreX, centreY));
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImage (cap, (int) (centreX - (float) size * 0.5f), (int) (centreY - (float) size * 0.5f), size, size,
                 0, 0, cap.getWidth(), cap.getHeight());
}

//==============================================================================
void AmpView::ToggleStateCallback::operator()() const
{
    auto* textButton = dynamic_cast<juce::TextButton*> (button.getComponent());

    if (textButton == nullptr)
        return;

    const auto off = (bool) textButton->getProperties().getWithDefault ("forceWhiteOffText", false)
                       ? juce::Colours::white
                       : juce::Colour (0xff6c6e6f);
    const auto mix = off.interpolatedWith (juce::Colour (0xffb6b7b7),
                                           getHoverAmount (textButton, textButton->isMouseOver (true)));

    if (textButton->getToggleState())
        startColourFlash (textButton, mix, juce::Colours::white, 150);
    else
        startColourFlash (textButton, juce::Colours::white, mix, 150);

    if (previous)
        previous();
}
