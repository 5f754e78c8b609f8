/*
 * Exercises the oversampling menu behind the editor's wordmark, from the bare list of items up to
 * mouse events on a desktop window. The item and layout tests need no window; the others build a
 * WordmarkWindow, whose events reach the editor through its native peer. Menu and hover changes
 * arrive through the message loop, so the tests pump messages until a condition holds instead of
 * checking at once. The open menu is shared state behind a free function, so each window dismisses
 * it before it goes away.
 */
#include "EditorTestSupport.h"
#include "editor/OversamplingMenu.h"
#include "editor/WordmarkButton.h"
#include "ui/UiTestSupport.h"

namespace
{
using Access = GravlokEditorTestAccess;
using AmpCore::OversamplingChoice;
using orvane::presets::SharedMenuPopup;

// The order carries meaning: a row number indexes this array, and the click test casts a choice to
// int to find its row, so off, x2, x4 and x8 must have the values 0 to 3.
constexpr OversamplingChoice allChoices[] = { OversamplingChoice::off, OversamplingChoice::x2, OversamplingChoice::x4,
                                              OversamplingChoice::x8 };

// The editor as a real window, with the mouse as its peer delivers it.
struct WordmarkWindow
{
    WordmarkWindow()
    {
        // The peer that mouse() sends its events to exists only while the editor is on the
        // desktop, so this comes before any click.
        editor().addToDesktop (0);
        editor().setVisible (true);
    }

    ~WordmarkWindow()
    {
        orvane::presets::dismissSharedMenu();
        // Pumps until the menu has really gone, since dismissing may finish only in later
        // messages; the editor leaves the desktop after that, and the rig is destroyed last.
        uitest::pumpUntil ([] { return orvane::presets::getOpenSharedMenu() == nullptr; });
        editor().removeFromDesktop();
    }

    GravlokAudioProcessorEditor& editor() { return *rig.editor; }
    WordmarkButton& wordmark() { return Access::wordmark (editor()); }

    /** A press or release at the centre of area, in target's coordinates; events 400 ms apart,
        so no two clicks make a double click. */
    void mouse (juce::Component& target, juce::Rectangle<int> area, juce::ModifierKeys mods)
    {
        // The peer expects editor coordinates. Menu rows go through the same peer, which works
        // only while the menu lies inside the editor's window.
        const auto at = editor().getLocalPoint (&target, area.getCentre()).toFloat();
        // The clock advances before each event, so a press at 400 is followed by its release at
        // 800 and the next press at 1200.
        editor().getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                              juce::MouseInputSource::defaultPressure,
                                              juce::MouseInputSource::defaultOrientation, time += 400);
    }

    // The release is the same point with no button in the modifiers; the peer reads the button's
    // disappearance as mouse up.
    void click (juce::Component& target, juce::Rectangle<int> area)
    {
        mouse (target, area, uitest::leftButton);
        mouse (target, area, {});
    }

    void clickRow (SharedMenuPopup& popup, int row)
    {
        // Passing true gives the row relative to the list's own top left corner with scrolling
        // included, which is the space click expects.
        click (popup.getList(), popup.getList().getRowPosition (row, true));
    }

    /** Clicks the wordmark and waits for the menu's rows. */
    SharedMenuPopup* openMenu()
    {
        click (wordmark(), wordmark().getLocalBounds());

        if (! uitest::pumpUntil ([] { return orvane::presets::getOpenSharedMenu() != nullptr; }))
            return nullptr;

        // The popup is a direct child of the open menu component, so it is found by type. A null
        // result means either that no menu opened in time or that it holds no such popup.
        for (auto* child : orvane::presets::getOpenSharedMenu()->getChildren())
            if (auto* popup = dynamic_cast<SharedMenuPopup*> (child))
                return popup;

        return nullptr;
    }

    juce::Image wordmarkPixels()
    {
        // Snapshots the editor instead of the button, so the background picture under the letters
        // is included. The 2 pixel margin catches paint spilling over the edge. The bounds are in
        // the parent's space, so the button has to be a direct child of the editor.
        return editor().createComponentSnapshot (wordmark().getBounds().expanded (2), true, 1.0f);
    }

    editortest::EditorRig rig;
    juce::int64 time = juce::Time::currentTimeMillis();
};

// Averages brightness on a 0 to 1 scale; the image must have at least one pixel, or the division
// gives no number.
float meanBrightness (const juce::Image& image)
{
    double sum = 0.0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            sum += image.getPixelAt (x, y).getBrightness();

    return (float) (sum / (image.getWidth() * image.getHeight()));
}
} // namespace

TEST (WordmarkMenu, RowsNameEachChoiceTickTheCurrentAndEndWithTheVersion)
{
    for (const auto current : allChoices)
    {
        std::vector<OversamplingChoice> chosen;
        const auto items = makeOversamplingMenuItems (current, "GRAVLOK 1.3.4", [&] (auto c) { chosen.push_back (c); });
        // An assertion rather than an expectation, because the loops below index texts and items
        // by row.
        ASSERT_EQ (items.size(), 5u);
        const char* texts[] = { "Oversampling: Off", "Oversampling: 2x", "Oversampling: 4x", "Oversampling: 8x", "GRAVLOK 1.3.4" };

        for (size_t row = 0; row < items.size(); ++row)
        {
            EXPECT_EQ (items[row].text, texts[row]);
            EXPECT_FALSE (items[row].separator);
            // The row < 4 check comes first so that allChoices is not read past its end for the
            // version row. With x4 as current, only row 2 is ticked.
            EXPECT_EQ (items[row].ticked, row < 4 && allChoices[row] == current) << row;
            EXPECT_EQ (items[row].enabled, row < 4) << row;
        }

        // The callback collects what each row hands over; the result must be the four choices in
        // row order, whichever one is current.
        for (size_t row = 0; row < 4; ++row)
            items[row].action();

        EXPECT_EQ (chosen, std::vector<OversamplingChoice> (std::begin (allChoices), std::end (allChoices)));
    }
}

// Nothing else in the top bar moves: the wordmark's area is its own, centred on the letters of the
// background picture (697..812 x 49..63 at 992 x 720), level with the tabs.
TEST (WordmarkMenu, WordmarkAreaOverlapsNoOtherTopBarControl)
{
    const auto b = EditorLayout::compute (992, 720);
    // The area spans 684..824 by 40..72, so its centre is (754, 56), within half a pixel of the
    // letters' centre at (754.5, 56).
    EXPECT_EQ (b.wordmark, juce::Rectangle<int> (684, 40, 140, 32));

    for (const auto other : { b.inputMeter, b.outputMeter, b.inputKnob, b.gateKnob, b.outputKnob, b.inputLabel, b.gateLabel,
                              b.outputLabel, b.presetBar, b.monoStereoButton, b.tunerButton, b.tabs[0], b.tabs[1], b.tabs[2],
                              b.tabs[3], EditorLayout::activeTabDot (b.tabs[3]) })
        EXPECT_FALSE (b.wordmark.intersects (other)) << other.toString();
}

// A click on the wordmark opens the list under it with the processor's choice ticked; a row
// sets that choice and closes the list; the version row does neither.
TEST (WordmarkMenu, ClickOpensTheChoicesAndARowSetsIt)
{
    struct Case
    {
        OversamplingChoice start, pick;
    };

    // Start and pick differ in each case, and over the four cases every choice is once the start
    // and once the pick.
    for (const auto c : { Case { OversamplingChoice::x4, OversamplingChoice::off }, Case { OversamplingChoice::off, OversamplingChoice::x8 },
                          Case { OversamplingChoice::x8, OversamplingChoice::x2 }, Case { OversamplingChoice::x2, OversamplingChoice::x4 } })
    {
        WordmarkWindow window;
        auto& processor = window.rig.processor;
        processor.setOversampling (c.start);

        auto* popup = window.openMenu();
        ASSERT_NE (popup, nullptr);
        const auto menuArea = window.editor().getLocalArea (popup, popup->getLocalBounds());
        EXPECT_GE (menuArea.getY(), window.wordmark().getBottom());
        EXPECT_TRUE (menuArea.getHorizontalRange().intersects (window.wordmark().getBounds().getHorizontalRange()));
        EXPECT_TRUE (uitest::pumpUntil ([&] { return getHoverAmount (&window.wordmark(), false) == 1.0f; }))
            << "lit while its menu is open";
        // The result is ignored on purpose: the wait only lets the menu reach full opacity for the
        // picture written next.
        uitest::pumpUntil ([] { return orvane::presets::getOpenSharedMenu()->getAlpha() == 1.0f; });
        uitest::writePng (uitest::snapshot (window.editor()), "wordmark-menu.png");

        auto& list = popup->getList();
        ASSERT_EQ (list.getModel()->getNumRows(), 5);
        // Row 4 is the version. That nothing happens cannot be awaited as a condition, so messages
        // run for a fixed spell before the menu and the choice are checked.
        window.clickRow (*popup, 4);
        uitest::pumpMessages (50);
        EXPECT_NE (orvane::presets::getOpenSharedMenu(), nullptr);
        EXPECT_EQ (processor.getOversampling(), c.start);

        window.clickRow (*popup, (int) c.pick);
        EXPECT_TRUE (uitest::pumpUntil ([] { return orvane::presets::getOpenSharedMenu() == nullptr; }));
        EXPECT_EQ (processor.getOversampling(), c.pick);
        // The choice is also kept by name as a property of the parameter state, and the two must
        // agree.
        EXPECT_EQ (processor.parameters.state.getProperty ("oversampling").toString(), AmpCore::oversamplingName (c.pick));
        EXPECT_TRUE (uitest::pumpUntil ([&] { return getHoverAmount (&window.wordmark(), false) == 0.0f; }));

        // Reopened, the list ticks the new choice.
        popup = window.openMenu();
        ASSERT_NE (popup, nullptr);

        for (int r = 0; r < 4; ++r)
        {
            // Paints each row into its own image and looks at one pixel, 20 from the right at half
            // height. It must have exactly the tick's dark grey in the picked row and in no other,
            // so moving or recolouring the tick means changing this line.
            juce::Image image (juce::Image::ARGB, popup->getList().getWidth(), popup->getRowHeight(), true);
            juce::Graphics g (image);
            popup->paintListBoxItem (r, g, image.getWidth(), image.getHeight(), false);
            EXPECT_EQ (image.getPixelAt (image.getWidth() - 20, image.getHeight() / 2).getARGB() == 0xff1c1c1cu, r == (int) c.pick) << r;
        }
    }
}

// The veil of the top bar's hover glide, which the mouse drives (and the open menu holds), and
// no trace of it once it has gone.
TEST (WordmarkMenu, HoverLightsTheWordmarkAndLeavesNoTrace)
{
    WordmarkWindow window;
    auto& wordmark = window.wordmark();
    // The second argument is true while 0 is expected, so a wordmark the glide does not know would
    // show up here, as the failure message says.
    EXPECT_EQ (getHoverAmount (&wordmark, true), 0.0f) << "not in the hover glide";
    const auto before = window.wordmarkPixels();

    // Forcing the hover makes the result independent of where the real cursor is.
    setHoverForced (&wordmark, true);
    ASSERT_TRUE (uitest::pumpUntil ([&] { return getHoverAmount (&wordmark, false) == 1.0f; }));
    const auto lit = window.wordmarkPixels();
    uitest::writePng (lit, "wordmark-hover.png");
    EXPECT_GT (meanBrightness (lit), meanBrightness (before) + 0.05f);

    setHoverForced (&wordmark, false);
    ASSERT_TRUE (uitest::pumpUntil ([&] { return getHoverAmount (&wordmark, false) == 0.0f; }));
    // Exact equality: a veil left at even a faint alpha would change pixels and fail.
    EXPECT_TRUE (uitest::samePixels (window.wordmarkPixels(), before));

    // The size matches the layout's 140 x 32. The letters belong to the background picture, so the
    // button at rest must leave a transparent image untouched.
    juce::Image alone (juce::Image::ARGB, 140, 32, true);
    juce::Graphics g (alone);
    wordmark.paintButton (g, false, false);
    EXPECT_TRUE (uitest::samePixels (alone, juce::Image (juce::Image::ARGB, 140, 32, true))) << "draws nothing at rest";
}

// Assistive technology finds a button read as the wordmark, and pressing it opens the menu.
TEST (WordmarkMenu, AccessibleAsAButtonThatOpensTheMenu)
{
    WordmarkWindow window;
    auto* handler = window.wordmark().getAccessibilityHandler();
    ASSERT_NE (handler, nullptr);
    EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::button);
    EXPECT_EQ (handler->getTitle(), "GRAVLOK");
    EXPECT_EQ (handler->getRole(), Access::tunerButton (window.editor()).getAccessibilityHandler()->getRole());

    // invoke returns true only if a press action is registered; the menu itself then appears
    // through the message loop.
    EXPECT_TRUE (handler->getActions().invoke (juce::AccessibilityActionType::press));
    EXPECT_TRUE (uitest::pumpUntil ([] { return orvane::presets::getOpenSharedMenu() != nullptr; }));
}
