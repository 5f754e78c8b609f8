/*
 * Paints the settings controls from the shared palette and one 15 point font, leaving text buttons
 * to a ButtonLookAndFeel member. Combo boxes read their hover amount from the property a hover
 * animator writes, while tick boxes and toggles ask for the mouse directly and so switch at once.
 * Popup menus are parented inside the window's content, and their item sizes and painting share
 * the same margins. The level meter is split into pure calculations for lit count and segment
 * bounds, which the painting then combines.
 */
#include "standalone/look/SettingsLookAndFeel.h"

#include "standalone/look/HoverAnimators.h"
#include "standalone/look/StandalonePalette.h"
#include "ui/SharedFonts.h"

namespace juce::gravlok_standalone
{
namespace
{
namespace palette = StandalonePalette;

// The 30 in meterSegmentBounds is the six gaps between seven segments, so a change here needs a
// change there too.
constexpr int meterSegments = 7;
const Colour toggleHover { 0x14ffffff };
const Colour scrollThumb { 0xd9d368ac };

Font mediumFont() { return makeMontserratMediumFont (15.0f); }

/** The content of the component's top-level document window, else its parent, else itself. */
Component* menuParentFor (Component& component)
{
    if (auto* window = component.findParentComponentOfClass<DocumentWindow>())
        if (auto* content = window->getContentComponent())
            return content;

    // Also reached when there is a document window that has no content component yet.
    if (auto* parent = component.getParentComponent())
        return parent;

    return &component;
}

// Insets can exceed a very small component; clamping the size to 0 keeps such a rectangle empty
// instead of negative. A toggle 5 wide would otherwise get a tick fill of 5 - 8 = -3.
Rectangle<float> nonNegative (float x, float y, float w, float h)
{
    return { x, y, jmax (0.0f, w), jmax (0.0f, h) };
}
} // namespace

// These colours serve code that looks them up by id. Several draw methods below take theirs
// straight from the palette: drawComboBox, for one, fills with palette::boxFill, so changing
// ComboBox::backgroundColourId alone does not alter the box.
SettingsLookAndFeel::SettingsLookAndFeel()
{
    setColour (ResizableWindow::backgroundColourId, palette::windowBackground);
    setColour (Label::textColourId, palette::settingsText);
    setColour (Label::backgroundColourId, Colour (0x00000000));
    setColour (TextButton::textColourOffId, palette::white);
    setColour (TextButton::textColourOnId, palette::white);
    setColour (ComboBox::backgroundColourId, palette::boxFill);
    setColour (ComboBox::textColourId, palette::white);
    setColour (ComboBox::outlineColourId, Colour (0x00000000));
    setColour (ComboBox::focusedOutlineColourId, palette::accent);
    setColour (ComboBox::arrowColourId, palette::white);
    setColour (PopupMenu::backgroundColourId, palette::popupBackground);
    setColour (PopupMenu::textColourId, palette::white);
    setColour (PopupMenu::highlightedTextColourId, palette::white);
    setColour (PopupMenu::highlightedBackgroundColourId, palette::hoverFill);
    setColour (ListBox::backgroundColourId, palette::windowBackground);
    setColour (ListBox::outlineColourId, Colour (0x00000000));
    setColour (ScrollBar::trackColourId, palette::hoverFill);
    setColour (ScrollBar::thumbColourId, scrollThumb);
    setColour (ToggleButton::textColourId, palette::settingsText);
    setColour (ToggleButton::tickColourId, palette::accent);
    setColour (ToggleButton::tickDisabledColourId, palette::disabledTick);
}

//==============================================================================
void SettingsLookAndFeel::drawButtonBackground (Graphics& g, Button& button, const Colour& colour, bool highlighted, bool down)
{
    buttonLookAndFeel.drawButtonBackground (g, button, colour, highlighted, down);
}

void SettingsLookAndFeel::drawButtonText (Graphics& g, TextButton& button, bool highlighted, bool down)
{
    buttonLookAndFeel.drawButtonText (g, button, highlighted, down);
}

// Answers callers that ask this object for the font; the button text itself is drawn by
// buttonLookAndFeel.
Font SettingsLookAndFeel::getTextButtonFont (TextButton&, int) { return mediumFont(); }
Font SettingsLookAndFeel::getLabelFont (Label&)                { return mediumFont(); }
Font SettingsLookAndFeel::getComboBoxFont (ComboBox&)          { return mediumFont(); }
Font SettingsLookAndFeel::getPopupMenuFont()                   { return mediumFont(); }

void SettingsLookAndFeel::drawLabel (Graphics& g, Label& label)
{
    // While a label is edited its text editor shows the text, and painting it here as well would
    // put a second copy behind it.
    if (label.isBeingEdited())
        return;

    g.setColour (label.findColour (Label::textColourId));
    // A font set on the label itself has no effect here, unlike its text colour and justification.
    g.setFont (mediumFont());
    g.drawText (label.getText(), label.getLocalBounds(), label.getJustificationType(), false);
}

//==============================================================================
void SettingsLookAndFeel::drawComboBox (Graphics& g, int width, int height, bool isButtonDown, int, int, int, int, ComboBox& box)
{
    // The button and mouse state count only for a box without an installed animator. A disabled
    // box gets 0 either way, so it shows no hover.
    const auto hover = getStandaloneHoverAlpha (box, isButtonDown || box.isMouseOver (true));
    const auto enabled = box.isEnabled();
    // The uint8 values select the 0 to 255 overload of withAlpha, not the float one that takes 0
    // to 1.
    g.setColour (palette::boxFill.interpolatedWith (palette::hoverFill, hover)
                     .withAlpha (enabled ? (uint8) 255 : palette::disabledFillAlpha));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 12.0f);

    if (box.hasKeyboardFocus (false))
    {
        g.setColour (palette::accent);
        g.drawRoundedRectangle (nonNegative (0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f), 12.0f, 1.4f);
    }

    const auto w = (float) width, h = (float) height;
    Path arrow;
    // The arrow is 10 wide with its tip 18 from the right edge: in a 200 x 30 box it runs from
    // (177, 12.5) through (182, 18) to (187, 12.5).
    arrow.startNewSubPath (w - 23.0f, h / 2.0f - 2.5f);
    arrow.lineTo (w - 18.0f, h / 2.0f + 3.0f);
    arrow.lineTo (w - 13.0f, h / 2.0f - 2.5f);
    g.setColour (palette::white.withAlpha (enabled ? (uint8) 242 : (uint8) 89));
    g.strokePath (arrow, PathStrokeType (1.8f, PathStrokeType::curved, PathStrokeType::rounded));
}

void SettingsLookAndFeel::positionComboBoxText (ComboBox& box, Label& label)
{
    // The label ends 28 before the right edge, 5 clear of the arrow that drawComboBox starts at
    // width - 23. Move the two together.
    label.setBounds (8, 1, box.getWidth() - 36, box.getHeight() - 2);
    label.setFont (mediumFont());
    label.setColour (Label::textColourId, palette::white);
    label.setJustificationType (Justification::centred);
}

PopupMenu::Options SettingsLookAndFeel::getOptionsForComboBoxPopupMenu (ComboBox& box, Label& label)
{
    return LookAndFeel_V4::getOptionsForComboBoxPopupMenu (box, label).withParentComponent (menuParentFor (box));
}

Component* SettingsLookAndFeel::getParentComponentForMenuOptions (const PopupMenu::Options& options)
{
    // A target component decides the parent even when the options name another one, so menus
    // opened from a control land in the same place as those of the combo boxes.
    if (auto* target = options.getTargetComponent())
        return menuParentFor (*target);

    return options.getParentComponent();
}

void SettingsLookAndFeel::preparePopupMenuWindow (Component& window)
{
    // The rounded background leaves the corners unpainted, which an opaque component must not do:
    // what lies behind has to show through there.
    window.setOpaque (false);
}

void SettingsLookAndFeel::drawPopupMenuBackground (Graphics& g, int width, int height)
{
    g.setColour (palette::popupBackground);
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 12.0f);
}

void SettingsLookAndFeel::drawPopupMenuItem (Graphics& g, const Rectangle<int>& area, bool isSeparator, bool isActive,
                                             bool isHighlighted, bool isTicked, bool hasSubMenu, const String& text,
                                             const String&, const Drawable*, const Colour* textColour)
{
    if (isSeparator)
    {
        g.setColour (palette::hoverFill);
        g.fillRect (area.getX() + 10, area.getY() + area.getHeight() / 2, jmax (0, area.getWidth() - 20), 1);
        return;
    }

    // The highlight is inset from the row, so neighbouring ones stay 4 apart: a row 30 high gets a
    // highlight 26 high.
    const auto r = area.reduced (6, 2);

    if (isHighlighted && isActive)
    {
        g.setColour (palette::hoverFill);
        g.fillRoundedRectangle (r.toFloat(), 8.0f);
    }

    auto colour = textColour != nullptr ? *textColour : palette::white;

    // This replaces the alpha of a colour passed in by the item, and it dims the tick dot too,
    // since dot and text share the colour.
    if (! isActive)
        colour = colour.withAlpha (palette::disabledTextAlpha);

    g.setColour (colour);
    g.setFont (mediumFont());
    auto textBox = r.withTrimmedLeft (12).withWidth (jmax (0, r.getWidth() - 24));

    // The dot's 18 on the left are matched by 18 on the right, so the text stays centred. In a row
    // 200 wide the text box goes from 164 to 128, still centred on 100.
    if (isTicked)
    {
        const auto dotArea = textBox.removeFromLeft (jmin (18, textBox.getWidth()));
        g.fillEllipse (Rectangle<float> (8.0f, 8.0f).withCentre ({ dotArea.toFloat().getCentreX(), r.toFloat().getCentreY() }));
        textBox.removeFromRight (jmin (18, textBox.getWidth()));
    }

    if (hasSubMenu)
        textBox.removeFromRight (jmin (16, textBox.getWidth()));

    g.drawText (text, textBox, Justification::centred, true);
}

void SettingsLookAndFeel::getIdealPopupMenuItemSize (const String& text, bool isSeparator, int standardMenuItemHeight,
                                                     int& idealWidth, int& idealHeight)
{
    // The base call measures the text; its height is then replaced by fixed ones, whatever
    // standard height was asked for.
    LookAndFeel_V4::getIdealPopupMenuItemSize (text, isSeparator, standardMenuItemHeight, idealWidth, idealHeight);
    idealHeight = isSeparator ? 10 : 30;

    // Of these 42, 36 cover the margins drawPopupMenuItem takes: 6 for the highlight and 12 for
    // the text on either side.
    if (! isSeparator)
        idealWidth += 42;
}

//==============================================================================
void SettingsLookAndFeel::drawScrollbar (Graphics& g, ScrollBar&, int x, int y, int width, int height, bool vertical,
                                         int thumbStart, int thumbSize, bool, bool)
{
    // With no thumb to show, nothing is painted at all.
    if (thumbSize < 1)
        return;

    // The thumb's start and size run along the scrolling direction; the other two values come from
    // the bar's own area.
    const auto thumb = vertical ? Rectangle<int> (x, thumbStart, width, thumbSize)
                                : Rectangle<int> (thumbStart, y, thumbSize, height);
    g.setColour (scrollThumb);
    // At the default bar width of 10 the inset leaves 6, so the radius of 3 gives fully round
    // ends.
    g.fillRoundedRectangle (nonNegative ((float) thumb.getX() + 2.0f, (float) thumb.getY() + 2.0f,
                                         (float) thumb.getWidth() - 4.0f, (float) thumb.getHeight() - 4.0f), 3.0f);
}

void SettingsLookAndFeel::drawTickBox (Graphics& g, Component& component, float x, float y, float w, float h,
                                       bool ticked, bool, bool, bool)
{
    g.setColour (palette::boxFill);
    g.fillRoundedRectangle (x, y, w, h, 6.0f);

    // The tick takes precedence: a ticked box shows no hover layer.
    if (ticked)
    {
        g.setColour (palette::accent);
        g.fillRoundedRectangle (nonNegative (x + 2.0f, y + 2.0f, w - 4.0f, h - 4.0f), 4.0f);
    }
    else if (component.isMouseOver (true))
    {
        g.setColour (toggleHover);
        g.fillRoundedRectangle (nonNegative (x + 1.0f, y + 1.0f, w - 2.0f, h - 2.0f), 5.0f);
    }
}

void SettingsLookAndFeel::drawToggleButton (Graphics& g, ToggleButton& button, bool, bool)
{
    const auto width = button.getWidth(), height = button.getHeight();
    // The box sits in a slot of at most 24 and the text gets the rest. A 200 x 24 button has a 20
    // x 20 box, a 16 x 16 tick and text from x = 24; one narrower than 24 has no room for text.
    const auto s = (float) jmin (width, 24);

    g.setColour (palette::boxFill);
    g.fillRoundedRectangle (nonNegative (2.0f, 2.0f, s - 4.0f, (float) height - 4.0f), 6.0f);

    if (button.getToggleState())
    {
        g.setColour (palette::accent);
        g.fillRoundedRectangle (nonNegative (4.0f, 4.0f, s - 8.0f, (float) height - 8.0f), 4.0f);
    }
    else if (button.isMouseOver (true))
    {
        g.setColour (toggleHover);
        g.fillRoundedRectangle (nonNegative (3.0f, 3.0f, s - 6.0f, (float) height - 6.0f), 5.0f);
    }

    g.setColour (button.findColour (ToggleButton::textColourId));
    g.setFont (mediumFont());
    g.drawText (button.getButtonText(), Rectangle<int> ((int) s, 0, width - (int) s, height), Justification::centredLeft, false);
}

//==============================================================================
int SettingsLookAndFeel::litMeterSegments (float level)
{
    // Rounding to the nearest segment means the first lights at about 0.07, not at any sound above
    // 0. A level of 0.5 gives 3.5 and lights 4; all seven need about 0.93.
    return jlimit (0, meterSegments, roundToInt (jlimit (0.0f, 1.0f, level) * (float) meterSegments));
}

Rectangle<float> SettingsLookAndFeel::meterSegmentBounds (int index, int width, int height)
{
    const auto hs = (float) jmax (height - 2, 0);
    // Takes a margin of 1 at both ends and six gaps of 5 off the width. For a width of 102 a
    // segment is (100 - 30) / 7 = 10 wide, and the last one spans 91 to 101. The width must exceed
    // 32 for segments to have any.
    const auto ws = ((float) jmax (width - 2, 0) - 30.0f) / (float) meterSegments;
    return { 1.0f + (float) index * (ws + 5.0f), 1.0f, ws, hs };
}

void SettingsLookAndFeel::drawLevelMeter (Graphics& g, int width, int height, float level)
{
    const auto lit = litMeterSegments (level);

    for (int i = 0; i < meterSegments; ++i)
    {
        const auto segment = meterSegmentBounds (i, width, height);
        // Both factors stay below one half, so opposite corners never meet, whichever side is
        // shorter.
        const auto corner = jmin (0.4f * segment.getHeight(), 0.45f * segment.getWidth());
        // The top colour appears only when all seven are lit; until then the last segment looks
        // like the other unlit ones.
        g.setColour (i >= lit ? palette::boxFill : (i == meterSegments - 1 ? palette::meterTopSegment : palette::meterLit));
        g.fillRoundedRectangle (segment, corner);
    }
}
} // namespace juce::gravlok_standalone
