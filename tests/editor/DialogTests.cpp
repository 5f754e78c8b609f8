/*
 * Tests the OK dialog's content by itself, then its host, and then both inside the editor: layout,
 * closing once, focus, key routing, clicks and stacking. Closing is posted rather than immediate,
 * so the tests trigger it, run the posted messages and only then count callbacks. The counters are
 * locals captured by reference and are declared outside the scope of the content or window, so a
 * close that runs late can still write to them.
 */
#include "EditorTestSupport.h"
#include "ui/DialogHost.h"
#include "ui/OrvGraOkDialogContent.h"
#include "ui/SharedFonts.h"
#include "ui/UiTestSupport.h"

namespace
{
using Access = GravlokEditorTestAccess;

// The editor window as a real top-level window: keyboard focus needs one.
struct DialogWindow
{
    DialogWindow()
    {
        // Puts the editor on the desktop to give it a peer, through which the tests send keys and
        // mouse events.
        editor().addToDesktop (0);
        editor().setVisible (true);
        editor().grabKeyboardFocus();
    }

    // Runs before the rig member is destroyed, so the editor still exists here.
    ~DialogWindow() { editor().removeFromDesktop(); }

    GravlokAudioProcessorEditor& editor() { return *rig.editor; }

    bool press (int keyCode, juce::ModifierKeys mods = {}, juce::juce_wchar text = 0)
    {
        // Going through the peer gives the key its real route, from the focused component up
        // through its parents. The result tells whether one of them consumed it.
        return editor().getPeer()->handleKeyPress (juce::KeyPress (keyCode, mods, text));
    }

    OrvGraOkDialogContent& content (size_t index)
    {
        return *dynamic_cast<OrvGraOkDialogContent*> (Access::dialog (editor(), index)->content.get());
    }

    editortest::EditorRig rig;
};
} // namespace

TEST (OkDialog, ContentLayoutAt480By180)
{
    OrvGraOkDialogContent content ("User IRs", "No files found.", nullptr, nullptr, "done");

    EXPECT_EQ (content.getBounds(), juce::Rectangle<int> (0, 0, 480, 180));
    // The text passed in was lower case; the button shows it in capitals.
    EXPECT_EQ (content.getOkButton().getButtonText(), "DONE");
    EXPECT_EQ (content.getBrandLabel().getText(), "orvane  |");
    EXPECT_EQ (content.getTitleLabel().getText(), "User IRs");
    EXPECT_EQ (content.getMessageLabel().getBounds(), juce::Rectangle<int> (14, 46, 452, 68));
    // Centred across the content: (480 - 128) / 2 = 176.
    EXPECT_EQ (content.getOkButton().getBounds(), juce::Rectangle<int> (176, 126, 128, 32));

    const auto brand = content.getBrandLabel().getBounds();
    EXPECT_EQ (brand.getPosition(), juce::Point<int> (12, 6));
    EXPECT_EQ (brand.getHeight(), 28);
    EXPECT_EQ (brand.getWidth(), measureTextWidth (content.getBrandLabel().getFont(), "orvane  |"));
    // Brand and title share the header width of 480 less 12 on each side, which is 456. The title
    // gets what the brand's text leaves over.
    EXPECT_EQ (content.getTitleLabel().getBounds(), juce::Rectangle<int> (12 + brand.getWidth(), 6, 456 - brand.getWidth(), 28));
    // The button must not draw the focus away from the host, which handles Escape and Return.
    EXPECT_FALSE (content.getOkButton().getWantsKeyboardFocus());
}

TEST (OkDialog, EmptyButtonTextShowsOk)
{
    OrvGraOkDialogContent content ("T", "M", nullptr, nullptr, {});
    EXPECT_EQ (content.getOkButton().getButtonText(), "OK");
}

TEST (OkDialog, NarrowContentGivesTheBrandTheWholeHeader)
{
    OrvGraOkDialogContent content ("T", "M", nullptr, nullptr, {});
    content.setSize (40, 180);
    // A width of 40 less the two margins of 12 leaves 16. The brand text needs more than that, so
    // it takes it all and the title gets nothing.
    EXPECT_EQ (content.getBrandLabel().getWidth(), 16);
    EXPECT_EQ (content.getTitleLabel().getWidth(), 0);
}

TEST (OkDialog, MeasuresTextWithoutTrailingSpace)
{
    const auto font = makeMontserratMediumFont (16.0f);
    EXPECT_GT (measureTextWidth (font, "OK"), 0);
    EXPECT_EQ (measureTextWidth (font, "OK   "), measureTextWidth (font, "OK"));
    EXPECT_EQ (measureTextWidth (font, {}), 0);
}

TEST (OkDialog, ClicksBeforeTheCloseRunsCloseOnce)
{
    int requests = 0, closes = 0;
    std::vector<int> order;
    {
        OrvGraOkDialogContent content ("T", "M", [&] { ++requests; order.push_back (1); }, [&] { ++closes; order.push_back (2); }, "OK");

        // With Escape and Return below, this makes five attempts to close before any message has
        // run, and only one may count.
        for (int i = 0; i < 3; ++i)
            content.getOkButton().triggerClick();

        content.onEscapeKey();
        content.onReturnKey();
        ASSERT_TRUE (uitest::runPostedMessages());
    }

    EXPECT_EQ (requests, 1);
    EXPECT_EQ (closes, 1);
    // The request to take the dialog down comes before the caller's own close action.
    EXPECT_EQ (order, (std::vector<int> { 1, 2 }));
}

TEST (OkDialog, EmptyCallbacksAreSkipped)
{
    int closes = 0;
    OrvGraOkDialogContent content ("T", "M", nullptr, [&] { ++closes; }, "OK");
    content.getOkButton().triggerClick();
    ASSERT_TRUE (uitest::runPostedMessages());
    // A missing close request must not keep the caller's close action from running.
    EXPECT_EQ (closes, 1);
}

TEST (OkDialog, ButtonFadeRestartsFromTheCurrentAmount)
{
    // The fade follows the animation clock, moved here by hand: 80 ms of a 150 ms fade, then back.
    uitest::ScopedManualClock clock;
    OrvDialogButton button ("OK", makeMontserratMediumFont (16.0f));
    button.startHoverAnimation (1.0f);
    clock.now += 80;
    // The fade advances through messages but reads the manual clock, which stands still while
    // pumping, so the amount does not depend on how long the wait takes.
    ASSERT_TRUE (uitest::pumpUntil ([&button] { return button.getHoverAmount() > 0.0f; }));
    const auto midway = button.getHoverAmount();
    EXPECT_NEAR (midway, 80.0f / 150.0f, 1.0e-6f);

    button.startHoverAnimation (0.0f);
    clock.now += 20;
    ASSERT_TRUE (uitest::pumpUntil ([&] { return button.getHoverAmount() < midway; }));
    // The way back also takes the full 150 ms, starting from 80 / 150 = 0.533. After 20 ms it has
    // covered 20 / 150 of that distance, which leaves about 0.462.
    EXPECT_NEAR (button.getHoverAmount(), midway * (1.0f - 20.0f / 150.0f), 1.0e-6f); // no jump to the target
    // Well past the end of the fade, where the amount must be exactly zero and not overshoot.
    clock.now += 250;
    EXPECT_TRUE (uitest::pumpUntil ([&button] { return button.getHoverAmount() == 0.0f; }));
}

TEST (DialogHost, CentresItsContentAndSizesEmptyContent)
{
    struct Case { int hostW, hostH, contentW, contentH; juce::Rectangle<int> expected; };
    // Plain centring gives (992 - 480) / 2 = 256 and (720 - 180) / 2 = 270. Content without a size
    // gets 640 x 384, hence 176 and 168. A host smaller than its content gives negative positions,
    // with -179 / 2 rounded towards zero to -89.
    const Case cases[] = {
        { 992, 720, 480, 180, { 256, 270, 480, 180 } },
        { 992, 720, 0, -4, { 176, 168, 640, 384 } },
        { 301, 100, 480, 180, { -89, -40, 480, 180 } },
    };

    for (const auto& c : cases)
    {
        DialogHost host;
        host.content = std::make_unique<juce::Component>();
        // The content gets its size first, because the host positions it when the host itself is
        // resized.
        host.content->setSize (c.contentW, c.contentH);
        host.setSize (c.hostW, c.hostH);
        EXPECT_EQ (host.content->getBounds(), c.expected);
    }
}

TEST (DialogHost, EscapeAndReturnCloseOnceAndFocusReturnsToTheEditor)
{
    for (const auto key : { juce::KeyPress::escapeKey, juce::KeyPress::returnKey })
    {
        DialogWindow window;
        auto& editor = window.editor();
        int closes = 0;
        editor.showOkDialog ("Title", "Message", [&] { ++closes; }, "OK");
        auto* host = Access::dialog (editor, 0);
        ASSERT_TRUE (host->hasKeyboardFocus (false));

        EXPECT_TRUE (window.press (key));
        // The close is still waiting in the queue, so this second press must be consumed without
        // causing another close.
        EXPECT_TRUE (window.press (key));
        EXPECT_EQ (Access::numOpenDialogs (editor), 1u); // the close is posted, not run at once
        ASSERT_TRUE (uitest::runPostedMessages());

        EXPECT_EQ (closes, 1);
        EXPECT_EQ (Access::numOpenDialogs (editor), 0u);
        // With the dialog gone, the focus must be back on the editor or its shortcuts would stop
        // working.
        EXPECT_TRUE (editor.hasKeyboardFocus (false));
        EXPECT_EQ (Access::tunerView (editor), nullptr); // no key went on to the shortcuts
    }
}

TEST (DialogHost, OtherKeysTravelOnToTheEditor)
{
    DialogWindow window;
    auto& editor = window.editor();
    editor.showOkDialog ("Title", "Message", nullptr, "OK");
    EXPECT_TRUE (window.press ('t', {}, 't')); // the tuner shortcut
    EXPECT_NE (Access::tunerView (editor), nullptr);
    EXPECT_EQ (Access::numOpenDialogs (editor), 1u);
    editor.toggleTuner();
}

TEST (DialogHost, CtrlReturnWorksForContentThatRefusesReturn)
{
    // Turns down a plain Return and counts the ones that reach it anyway.
    struct RefusingContent : OrvGraModalContent
    {
        bool acceptsReturnKey() override { return false; }
        void onReturnKey() override { ++returns; }
        int returns = 0;
    };

    DialogHost host;
    host.content = std::make_unique<RefusingContent>();
    auto& content = static_cast<RefusingContent&> (*host.content);

    // The refused key is reported as unused, so it can travel on to the parent. With Ctrl held the
    // host delivers it regardless, and the count of one shows that the first press never arrived.
    EXPECT_FALSE (host.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_TRUE (host.keyPressed (juce::KeyPress (juce::KeyPress::returnKey, juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_EQ (content.returns, 1);

    // Content that is not an OrvGraModalContent has no key handlers, so even Escape is left
    // unused.
    DialogHost plain;
    plain.content = std::make_unique<juce::Component>();
    EXPECT_FALSE (plain.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
}

TEST (DialogHost, BackdropClicksReachNothingAndLeaveTheDialogOpen)
{
    DialogWindow window;
    auto& editor = window.editor();
    int closes = 0;
    editor.showOkDialog ("Title", "Message", [&] { ++closes; }, "OK");
    auto* host = Access::dialog (editor, 0);
    // The point lies outside the centred dialog, but the host covers the whole editor and receives
    // the click.
    EXPECT_EQ (editor.getComponentAt (juce::Point<int> (10, 10)), host); // over the tab strip and top bar

    auto* peer = editor.getPeer();
    const auto now = juce::Time::currentTimeMillis();
    // A press, followed 10 ms later by a release at the same place with no buttons held, makes one
    // complete click.
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, { 10.0f, 10.0f }, uitest::leftButton,
                            juce::MouseInputSource::defaultPressure, 0.0f, now);
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, { 10.0f, 10.0f }, {},
                            juce::MouseInputSource::defaultPressure, 0.0f, now + 10);
    ASSERT_TRUE (uitest::runPostedMessages());

    EXPECT_EQ (Access::numOpenDialogs (editor), 1u);
    EXPECT_EQ (closes, 0);
}

TEST (DialogHost, TwoDialogsStackAndTheEditorGoingAwayDropsTheirCloseRequests)
{
    int closes = 0;
    {
        DialogWindow window;
        auto& editor = window.editor();
        editor.showOkDialog ("First", "One", [&] { ++closes; }, "OK");
        editor.showOkDialog ("Second", "Two", [&] { ++closes; }, "OK");
        ASSERT_EQ (Access::numOpenDialogs (editor), 2u);
        // The last child is drawn on top, so the newer dialog must have the highest index.
        EXPECT_EQ (editor.getIndexOfChildComponent (Access::dialog (editor, 1)), editor.getNumChildComponents() - 1);

        // Called directly because triggerClick would only post the click, and that message would
        // be lost with the button.
        window.content (0).getOkButton().onClick(); // posts the close, which runs after the editor is gone
    }

    ASSERT_TRUE (uitest::runPostedMessages());
    // The first dialog's close action still runs although its editor is gone. The second was never
    // answered, so its action does not run and the count stays at one.
    EXPECT_EQ (closes, 1);
}

TEST (OkDialog, RendersOverTheDimmedEditor)
{
    editortest::EditorRig rig;
    auto& editor = *rig.editor;
    editor.showOkDialog ("User IRs", "The folder holds no WAV or AIFF files.", nullptr, "OK");

    auto& content = *Access::dialog (editor, 0)->content;
    const auto image = content.createComponentSnapshot (content.getLocalBounds(), true, 1.0f);
    uitest::writePng (image, "ok-dialog.png");
    uitest::writePng (uitest::snapshot (editor), "ok-dialog-in-editor.png");

    EXPECT_EQ (image.getWidth(), 480);
    EXPECT_EQ (image.getHeight(), 180);
    // Samples 10 pixels in from the button's left edge and halfway down its height of 32, so that
    // the colour read is the body and not the text in the middle.
    const auto buttonCentre = image.getPixelAt (176 + 10, 126 + 16);
    EXPECT_NEAR (buttonCentre.getRed(), 0x2d, 3); // the resting button body
}
