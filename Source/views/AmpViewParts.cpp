/*
 * Paints the card that sits behind the advanced switches and starts the text fade when one of them
 * is clicked. The click handler picks its two end colours from the toggle state and the hover
 * amount, then passes control on.
 */
#include "views/AmpViewParts.h"

#include "ui/AnimationRegistries.h"
#include "ui/SoftCard.h"

void AmpView::AdvancedAmpCard::paint (juce::Graphics& g)
{
    auto style = SoftCardStyle();
    style.shadow1OffsetY = 14.0f;
    style.shadow2OffsetY = 4.0f;
    style.cornerRadius = 12.0f;
    drawSoftCard (g, getLocalBounds().toFloat(), style);
}

//==============================================================================
void AmpView::ToggleStateCallback::operator()() const
{
    auto* textButton = dynamic_cast<juce::TextButton*> (button.getComponent());

    // The safe pointer turns null once the button is deleted; then nothing runs, the previous
    // handler included.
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
