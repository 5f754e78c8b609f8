/*
 * Wraps the title and message, sizes a panel around the wrapped lines and paints it over a dimming
 * fill. resized stores the result of layoutFor, and paint draws those same lines in the same
 * fonts, so what was measured is what appears. The texts are set only in the constructor, so a
 * change of size is what calls for a new layout.
 */
#include "standalone/look/BrandedOkDialog.h"

#include "standalone/look/HoverAnimators.h"
#include "ui/SharedFonts.h"

namespace orvStandaloneStartup
{
namespace
{
constexpr int sidePadding = 32, topPadding = 24, titleGap = 10;
constexpr int footer = 82;   // below the message: the OK button and the panel's padding
constexpr float largestMessageFont = 15.0f, smallestMessageFont = 11.0f;

int heightOf (const juce::StringArray& lines, const juce::Font& font)
{
    return (int) std::ceil ((float) lines.size() * font.getHeight());
}

void drawLines (juce::Graphics& g, const juce::StringArray& lines, const juce::Font& font, juce::Rectangle<int> area)
{
    g.setFont (font);
    // Spare height is split above and below the lines. Text taller than the area starts at its
    // top, so only its end runs over. The ascent is added because drawSingleLineText takes a
    // baseline.
    auto baseline = (float) area.getY() + (float) juce::jmax (0, area.getHeight() - heightOf (lines, font)) * 0.5f + font.getAscent();

    for (const auto& line : lines)
    {
        // Rounded only for drawing: baseline itself keeps its fraction, so the error does not grow
        // from line to line.
        g.drawSingleLineText (line, area.getCentreX(), juce::roundToInt (baseline), juce::Justification::horizontallyCentred);
        baseline += font.getHeight();
    }
}
} // namespace

BrandedOkDialog::BrandedOkDialog (juce::String titleToShow, juce::String messageToShow, std::function<void()> closeAction)
    : title (std::move (titleToShow)), message (std::move (messageToShow)), onClose (std::move (closeAction))
{
    // The dimming fill is translucent, so the content behind the dialog has to be painted first.
    setOpaque (false);
    setInterceptsMouseClicks (true, true);
    setWantsKeyboardFocus (true);

    addAndMakeVisible (okButton);
    okButton.setLookAndFeel (&buttonLookAndFeel);
    installStartupHoverAnimator (okButton);
    okButton.onClick = [this] { close(); };
}

BrandedOkDialog::~BrandedOkDialog()
{
    okButton.setLookAndFeel (nullptr);
}

juce::Font BrandedOkDialog::makeTitleFont() { return makeMontserratBoldFont (17.0f); }
juce::Font BrandedOkDialog::makeMessageFont (float height) { return makeMontserratMediumFont (height); }

juce::StringArray BrandedOkDialog::wrapLines (const juce::Font& font, const juce::String& text, int width)
{
    // Measured without trailing spaces, so a word that just fits is not pushed to the next line by
    // the space after it.
    const auto fits = [&font, width] (const juce::String& line) { return font.getStringWidthFloat (line.trimEnd()) <= (float) width; };
    juce::StringArray lines;

    for (const auto& paragraph : juce::StringArray::fromLines (text))
    {
        // A path reads best broken after its slashes, and the spaces in it kept.
        const auto breakAfter = paragraph.startsWithChar ('/') ? '/' : ' ';
        juce::String line;

        for (auto rest = paragraph; rest.isNotEmpty();)
        {
            // A piece keeps its break character: "one two" gives "one " and "two", and "/home/a"
            // gives "/", "home/" and "a".
            const auto at = rest.indexOfChar (breakAfter);
            const auto piece = at < 0 ? rest : rest.substring (0, at + 1);
            rest = rest.substring (piece.length());

            if (line.isNotEmpty() && ! fits (line + piece))
                lines.add (std::exchange (line, {}).trimEnd());

            line += piece;

            // A piece wider than a line on its own goes on where each line ends.
            while (! fits (line) && line.length() > 1)
            {
                // Finds the longest start of the line that fits, but takes at least one character,
                // so the loop ends even where the width holds none.
                auto length = line.length() - 1;

                while (length > 1 && ! fits (line.substring (0, length)))
                    --length;

                lines.add (line.substring (0, length));
                line = line.substring (length);
            }
        }

        // An empty paragraph gets here with an empty line, so blank lines in the message keep
        // their height.
        lines.add (line.trimEnd());
    }

    return lines;
}

BrandedOkDialog::Layout BrandedOkDialog::layoutFor (int width, int height, const juce::String& title, const juce::String& message)
{
    // A dialog 1000 wide gives 480 and 760, one 600 wide gives 480 and 536. Below 324 both stay at
    // 260 and the side margins shrink.
    const auto roomyWidth = juce::jlimit (260, 480, width - 64), widest = juce::jlimit (260, 760, width - 64);
    const auto shortest = juce::jlimit (156, 190, height - 64), tallest = juce::jmax (shortest, height - 64);
    Layout layout;
    // needed at 0 lets the first size run; after that, a value above tallest means the last try
    // did not fit. Both widths are tried at each size from 15 down to 11, and if none fits, the
    // last try stands: the widest panel in the smallest type.
    auto panelWidth = 0, titleHeight = 0, needed = 0;

    // The first that holds the whole message: roomy, then wider, then in smaller type.
    for (auto fontHeight = largestMessageFont; fontHeight >= smallestMessageFont && (needed == 0 || needed > tallest); fontHeight -= 1.0f)
    {
        for (const auto w : { roomyWidth, widest })
        {
            panelWidth = w;
            // The title is wrapped again for each width, as its line count is part of the height
            // needed.
            layout.titleLines = wrapLines (makeTitleFont(), title, w - 2 * sidePadding);
            layout.messageLines = wrapLines (makeMessageFont (fontHeight), message, w - 2 * sidePadding);
            layout.messageFontHeight = fontHeight;
            titleHeight = heightOf (layout.titleLines, makeTitleFont());
            needed = topPadding + titleHeight + titleGap + heightOf (layout.messageLines, makeMessageFont (fontHeight)) + footer;

            // Leaves only the loop over widths; the outer condition then finds that needed fits
            // and stops, with layout holding this try.
            if (needed <= tallest)
                break;
        }
    }

    // Past the tallest panel the window holds, the message's last lines are left out, the OK
    // button still in reach.
    const auto panelHeight = juce::jlimit (shortest, tallest, needed);
    layout.panel = { (width - panelWidth) / 2, (height - panelHeight) / 2, panelWidth, panelHeight };

    // These are the insets counted in needed, so a panel of just that height gives the message
    // exactly its measured room. A panel raised to shortest leaves spare height, in which
    // drawLines centres the message.
    auto text = layout.panel.reduced (sidePadding, 0).withTrimmedTop (topPadding).withTrimmedBottom (footer);
    layout.title = text.removeFromTop (titleHeight);
    layout.message = text.withTrimmedTop (titleGap);
    // Placed from the panel's bottom edge, whatever the text does: of the 82 footer pixels, 34 lie
    // above the button and 16 below it.
    layout.okButton = { layout.panel.getCentreX() - 64, layout.panel.getBottom() - 48, 128, 32 };
    return layout;
}

void BrandedOkDialog::resized()
{
    layout = layoutFor (getWidth(), getHeight(), title, message);
    okButton.setBounds (layout.okButton);
}

void BrandedOkDialog::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0x94000000));

    const auto p = layout.panel.toFloat();
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff202020), p.getX(), p.getY(),
                                             juce::Colour (0xff050505), p.getX(), p.getBottom(), false));
    g.fillRoundedRectangle (p, 12.0f);
    g.setColour (juce::Colour (0x21ffffff));
    // Moved in by half a pixel so that the one-pixel outline covers whole pixels inside the
    // panel's edge; jmax keeps an empty panel from giving a negative size.
    g.drawRoundedRectangle (p.getX() + 0.5f, p.getY() + 0.5f, juce::jmax (0.0f, p.getWidth() - 1.0f),
                            juce::jmax (0.0f, p.getHeight() - 1.0f), 12.0f, 1.0f);

    g.setColour (juce::Colours::white);
    drawLines (g, layout.titleLines, makeTitleFont(), layout.title);

    g.setColour (juce::Colour (0xebffffff));
    // Cuts off lines that run past the message area. The title has to be drawn before this, since
    // the clip stays narrowed for the rest of paint.
    g.reduceClipRegion (layout.message);
    drawLines (g, layout.messageLines, makeMessageFont (layout.messageFontHeight), layout.message);
}

bool BrandedOkDialog::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    const auto plain = ! (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown());

    if (plain && (key.getKeyCode() == juce::KeyPress::returnKey || key.getKeyCode() == juce::KeyPress::escapeKey))
    {
        close();
        return true;
    }

    // Other keys, and Return or Escape with a modifier, are reported as unused so that they can go
    // on to the parent.
    return false;
}

void BrandedOkDialog::close()
{
    if (onClose)
        onClose();
}
} // namespace orvStandaloneStartup
