/*
 * Draws a tab as a stretched icon with a white hover highlight on top, and reports presses through
 * callbacks that may be left unset. The setters store their value and ask for a repaint, and paint
 * picks the icon by the bypassed flag.
 */
#include "views/TabButton.h"

#include "ui/AnimationRegistries.h"

TabButton::TabButton (const juce::String& tabName)
    : name (tabName)
{
    setName (tabName);
    registerHover (this, false);
}

TabButton::~TabButton() = default;

void TabButton::setIcons (const juce::Image& newBypassedIcon, const juce::Image& newActiveIcon)
{
    bypassedIcon = newBypassedIcon;
    activeIcon = newActiveIcon;
    repaint();
}

void TabButton::setSelected (bool shouldBeSelected)
{
    selected = shouldBeSelected;
    repaint();
}

void TabButton::setBypassed (bool shouldBeBypassed)
{
    bypassed = shouldBeBypassed;
    repaint();
}

void TabButton::mouseEnter (const juce::MouseEvent&) { repaint(); }
void TabButton::mouseExit (const juce::MouseEvent&) { repaint(); }
void TabButton::mouseUp (const juce::MouseEvent&) {}

void TabButton::mouseDown (const juce::MouseEvent& e)
{
    // Ctrl counts as a secondary click on every platform, not only where the framework says so.
    if (e.mods.isRightButtonDown() || e.mods.isCtrlDown())
    {
        if (onSecondaryClick)
            onSecondaryClick();
    }
    else if (onClick)
    {
        onClick();
    }
}

// The second press of a double click has been through mouseDown as well, so with the primary
// button onClick has already run for both presses.
void TabButton::mouseDoubleClick (const juce::MouseEvent&)
{
    if (onDoubleClick)
        onDoubleClick();
}

void TabButton::paint (juce::Graphics& g)
{
    if (const auto& icon = bypassed ? bypassedIcon : activeIcon; icon.isValid())
    {
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImage (icon, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
    }

    const auto hover = getHoverAmount (this, isMouseOver (true));

    if (hover > 0.0f && isEnabled())
    {
        const auto alpha = hover * 0.15f;
        // Full hover gives 0.15, and 0.15 * 255 = 38.25 rounds to an alpha byte of 38. The limits
        // at both ends keep the cast to eight bits from wrapping.
        const auto alphaByte = alpha <= 0.0f ? 0 : alpha >= 1.0f ? 255 : juce::roundToInt (alpha * 255.0f);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) alphaByte));
        g.fillRoundedRectangle (getLocalBounds().toFloat(), 3.0f);
    }
}
