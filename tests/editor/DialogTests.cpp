#include "DialogTestEditor.h"
#include "UiTestSupport.h"
#include "editor/SharedFonts.h"

namespace
{
// A real top-level window: keyboard focus needs one.
struct DialogWindow
{
    DialogWindow()
    {
        editor.addToDesktop (0);
        editor.setVisible (true);
        editor.grabKeyboardFocus();
    }

    ~DialogWindow() { editor.removeFromDesktop(); }

    bool press (int keyCode, juce::ModifierKeys mods = {})
    {
        return editor.getPeer()->handleKeyPress (juce::KeyPress (keyCode, mods, 0));
    }

    uitest::DialogTestEditor editor;
};
} // namespace

TEST (OkDialog, ContentLayoutAt480By180)
{
    OrvGraOkDialogContent content ("User IRs", "No files found.", nullptr, nullptr, "done");

    EXPECT_EQ (content.getBounds(), juce::Rectangle<int> (0, 0, 480, 180));
    EXPECT_EQ (content.getOkButton().getButtonText(), "DONE");
    EXPECT_EQ (content.getBrandLabel().getText(), "orvane  |");
    EXPECT_EQ (content.getTitleLabel().getText(), "User IRs");
    EXPECT_EQ (content.getMessageLabel().getBounds(), juce::Rectangle<int> (14, 46, 452, 68));
    EXPECT_EQ (content.getOkButton().getBounds(), juce::Rectangle<int> (176, 126, 128, 32));

    const auto brand = content.getBrandLabel().getBounds();
    EXPECT_EQ (brand.getPosition(), juce::Point<int> (12, 6));
    EXPECT_EQ (brand.getHeight(), 28);
    EXPECT_EQ (brand.getWidth(), measureTextWidth (content.getBrandLabel().getFont(), "orvane  |"));
    EXPECT_EQ (content.getTitleLabel().getBounds(), juce::Rectangle<int> (12 + brand.getWidth(), 6, 456 - brand.getWidth(), 28));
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

        for (int i = 0; i < 3; ++i)
            content.getOkButton().triggerClick();

        content.onEscapeKey();
        content.onReturnKey();
        uitest::pumpMessages (50);
    }

    EXPECT_EQ (requests, 1);
    EXPECT_EQ (closes, 1);
    EXPECT_EQ (order, (std::vector<int> { 1, 2 }));
}

TEST (OkDialog, EmptyCallbacksAreSkipped)
{
    int closes = 0;
    OrvGraOkDialogContent content ("T", "M", nullptr, [&] { ++closes; }, "OK");
    content.getOkButton().triggerClick();
    uitest::pumpMessages (50);
    EXPECT_EQ (closes, 1);
}

TEST (OkDialog, ButtonFadeRestartsFromTheCurrentAmount)
{
    OrvDialogButton button ("OK", makeMontserratMediumFont (16.0f));
    button.startHoverAnimation (1.0f);
    uitest::pumpMessages (80);
    const auto midway = button.getHoverAmount();
    EXPECT_GT (midway, 0.0f);

    button.startHoverAnimation (0.0f);
    uitest::pumpMessages (20);
    EXPECT_LE (button.getHoverAmount(), midway + 1.0e-6f);
    EXPECT_GT (button.getHoverAmount(), 0.0f); // no jump to the target
    uitest::pumpMessages (250);
    EXPECT_EQ (button.getHoverAmount(), 0.0f);
}

TEST (DialogHost, CentresItsContentAndSizesEmptyContent)
{
    struct Case { int hostW, hostH, contentW, contentH; juce::Rectangle<int> expected; };
    const Case cases[] = {
        { 992, 720, 480, 180, { 256, 270, 480, 180 } },
        { 992, 720, 0, -4, { 176, 168, 640, 384 } },
        { 301, 100, 480, 180, { -89, -40, 480, 180 } },
    };

    for (const auto& c : cases)
    {
        DialogHost host;
        host.content = std::make_unique<juce::Component>();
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
        int closes = 0;
        window.editor.showOkDialog ("Title", "Message", [&] { ++closes; }, "OK");
        auto* host = window.editor.openDialogs.front().get();
        ASSERT_TRUE (host->hasKeyboardFocus (false));

        EXPECT_TRUE (window.press (key));
        EXPECT_TRUE (window.press (key));
        EXPECT_EQ (window.editor.getNumChildComponents(), 1); // the close is posted, not run at once
        uitest::pumpMessages (50);

        EXPECT_EQ (closes, 1);
        EXPECT_TRUE (window.editor.openDialogs.empty());
        EXPECT_TRUE (window.editor.hasKeyboardFocus (false));
        EXPECT_EQ (window.editor.keysSeen, 0);
    }
}

TEST (DialogHost, OtherKeysTravelOnToTheEditor)
{
    DialogWindow window;
    window.editor.showOkDialog ("Title", "Message", nullptr, "OK");
    EXPECT_TRUE (window.press ('t'));
    EXPECT_EQ (window.editor.keysSeen, 1);
    EXPECT_EQ (window.editor.openDialogs.size(), 1u);
}

TEST (DialogHost, CtrlReturnWorksForContentThatRefusesReturn)
{
    struct RefusingContent : OrvGraModalContent
    {
        bool acceptsReturnKey() override { return false; }
        void onReturnKey() override { ++returns; }
        int returns = 0;
    };

    DialogHost host;
    host.content = std::make_unique<RefusingContent>();
    auto& content = static_cast<RefusingContent&> (*host.content);

    EXPECT_FALSE (host.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_TRUE (host.keyPressed (juce::KeyPress (juce::KeyPress::returnKey, juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_EQ (content.returns, 1);

    DialogHost plain;
    plain.content = std::make_unique<juce::Component>();
    EXPECT_FALSE (plain.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
}

TEST (DialogHost, TwoDialogsStackAndTheEditorGoingAwayDropsTheirCloseRequests)
{
    int closes = 0;
    {
        DialogWindow window;
        window.editor.showOkDialog ("First", "One", [&] { ++closes; }, "OK");
        window.editor.showOkDialog ("Second", "Two", [&] { ++closes; }, "OK");
        auto& dialogs = window.editor.openDialogs;
        ASSERT_EQ (dialogs.size(), 2u);
        EXPECT_EQ (window.editor.getIndexOfChildComponent (dialogs[1].get()), 1);

        uitest::contentOf (*dialogs[0]).getOkButton().onClick(); // posts the close, which runs after the editor is gone
    }

    uitest::pumpMessages (50);
    EXPECT_EQ (closes, 1);
}

TEST (OverlayClickCatcher, CallsBackOnPressOnly)
{
    int clicks = 0;
    OverlayClickCatcher catcher ([&] { ++clicks; });
    catcher.setSize (100, 100);
    const juce::Point<float> p (5.0f, 5.0f);
    catcher.mouseUp (uitest::mouseEvent (catcher, p, {}, p, false));
    catcher.mouseDown (uitest::mouseEvent (catcher, p, uitest::leftButton, p, false));
    EXPECT_EQ (clicks, 1);
    EXPECT_FALSE (catcher.getWantsKeyboardFocus());
}

TEST (OkDialog, RendersOverTheDimmedEditor)
{
    uitest::DialogTestEditor editor;
    editor.setSize (600, 300);
    editor.showOkDialog ("User IRs", "The folder holds no WAV or AIFF files.", nullptr, "OK");

    auto& content = uitest::contentOf (*editor.openDialogs.front());
    const auto image = content.createComponentSnapshot (content.getLocalBounds(), true, 1.0f);
    uitest::writePng (image, "ok-dialog.png");
    uitest::writePng (uitest::snapshot (editor), "ok-dialog-in-editor.png");

    EXPECT_EQ (image.getWidth(), 480);
    EXPECT_EQ (image.getHeight(), 180);
    const auto buttonCentre = image.getPixelAt (176 + 10, 126 + 16);
    EXPECT_NEAR (buttonCentre.getRed(), 0x2d, 3); // the resting button body
}
