/*
 * Draws the preset strip and its four buttons, passes their clicks to the controller and runs the
 * opacity envelope of the load flash. The bar keeps its own copy of the style and hands the
 * buttons a pointer to it, so they draw nothing until applyStyle has run. A process-wide popup
 * flag is read at paint time, which means a change shows once the buttons are repainted. The
 * overlay is driven by its timer from arm until the fade-out ends or it is hidden.
 */
#include "presets/PresetBar.h"

#include "ui/HoverFader.h"
#include "ui/SharedFonts.h"

#include <atomic>

namespace orvane::presets
{
namespace
{
// One flag for the whole process: with several editors open, a popup in one also lights the
// enabled buttons of the others when they repaint.
std::atomic<bool> presetPopupOpenFlag { false };

constexpr float roundedCorner = 12.0f;

// Measures all glyphs laid out on one line; the false leaves whitespace out, so trailing spaces
// add no width.
float inkWidth (const juce::Font& font, const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    return glyphs.getBoundingBox (0, -1, false).getWidth();
}
} // namespace

bool isPresetPopupOpen() noexcept
{
    return presetPopupOpenFlag.load();
}

void setPresetPopupOpen (bool isOpen) noexcept
{
    presetPopupOpenFlag.store (isOpen);
}

void drawElidedCentredText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area)
{
    const auto font = g.getCurrentFont();
    auto shown = text;

    if (inkWidth (font, text) > area.getWidth())
    {
        const auto ellipsisWidth = inkWidth (font, "...");
        shown = "...";

        // Tries prefixes from the longest down, so the first fit is the longest. If not even one
        // character fits beside the dots, the bare "..." set above remains.
        for (auto k = text.length(); k > 0; --k)
        {
            if (inkWidth (font, text.substring (0, k)) + ellipsisWidth <= area.getWidth())
            {
                shown = text.substring (0, k) + "...";
                break;
            }
        }
    }

    juce::GlyphArrangement glyphs;
    glyphs.addJustifiedText (font, shown, area.getX(), area.getY(), area.getWidth(), juce::Justification::horizontallyCentred);
    juce::Path path;
    glyphs.createPath (path);

    // Empty or blank text yields no outline, and so no ink to centre.
    if (path.isEmpty())
        return;

    const auto bounds = path.getBounds();
    // Moves the middle of the ink to the middle of the area. With an area from 0 to 40 and ink 14
    // high starting at -12, dy is 20 - 7 + 12 = 25, and the ink spans 13 to 27. The baseline
    // therefore depends on which letters are shown.
    const auto dy = area.getY() + area.getHeight() / 2.0f - bounds.getHeight() / 2.0f - bounds.getY();
    g.fillPath (path, juce::AffineTransform::translation (0.0f, dy));
}

//==============================================================================
Controller::Bar::PresetButton::PresetButton (const juce::String& buttonText, bool roundLeft, bool roundRight)
    : juce::Button (buttonText), text (buttonText)
{
    setButtonText (buttonText);
    cornerTopLeft = cornerBottomLeft = roundLeft ? roundedCorner : 0.0f;
    cornerTopRight = cornerBottomRight = roundRight ? roundedCorner : 0.0f;
}

void Controller::Bar::PresetButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    if (style == nullptr)
    {
        g.fillAll (juce::Colours::transparentBlack);
        return;
    }

    const auto enabled = isEnabled();
    const auto forced = enabled && isPresetPopupOpen();

    // Acts on a change alone, so repeated paints don't restart the fader. Without a fader the
    // hover property is set directly to its end value.
    if (forced != lastForced)
    {
        if (auto* fader = findHoverFader (*this))
            fader->setForced (forced);
        else
            getProperties().set ("hoverAlpha", forced ? 1.0 : 0.0);

        lastForced = forced;
    }

    const auto defaultLit = enabled && (highlighted || down || forced);
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto radius = style->cornerRadius;

    juce::Path path;
    path.addRoundedRectangle (0.0f, 0.0f, w, h, radius, radius, cornerTopLeft > 0.0f, cornerTopRight > 0.0f,
                              cornerBottomLeft > 0.0f, cornerBottomRight > 0.0f);

    const auto t = getHoverAlpha (*this, defaultLit);
    // A press overrides the hover blend; otherwise t = 0 gives the darker grey, 1 the lighter one
    // and 0.5 the midpoint.
    const auto fill = down && enabled ? juce::Colour (0xff545454)
                                      : juce::Colour (0xff383838).interpolatedWith (juce::Colour (0xff4c4c4c), t);
    g.setColour (fill);
    g.fillPath (path);

    g.setFont (makeMontserratMediumFont (21.0f));
    const auto area = juce::Rectangle<float> (w, h);

    if (text == "<" || text == ">")
    {
        g.setColour (juce::Colours::white);
        g.drawText (text, area, juce::Justification::centred, true);
    }
    else
    {
        g.setColour (text == "+" ? juce::Colours::white : style->textColour);
        drawElidedCentredText (g, text, area);
    }
}

//==============================================================================
Controller::Bar::Bar (Controller& owner) : controller (owner)
{
    // The cast gives the list a single element type; DisplayButton is a derived class and would
    // stop the type from being deduced.
    for (auto* button : { &saveButton, &previousButton, &nextButton, static_cast<PresetButton*> (&displayButton) })
    {
        // Clicks fire on press instead of release, and the buttons leave keyboard focus where it
        // is.
        button->setTriggeredOnMouseDown (true);
        button->setWantsKeyboardFocus (false);
        addAndMakeVisible (*button);
        installHoverFader (*button);
    }

    saveButton.onClick = [this] { controller.promptSave(); };
    displayButton.onClick = [this] { controller.showPresetMenu(); };
    previousButton.onClick = [this] { controller.selectPrevious(); };
    nextButton.onClick = [this] { controller.selectNext(); };
}

void Controller::Bar::applyStyle (const Style& newStyle)
{
    style = newStyle;

    for (auto* button : { &saveButton, &previousButton, &nextButton, static_cast<PresetButton*> (&displayButton) })
    {
        // The pointer refers to the bar's own member, so later style changes reach the buttons
        // without being handed over again.
        button->style = &style;
        button->repaint();
    }

    repaint();
}

void Controller::Bar::resized()
{
    // The strip is 28 units wide, split 2, 22, 2 and 2: at 560 px the widths are 40, 440, 40 and
    // 40. Integer division leaves the remainder of other widths to the right of the last button.
    const auto u = getWidth() / 28, h = getHeight();
    saveButton.setBounds (0, 0, 2 * u, h);
    displayButton.setBounds (2 * u, 0, 22 * u, h);
    previousButton.setBounds (24 * u, 0, 2 * u, h);
    nextButton.setBounds (26 * u, 0, 2 * u, h);

    if (flashOverlay != nullptr)
        flashOverlay->setBounds (displayButton.getBounds());
}

void Controller::Bar::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    g.setColour (style.backgroundColour);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, style.cornerRadius);

    if (const auto t = style.outlineThickness; t > 0.0f)
    {
        g.setColour (style.outlineColour);
        // A stroke straddles its path, so the rectangle is inset by half the thickness to keep the
        // outline inside the bar; jmax stops a tiny bar from giving a negative size.
        g.drawRoundedRectangle (t / 2.0f, t / 2.0f, juce::jmax (0.0f, w - t), juce::jmax (0.0f, h - t), style.cornerRadius, t);
    }
}

//==============================================================================
Controller::FlashOverlay::FlashOverlay()
{
    setInterceptsMouseClicks (false, false);
    setVisible (false);
    setAlpha (0.0f);
}

void Controller::FlashOverlay::arm (int inMs, int outMs, float peakAlpha)
{
    // At least 1 ms each, because step divides by these durations.
    fadeInMs = juce::jmax (1, inMs);
    fadeOutMs = juce::jmax (1, outMs);
    peak = juce::jlimit (0.0f, 1.0f, peakAlpha);
    phase = 0;
    elapsed = 0.0f;
    setAlpha (0.0f);
    setVisible (true);
    toFront (false);
    startTimer (16);
}

void Controller::FlashOverlay::step()
{
    // Time is counted in steps, not measured: a 50 ms fade-in reaches a third of the peak on its
    // first tick, and a late timer stretches the fade instead of skipping part of it.
    elapsed += 1.0f / 60.0f;
    float opacity = 0.0f;

    if (phase == 0)
    {
        const auto d = juce::jlimit (0.0f, 1.0f, elapsed / ((float) fadeInMs / 1000.0f));
        opacity = d * peak;

        if (d >= 1.0f)
        {
            // This tick still shows the full peak; the fade-out starts from it on the next one.
            phase = 1;
            elapsed = 0.0f;
        }
    }
    else
    {
        const auto d = juce::jlimit (0.0f, 1.0f, elapsed / ((float) fadeOutMs / 1000.0f));
        opacity = (1.0f - d) * peak;

        if (d >= 1.0f)
        {
            stopTimer();
            setVisible (false);
        }
    }

    // Compares in 8-bit steps, so a change too small to alter the stored alpha is not applied.
    if (juce::roundToInt (opacity * 255.0f) != juce::roundToInt (getAlpha() * 255.0f))
        setAlpha (opacity);

    repaint();
}

// Also covers hiding from outside in mid-fade, which would otherwise leave the timer running.
void Controller::FlashOverlay::visibilityChanged()
{
    if (! isVisible())
        stopTimer();
}
} // namespace orvane::presets
