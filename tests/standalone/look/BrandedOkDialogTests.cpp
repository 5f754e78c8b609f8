/*
 * Checks a modal message dialog three ways: by the rectangles it lays out, by the keys it
 * consumes, and by the pixels it paints into an offscreen image. The pixel tests paint over white,
 * find the panel and the rows of text by brightness alone, then compare them with the rectangles
 * from getLayout(), so a layout that is right on paper but painted wrongly still fails. Bounds
 * must be set before the layout is read or the dialog is painted, because both depend on the
 * window's size. One message builder, with a chosen number of long paths, supplies the texts that
 * have to wrap and shrink.
 */
#include "standalone/look/BrandedOkDialog.h"
#include "ui/UiTestSupport.h"

namespace
{
using orvStandaloneStartup::BrandedOkDialog;

// The expected panel is in the dialog's coordinates. okButton holds only the top left corner, as
// the button's size is 128 by 32 in each case.
struct GeometryCase { int width, height; juce::Rectangle<int> panel; juce::Point<int> okButton; };

class BrandedOkDialogGeometry : public ::testing::TestWithParam<GeometryCase> {};

TEST_P (BrandedOkDialogGeometry, AShortMessageKeepsThePanelClampedAndCentredWithOkAtItsFoot)
{
    const auto& c = GetParam();
    BrandedOkDialog dialog ("Title", "Message", {});
    dialog.setBounds (0, 0, c.width, c.height);

    EXPECT_EQ (dialog.getLayout().panel, c.panel);
    EXPECT_EQ (dialog.getOkButton().getBounds(), juce::Rectangle<int> (c.okButton.x, c.okButton.y, 128, 32));
}

// The panel leaves 32 pixels on each side of the window, within limits: 500 by 240 gives 436 by
// 176, while 992 by 769 stops at 480 by 190 for a short message. At 100 by 100 the minimum of 260
// by 156 wins, so centring gives negative coordinates, (100 - 260) / 2 = -80. The button is
// centred in the panel with its top 48 above the panel's bottom: 22 + 156 - 48 = 130.
INSTANTIATE_TEST_SUITE_P (Sizes, BrandedOkDialogGeometry, ::testing::Values (
    GeometryCase { 300, 200, { 20, 22, 260, 156 }, { 86, 130 } },
    GeometryCase { 992, 769, { 256, 289, 480, 190 }, { 432, 431 } },
    GeometryCase { 100, 100, { -80, -28, 260, 156 }, { -14, 80 } },
    GeometryCase { 500, 240, { 32, 32, 436, 176 }, { 186, 160 } }));

TEST (BrandedOkDialog, ReturnAndEscapeCloseOnlyWithoutModifiers)
{
    int closes = 0;
    BrandedOkDialog dialog ("Recording error", "Message", [&closes] { ++closes; });

    EXPECT_FALSE (dialog.keyPressed (juce::KeyPress (juce::KeyPress::returnKey, juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_FALSE (dialog.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_FALSE (dialog.keyPressed (juce::KeyPress ('a')));
    EXPECT_EQ (closes, 0);

    EXPECT_TRUE (dialog.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_TRUE (dialog.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    dialog.getOkButton().onClick();
    // One close each for Escape, Return and the button's click; the three refused keys before them
    // added none.
    EXPECT_EQ (closes, 3);

    BrandedOkDialog silent ("T", "M", {});
    EXPECT_TRUE (silent.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));   // consumed, nothing happens
}

TEST (BrandedOkDialog, PaintsADimmedBackdropAndADarkPanel)
{
    BrandedOkDialog dialog ("Recording error", "Recording stopped because the active audio device became unavailable.", {});
    dialog.setBounds (0, 0, 992, 769);
    juce::Image image (juce::Image::ARGB, 992, 769, true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colours::white);
        dialog.paintEntireComponent (g, true);
    }

    uitest::writePng (image, "standalone-message-dialog.png");

    const auto dimmed = image.getPixelAt (20, 20);
    // Black at alpha 0x94 (148) over white leaves 255 - 148 = 107; the tolerance of 2 allows for
    // rounding in the blend.
    EXPECT_NEAR (dimmed.getRed(), 255 - 0x94 * 255 / 255, 2) << "white under #94000000";

    // At this size the panel covers rows 289 to 478, so these samples lie just inside its top and
    // bottom. Column 300 is also left of the OK button, which starts at 432.
    const auto panelTop = image.getPixelAt (300, 291), panelBottom = image.getPixelAt (300, 470);
    EXPECT_LT (panelTop.getBrightness(), 0.2f);
    EXPECT_LT (panelBottom.getBrightness(), panelTop.getBrightness()) << "the gradient darkens downwards";

    // Text is the only thing this bright on the dark panel, so counting such pixels shows that
    // text was drawn without depending on the shapes of its letters.
    auto brightPixelsIn = [&image] (juce::Rectangle<int> area)
    {
        int count = 0;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                count += image.getPixelAt (x, y).getBrightness() > 0.7f ? 1 : 0;

        return count;
    };

    EXPECT_GT (brightPixelsIn (dialog.getLayout().title), 50) << "the title";
    EXPECT_GT (brightPixelsIn (dialog.getLayout().message), 50) << "the message";
}

//==============================================================================
/** What the program says of a take that lost the disk, with its files deep in a long folder. */
juce::String longMessageOfLongPaths (int numPaths)
{
    const juce::String folder = "/home/player-with-a-long-name/Music/Recordings of the band/2026 sessions/"
                                "rehearsal-room-b/guitar-takes-for-the-second-album";
    auto message = juce::String ("Some audio could not be recorded: the disk is full. Take 12 ended there, after 3:25, "
                                 "and its files were kept. Audio is missing from:");

    // The newline goes before each path, so the message has no empty last line and numPaths of 0
    // leaves the opening sentence alone.
    for (int i = 0; i < numPaths; ++i)
        message << "\n" << folder << "/GRAVLOK Rec 12 " << (i % 2 == 0 ? "DI" : "Amp") << ".wav";

    return message;
}

// The white fill matters to the helpers below: under the backdrop it becomes a mid grey of about
// 0.42 brightness, above the 0.2 that counts as panel and below the 0.6 that counts as text.
juce::Image paintDialog (BrandedOkDialog& dialog, const char* pngName)
{
    juce::Image image (juce::Image::ARGB, dialog.getWidth(), dialog.getHeight(), true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colours::white);
        dialog.paintEntireComponent (g, true);
    }

    uitest::writePng (image, pngName);
    return image;
}

/** The rows of the panel, above the OK button, with text in them: bands of rows next to each other. */
std::vector<juce::Range<int>> textBands (const juce::Image& image, juce::Rectangle<int> panel, int buttonTop)
{
    std::vector<juce::Range<int>> bands;

    for (int y = panel.getY(); y < juce::jmin (buttonTop, panel.getBottom()); ++y)
    {
        auto ink = false;

        // The 14 pixels left out at each side keep the panel's edges from counting as text. One
        // bright pixel is enough for a row, so the scan stops there.
        for (int x = panel.getX() + 14; x < panel.getRight() - 14 && ! ink; ++x)
            ink = image.getPixelAt (x, y).getBrightness() > 0.6f;

        if (! ink)
            continue;

        // Range ends are exclusive, so an end equal to y means the row above had text too. Text in
        // rows 40, 41 and 43 gives the bands 40 to 42 and 43 to 44.
        if (! bands.empty() && bands.back().getEnd() == y)
            bands.back().setEnd (y + 1);
        else
            bands.push_back ({ y, y + 1 });
    }

    return bands;
}

/** The dark panel as the picture shows it: the rows dark just inside its left edge. */
juce::Rectangle<int> paintedPanel (const juce::Image& image)
{
    // The first dark pixel along the middle row is the panel's left edge; the backdrop before it
    // is too light to match.
    const auto left = [&image]
    {
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, image.getHeight() / 2).getBrightness() < 0.2f)
                return x;

        return 0;
    }();

    juce::Range<int> rows;

    // Column left + 10 is within the 14 pixel margin that textBands leaves out, so text does not
    // break the run. The first dark row has to replace the empty range, since a union with it
    // would stretch the result up to row 0.
    for (int y = 0; y < image.getHeight(); ++y)
        if (image.getPixelAt (left + 10, y).getBrightness() < 0.2f)
            rows = rows.isEmpty() ? juce::Range<int> (y, y + 1) : rows.getUnionWith (juce::Range<int> (y, y + 1));

    // The width relies on the panel being centred: a left edge at 116 in a 992 wide image gives
    // 992 - 232 = 760.
    return { left, rows.getStart(), image.getWidth() - 2 * left, rows.getLength() };
}

struct LongMessage { const char* name; int width, height, numPaths; };

// GoogleTest finds this overload by the argument's type and prints the case's name instead of its
// raw bytes, so it has to stay in the same namespace as LongMessage.
void PrintTo (const LongMessage& c, std::ostream* os) { *os << c.name; }

class BrandedOkDialogText : public ::testing::TestWithParam<LongMessage> {};

TEST_P (BrandedOkDialogText, ShowsTheTitleAboveTheWholeMessageInsideThePanel)
{
    const auto& c = GetParam();
    const auto message = longMessageOfLongPaths (c.numPaths);
    BrandedOkDialog dialog ("Recording error", message, {});
    dialog.setBounds (0, 0, c.width, c.height);
    const auto image = paintDialog (dialog, (juce::String ("standalone-message-dialog-") + c.name + ".png").toRawUTF8());

    // As painted: the title's band alone, clear of the message below it, all above the button.
    const auto panel = paintedPanel (image);
    const auto buttonTop = dialog.getOkButton().getY();
    const auto bands = textBands (image, panel, buttonTop);
    // If the message ran into the title, their rows would merge into one tall band, which either
    // this count or the 20 row limit below catches.
    ASSERT_GE (bands.size(), 2u);
    EXPECT_LE (bands[0].getLength(), 20) << "the title is drawn over";
    EXPECT_GE (bands[1].getStart() - bands[0].getEnd(), 4) << "the message touches the title";
    EXPECT_GE (buttonTop - bands.back().getEnd(), 8) << "the message reaches the button";
    EXPECT_GE (bands.front().getStart() - panel.getY(), 12) << "the title touches the panel's top";

    // As laid out: the message's lines, wrapped to its width in its font, fit its area whole.
    const auto& layout = dialog.getLayout();
    // The painted edges may fall up to one row inside the laid out ones, as they are found by a
    // brightness threshold.
    EXPECT_LE (panel.getY() - layout.panel.getY(), 1);
    EXPECT_LE (layout.panel.getBottom() - panel.getBottom(), 1);
    EXPECT_TRUE (dialog.getLocalBounds().contains (layout.panel));
    EXPECT_GE (layout.messageFontHeight, 11.0f);
    EXPECT_LE (layout.title.getBottom(), layout.message.getY());
    EXPECT_LE (layout.message.getBottom(), layout.okButton.getY());
    EXPECT_TRUE (layout.panel.contains (layout.title.getUnion (layout.message).getUnion (layout.okButton)));

    const auto font = BrandedOkDialog::makeMessageFont (layout.messageFontHeight);
    EXPECT_LE ((float) layout.messageLines.size() * font.getHeight(), (float) layout.message.getHeight());

    for (const auto& line : layout.messageLines)
        EXPECT_LE (font.getStringWidthFloat (line), (float) layout.message.getWidth()) << line;

    // Wrapping may drop the spaces and newlines where it breaks, so both sides are compared
    // without them. A cut or shortened message would still differ.
    const auto withoutSpaces = [] (const juce::String& text) { return text.removeCharacters (" \n"); };
    EXPECT_EQ (withoutSpaces (layout.messageLines.joinIntoString ("")), withoutSpaces (message)) << "every character is shown";
}

// The names become both test names, which GoogleTest limits to letters, digits and underscores,
// and parts of the PNG file names, so each has to be unique.
INSTANTIATE_TEST_SUITE_P (Sizes, BrandedOkDialogText, ::testing::Values (
    LongMessage { "TwoPathsInTheWindow", 992, 769, 2 },
    LongMessage { "TwelvePathsInTheWindow", 992, 769, 12 },
    LongMessage { "TwentyPathsInTheWindow", 992, 769, 20 },
    LongMessage { "TwoPathsInASmallWindow", 600, 420, 2 }),
    [] (const auto& info) { return std::string (info.param.name); });

// With 60 paths the font has reached its smallest height and the panel its largest size, 769 - 64
// = 705 high and 760 wide. The test therefore asks only that the panel and its button stay in
// place, not that the message fits.
TEST (BrandedOkDialog, AMessageTooLongForTheWindowKeepsThePanelAndItsOkInIt)
{
    BrandedOkDialog dialog ("Recording error", longMessageOfLongPaths (60), {});
    dialog.setBounds (0, 0, 992, 769);
    paintDialog (dialog, "standalone-message-dialog-too-long.png");
    const auto& layout = dialog.getLayout();

    EXPECT_EQ (layout.panel, juce::Rectangle<int> (116, 32, 760, 705));
    EXPECT_EQ (layout.messageFontHeight, 11.0f);
    EXPECT_TRUE (layout.panel.contains (layout.okButton));
    EXPECT_LE (layout.message.getBottom(), layout.okButton.getY());
}

TEST (BrandedOkDialog, WrapsProseAfterSpacesAPathAfterItsSlashesAndAnyPieceTooLongWhereTheLineEnds)
{
    const auto font = BrandedOkDialog::makeMessageFont (15.0f);
    // The width is measured from the text expected on one line, so the breaks do not depend on
    // which font the machine supplies.
    const auto width = juce::roundToInt (font.getStringWidthFloat ("/home/player/Recordings of the band/"));

    struct Case { juce::String text; juce::StringArray lines; };
    const Case cases[] {
        { "Audio is missing from:\n/home/player/Recordings of the band/2026/take.wav",
          { "Audio is missing from:", "/home/player/Recordings of the band/", "2026/take.wav" } },
        { "one two three four five six seven eight nine ten", { "one two three four five six seven eight", "nine ten" } },
        { "first\n\nafter a blank line", { "first", "", "after a blank line" } },
    };

    // Joining with a bar makes the breaks visible in a failure and keeps blank lines: the third
    // case becomes "first||after a blank line".
    for (const auto& c : cases)
        EXPECT_EQ (BrandedOkDialog::wrapLines (font, c.text, width).joinIntoString ("|"), c.lines.joinIntoString ("|"));

    // After its slash this piece offers no place to break, so it has to be split between
    // characters. Joining the lines with nothing between them proves that none was lost or added.
    const juce::String longPiece = "/" + juce::String::repeatedString ("x", 200);
    const auto lines = BrandedOkDialog::wrapLines (font, longPiece, width);
    EXPECT_GT (lines.size(), 2);
    EXPECT_EQ (lines.joinIntoString (""), longPiece);

    for (const auto& line : lines)
        EXPECT_LE (font.getStringWidthFloat (line), (float) width) << line;
}
} // namespace
