/*
 * Checks the standalone main window as a whole: the banner, the plugin editor under it, the
 * settings page and message box laid over both, and the place and size kept on screen. The first
 * fixture builds the window over a holder on a fake device and never shows it, and its tests press
 * buttons by calling their handlers. The second shows the window on an X server and talks to it as
 * a window manager or a user would. Much of the window's work is done by message, so the tests
 * pump the message loop until a state is reached.
 */
#include "editor/EditorTestSupport.h"
#include "standalone/desktop/ServerWindow.h"
#include "standalone/shell/HolderTestSupport.h"
#include "standalone/shell/OrvStandaloneWindow.h"
#include "standalone/shell/StandaloneContent.h"
#include "ui/UiTestSupport.h"

namespace
{
using namespace standalonetest;
using juce::gravlok_standalone::OrvStandaloneWindow;
using juce::gravlok_standalone::StandaloneContent;
using Rect = juce::Rectangle<int>;

/** The main window over a holder on one fake device, with settings of the test's own. */
class StandaloneWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Takes are written to the test's own folder and not to the user's recordings.
        settings.setValue ("recordingsFolderPath", takes.folder.getFullPathName());
        HolderHarness harness (&settings);
        // The pointer is taken before the next line moves the ownership into the window. It is
        // valid only as long as that window exists.
        holder = harness.holder.get();
        window = std::make_unique<OrvStandaloneWindow> ("GRAVLOK", juce::Colours::black, std::move (harness.holder));
    }

    void TearDown() override
    {
        window = nullptr;
        // Messages still waiting are handled now, while the settings and the takes folder still
        // exist.
        uitest::pumpMessages (20);
    }

    // There is no null check, so this may be called only while the window exists.
    StandaloneContent& content() { return *window->getContent(); }

    // The folder and the settings are declared before the window and so outlive it. The holder
    // works on these settings, and the window writes to them as it is destroyed.
    ScopedFolder takes;
    juce::PropertySet settings;
    OrvStandalonePluginHolder* holder = nullptr;
    std::unique_ptr<OrvStandaloneWindow> window;
};

TEST_F (StandaloneWindow, ShowsTheEditorUnderTheBanner)
{
    EXPECT_EQ (content().getBounds().getWidth(), 992);
    // 49 px of banner and 720 px of editor.
    EXPECT_EQ (content().getHeight(), 769);
    EXPECT_EQ (content().getBanner().getBounds(), juce::Rectangle<int> (0, 0, 992, 49));
    ASSERT_NE (content().getEditor(), nullptr);
    EXPECT_EQ (content().getEditor()->getBounds(), juce::Rectangle<int> (0, 49, 992, 720));
    EXPECT_FALSE (window->isResizable());

    auto* constrainer = dynamic_cast<juce::gravlok_standalone::DecoratorConstrainer*> (window->getConstrainer());
    ASSERT_NE (constrainer, nullptr);
    // The editor's constrainer knows nothing of the strip above it. The extra 49 px in the border
    // let it work out the window's size correctly: 720 for the editor plus 49.
    EXPECT_EQ (constrainer->getAdditionalBorder().getTop() - window->getContentComponentBorder().getTop(), 49) << "the banner";

    const auto image = content().createComponentSnapshot (content().getLocalBounds());
    uitest::writePng (image, "standalone-main-window.png");
    EXPECT_EQ (image.getPixelAt (500, 2).getARGB(), 0xff161616u);
}

TEST_F (StandaloneWindow, SettingsPageOpensOnceAndClosesAfterItsHandlerReturns)
{
    content().getBanner().getSettingsButton().onClick();
    auto* host = content().getSettingsHost();
    ASSERT_NE (host, nullptr);
    EXPECT_EQ (host->getBounds(), content().getLocalBounds());

    content().showAudioSettings();
    EXPECT_EQ (content().getSettingsHost(), host) << "a second press only brings it to the front";

    // The close button belongs to the page it closes. Deleting the page inside the handler would
    // destroy the button while its own code still runs, so the page goes with a later message.
    host->getCard().getCloseButton().onClick();
    EXPECT_EQ (content().getSettingsHost(), host) << "still alive while its own handler runs";
    EXPECT_TRUE (uitest::pumpUntil ([this] { return content().getSettingsHost() == nullptr; }));

    content().showAudioSettings();
    ASSERT_NE (content().getSettingsHost(), nullptr);
    // Escape takes the same delayed way out as the button: the key is reported as used, and the
    // page stays until the message loop runs.
    EXPECT_TRUE (content().getSettingsHost()->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_NE (content().getSettingsHost(), nullptr);
    EXPECT_TRUE (uitest::pumpUntil ([this] { return content().getSettingsHost() == nullptr; }));
}

TEST_F (StandaloneWindow, MessageStaysAboveTheSettingsPageAndClosesAlone)
{
    content().showAudioSettings();
    content().showMessage ("Recording error", "Something went wrong.");
    auto* dialog = content().getMessageDialog();
    ASSERT_NE (dialog, nullptr);
    // Children with a higher index are drawn later, so the greater index is the one in front.
    EXPECT_GT (content().getIndexOfChildComponent (dialog), content().getIndexOfChildComponent (content().getSettingsHost()));

    content().showAudioSettings();   // brings the page forward, but the dialog stays on top
    EXPECT_GT (content().getIndexOfChildComponent (dialog), content().getIndexOfChildComponent (content().getSettingsHost()));

    const auto image = content().createComponentSnapshot (content().getLocalBounds());
    uitest::writePng (image, "standalone-message-over-settings.png");

    // Only the dialog goes, again by a later message; the settings page underneath stays open.
    dialog->getOkButton().onClick();
    EXPECT_EQ (content().getMessageDialog(), dialog);
    EXPECT_TRUE (uitest::pumpUntil ([this] { return content().getMessageDialog() == nullptr; }));
    EXPECT_NE (content().getSettingsHost(), nullptr);
}

TEST_F (StandaloneWindow, RecAndMuteDuringATakeSaveItThenMute)
{
    // The saved notice's phases follow the animation clock: held still, the notice stays where
    // the save set it off.
    const uitest::ScopedManualClock clock;
    auto& banner = content().getBanner();
    // No take is running yet, so this click only makes the input live.
    banner.getMuteButton().onClick();
    ASSERT_TRUE (uitest::pumpUntil ([this] { return ! (bool) holder->shouldMuteInput.getValue(); }));

    banner.getRecordButton().onClick();
    ASSERT_TRUE (holder->isRecording());
    // The holder is recording at once, but the banner learns of it through a Value, which reports
    // later.
    EXPECT_TRUE (uitest::pumpUntil ([&banner] { return banner.getRecordButton().getButtonText() == "STOP"; }));

    // The take ends inside the click. The mute and the saved notice may follow by message, so the
    // wait covers both.
    banner.getMuteButton().onClick();
    EXPECT_FALSE (holder->isRecording());
    EXPECT_TRUE (uitest::pumpUntil ([&] { return (bool) holder->shouldMuteInput.getValue() && banner.getNoticePhase() != 0; }));
    // The clock has not moved, so the notice is still in its fade in, however long the wait took.
    EXPECT_EQ (banner.getNoticePhase(), 1);
    EXPECT_EQ (banner.getStatusLabel().getText(), "Rec 1 DI + Amp saved successfully.");
    EXPECT_TRUE (takes.folder.getChildFile ("GRAVLOK Rec 1 Amp.wav").existsAsFile());
}

TEST_F (StandaloneWindow, RecordingErrorsShowTheBrandedDialog)
{
    // A disabled button would not pass on a real click. Calling the handler directly takes the
    // request past the banner and shows that recording is refused with a message while muted.
    content().getBanner().getRecordButton().onClick();   // still muted
    ASSERT_NE (content().getMessageDialog(), nullptr);
    EXPECT_FALSE (holder->isRecording());
}

/** The box is named after the take whose files hold it whole, whatever its text says first. */
TEST_F (StandaloneWindow, ATakeSavedWithANoteIsNamedAfterItAndErrorsStayErrors)
{
    struct Case { const char* message; int savedTake; const char* title; };

    // The number decides the title, not the text. The third message starts with why recording
    // stopped but carries take 3, so it is named after it. The fourth mentions Take 1 but carries
    // 0, so it stays an error.
    const Case cases[] = {
        { "Take 1 was saved. The audio device lost about 2.4 s of audio during the take, left out of its files.", 1, "Take 1" },
        { "Take 12 was saved. The program could not keep up and lost audio in 1 dropout during the take.", 12, "Take 12" },
        { "Recording stopped because the active audio device became unavailable.\n\nTake 3 was saved. The audio device "
          "lost about 2.4 s of audio.", 3, "Take 3" },
        { "Some audio could not be recorded: the disk is full. Take 1 ended there, and its files were kept.", 0, "Recording error" },
        { "Take 1 could not be written: its files are gone, with the recordings folder.", 0, "Recording error" },
    };

    for (const auto& c : cases)
    {
        // The dialog of the pass before is not closed, so a new message also has to take over from
        // one still showing.
        holder->onRecordingError (c.message, c.savedTake);
        ASSERT_NE (content().getMessageDialog(), nullptr) << c.message;
        // The layout may break a title over several lines, so they are joined again before
        // comparing.
        EXPECT_EQ (content().getMessageDialog()->getLayout().titleLines.joinIntoString (" "), c.title) << c.message;
    }
}

/** A take ended by its device with its files whole: the box its end shows is named after it. */
TEST_F (StandaloneWindow, ATakeItsDeviceEndedIsNamedAfterItOnceClosed)
{
    holder->shouldMuteInput = false;
    // A Value tells its listeners later, by message. Calling valueChanged() directly makes the
    // holder live at once, so that recording can start on the next line. An empty string from
    // startRecording() means it started.
    holder->valueChanged (holder->shouldMuteInput);
    ASSERT_EQ (holder->startRecording (takes.folder), juce::String());
    holder->stopRecording (true, OrvStandalonePluginHolder::recordingDeviceLostMessage);
    // The box is looked for only after the ended take has been closed, as its title depends on the
    // files being whole.
    ASSERT_TRUE (closeEndedTakes (*holder));

    ASSERT_NE (content().getMessageDialog(), nullptr);
    EXPECT_EQ (content().getMessageDialog()->getLayout().titleLines.joinIntoString (" "), "Take 1");
}

TEST_F (StandaloneWindow, SavedStateDuringATakeKeepsTheUsersLimiter)
{
    holder->shouldMuteInput = false;
    holder->valueChanged (holder->shouldMuteInput);
    auto* limiter = dynamic_cast<GravlokAudioProcessor&> (*holder->processor).parameters.getParameter ("safeMode");
    // This is the user's setting, off, which the saved state has to keep.
    ASSERT_EQ (limiter->getValue(), 0.0f);
    ASSERT_EQ (holder->startRecording (takes.folder), juce::String());
    ASSERT_EQ (limiter->getValue(), 1.0f) << "the take switches the limiter on";

    holder->savePluginState();
    juce::MemoryBlock state;
    // The setting holds the processor's state as base64 text around JUCE's binary XML, so it is
    // unpacked in two steps before the parameter can be read.
    ASSERT_TRUE (state.fromBase64Encoding (settings.getValue ("filterState")));
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (xml, nullptr);
    auto* param = xml->getChildByAttribute ("id", "safeMode");
    ASSERT_NE (param, nullptr);
    // The take's own 1 must not be saved. Otherwise a program closed in the middle of a take would
    // start next time with the limiter on, though the user had it off.
    EXPECT_EQ (param->getDoubleAttribute ("value"), 0.0);
    EXPECT_EQ (limiter->getValue(), 1.0f) << "the running take keeps its limiter";

    // Saved again after the take, the state still has to hold the user's 0.
    holder->stopRecording (true, {});
    holder->savePluginState();
    ASSERT_TRUE (state.fromBase64Encoding (settings.getValue ("filterState")));
    EXPECT_EQ (juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize())
                   ->getChildByAttribute ("id", "safeMode")->getDoubleAttribute ("value"), 0.0);
}

TEST_F (StandaloneWindow, RemembersItsPlace)
{
    window->setTopLeftPosition (123, 45);
    // The place and the settings are written while the window is destroyed, so they can be read
    // only after this.
    window = nullptr;
    EXPECT_EQ (settings.getIntValue ("windowX"), 123);
    EXPECT_EQ (settings.getIntValue ("windowY"), 45);
    EXPECT_TRUE (settings.containsKey ("shouldMuteInput"));
    EXPECT_TRUE (settings.containsKey ("audioSetup"));
}

TEST (StandaloneWindowPlace, StoredPlaceIsClampedIntoTheDisplayElseCentred)
{
    const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    juce::PropertySet settings;

    // Stores a place and returns the bounds a window of 992 x 769 would open with.
    const auto place = [&settings] (int x, int y)
    {
        settings.setValue ("windowX", x);
        settings.setValue ("windowY", y);
        return OrvStandaloneWindow::computeInitialBounds (&settings, 992, 769);
    };

    // Halves are rounded down, so 769 / 2 is 384. On an area of 1920 x 1080 at the origin the
    // corner is 960 - 496 = 464 and 540 - 384 = 156.
    const juce::Point<int> centred { area.getX() + area.getWidth() / 2 - 496, area.getY() + area.getHeight() / 2 - 769 / 2 };
    EXPECT_EQ (OrvStandaloneWindow::computeInitialBounds (nullptr, 992, 769).getPosition(), centred);
    // An x of -100 alone is enough: the y of 30 is dropped as well.
    EXPECT_EQ (place (-100, 30).getPosition(), centred) << "-100 means unset";
    EXPECT_EQ (place (40, 30).getPosition(), juce::Point<int> (40, 30));
    // The far corner is the area's right and bottom less the window's size, which on 1920 x 1080
    // is (928, 311). On an area smaller than the window, jmax keeps the top left corner visible
    // instead.
    EXPECT_EQ (place (100000, 100000).getPosition(),
               juce::Point<int> (juce::jmax (area.getX(), area.getRight() - 992), juce::jmax (area.getY(), area.getBottom() - 769)));
    EXPECT_EQ (place (-5000, -5000).getPosition(), area.getPosition());

    // Any number, or none, the file may hold: nothing overflows, and past the screen is past it.
    const auto bottomRight = place (100000, 100000);

    // The largest 32-bit int, then 2 to the power of 32, which would wrap to 0 if cut to 32 bits,
    // then a number too long for 64 bits. All of them have to count as far right and down.
    for (const auto* stored : { "2147483647", "4294967296", "99999999999999999999" })
    {
        settings.setValue ("windowX", stored);
        settings.setValue ("windowY", stored);
        EXPECT_EQ (OrvStandaloneWindow::computeInitialBounds (&settings, 992, 769), bottomRight) << stored;
    }

    // The same on the other side: the smallest 32-bit int, a number that would wrap to -1, and one
    // beyond 64 bits, all ending at the area's top left.
    for (const auto* stored : { "-2147483648", "-4294967297", "-99999999999999999999" })
    {
        settings.setValue ("windowX", stored);
        settings.setValue ("windowY", stored);
        EXPECT_EQ (OrvStandaloneWindow::computeInitialBounds (&settings, 992, 769).getPosition(), area.getPosition()) << stored;
    }
}

/** The main window shown on the test's X server, which has no window manager: the window is
    stretched and focused the way one would. Keyboard focus is global, so this suite takes the
    window lock. */
class StandaloneWindowOnScreen : public StandaloneWindow
{
protected:
    void SetUp() override
    {
        StandaloneWindow::SetUp();
        window->setVisible (true);
        // The window appears on the server some time after setVisible(), and it cannot hold the
        // keyboard focus before that.
        ASSERT_TRUE (uitest::pumpUntil ([this] { return window->isShowing(); }));
        editor = dynamic_cast<GravlokAudioProcessorEditor*> (content().getEditor());
        ASSERT_NE (editor, nullptr);
    }

    void TearDown() override
    {
        // An open tuner is closed while the editor still exists. The editor is null if SetUp()
        // stopped before finding it.
        if (editor != nullptr && GravlokEditorTestAccess::tunerView (*editor) != nullptr)
            editor->toggleTuner();

        StandaloneWindow::TearDown();
    }

    /** A key as the window's peer delivers it to the focused component. */
    bool press (juce::juce_wchar c) { return window->getPeer()->handleKeyPress (juce::KeyPress (c, {}, c)); }

    bool tunerOpen() { return GravlokEditorTestAccess::tunerView (*editor) != nullptr; }

    // True as well when a child of the editor holds the focus.
    bool editorHasFocus() { return editor->hasKeyboardFocus (true); }

    /** A left click as the window's peer delivers it, at the centre of target. */
    void click (juce::Component& target)
    {
        auto* peer = window->getPeer();
        // The peer expects window coordinates, so the target's centre is converted from its own.
        const auto at = window->getLocalPoint (&target, target.getLocalBounds().getCentre()).toFloat();
        const auto now = juce::Time::currentTimeMillis();
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, now);
        // The same place with no button held is the release, 10 ms after the press; the two
        // together make the click.
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, {},
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, now + 10);
    }

    /** T opens the tuner and closes it again: the editor's shortcuts are working. */
    void expectShortcutsWork (const char* when)
    {
        // The focus may come back by message, so it is waited for. If it never comes, this ASSERT
        // leaves only the helper, and the calling test goes on.
        ASSERT_TRUE (uitest::pumpUntil ([this] { return editorHasFocus(); })) << when;
        EXPECT_TRUE (press ('t')) << when;
        EXPECT_TRUE (tunerOpen()) << when;
        EXPECT_TRUE (press ('t')) << when;
        EXPECT_FALSE (tunerOpen()) << when;
    }

    GravlokAudioProcessorEditor* editor = nullptr;
};

TEST_F (StandaloneWindowOnScreen, AsksTheWindowManagerForOneSizeAndUndoesAStretch)
{
    ServerWindow server (window->getPeer()->getNativeHandle());
    ASSERT_TRUE (server.isConnected());
    // The size is optional because the hints may hold none, and such hints never compare equal to
    // this one.
    const std::optional<Rect> oneSize (Rect (992, 769));
    EXPECT_TRUE (uitest::pumpUntil ([&] { return server.getFixedSize() == oneSize; }));

    // The framework rewrites the hints without the size whenever it moves the window.
    for (const auto& place : { juce::Point<int> (50, 60), juce::Point<int> (70, 80) })
    {
        window->setTopLeftPosition (place);
        EXPECT_TRUE (uitest::pumpUntil ([&] { return server.getFixedSize() == oneSize; })) << place.toString();
        uitest::pumpMessages (50);   // any later rewrite of the framework's has gone out by now
        EXPECT_TRUE (uitest::pumpUntil ([&] { return server.getFixedSize() == oneSize; })) << place.toString() << ": and again after that";
    }

    // A window manager that ignores the hints stretches the window.
    int widestSeen = 0;
    // Records the greatest width the window ever had. Without it the wait below could succeed
    // before the stretch arrives, as the window already has its right size at the start.
    struct Watcher : juce::ComponentListener
    {
        explicit Watcher (int& w) : widest (w) {}
        void componentMovedOrResized (juce::Component& c, bool, bool) override { widest = juce::jmax (widest, c.getWidth()); }
        int& widest;
    } watcher { widestSeen };
    window->addComponentListener (&watcher);

    server.resize (1200, 900);
    // Three things in one wait: the stretch reached the window, the window went back to its size,
    // and the server agrees.
    EXPECT_TRUE (uitest::pumpUntil ([&] { return widestSeen == 1200 && window->getLocalBounds() == Rect (992, 769) && server.getSize() == Rect (992, 769); }))
        << "widest " << widestSeen << ", now " << window->getLocalBounds().toString() << ", on the server " << server.getSize().toString();
    // The watcher lives on the stack, so it has to be removed before the test ends.
    window->removeComponentListener (&watcher);

    EXPECT_EQ (content().getBounds(), Rect (992, 769));
    EXPECT_EQ (content().getEditor()->getBounds(), Rect (0, 49, 992, 720));
    EXPECT_EQ (content().getBanner().getBounds(), Rect (992, 49));
    EXPECT_TRUE (uitest::pumpUntil ([&] { return server.getFixedSize() == oneSize; }));

    // Both wrong sizes are put right, the width of 1400 and the height of 300, while the place
    // asked for is kept.
    window->setBoundsConstrained ({ 10, 20, 1400, 300 });
    EXPECT_EQ (window->getBounds(), Rect (10, 20, 992, 769)) << "the editor's own constrainer keeps its size";
}

TEST_F (StandaloneWindowOnScreen, OnceFramedGoesToItsStoredPlaceWithTheWholeFrameInside)
{
    const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;

    // Stored below the area: asked for at the area's bottom while no frame is known, as at every
    // start. Once framed, the frame's corner keeps x and the frame's bottom goes to the area's.
    const juce::Point<int> stored { area.getX() + 100, area.getBottom() }, asked { stored.x, area.getBottom() - 769 };
    // The frame adds 21 px above and 1 px below, so the whole is 769 + 22 = 791 high. With the
    // area's bottom at 1080, the window first asks for y = 311 and, once framed, has its frame's
    // corner at y = 289.
    const juce::Point<int> frameCorner { stored.x, area.getBottom() - 791 };

    // Where the window is when the window manager reports its frame. (With no window manager
    // here, the place asked for is the window's own: the frame's corner.)
    struct Case { const char* what; juce::Point<int> framedAt; };
    const Case cases[] = {
        { "framed where it asked", asked },
        { "framed in the area's corner by a window manager that had not read its place", area.getPosition() },
    };

    for (const auto& c : cases)
    {
        // The old window goes first because it writes its own place to the settings as it is
        // destroyed. Stored any earlier, the test's values would be overwritten.
        window = nullptr;
        settings.setValue ("windowX", stored.x);
        settings.setValue ("windowY", stored.y);
        // Builds a new window from the stored place and also renews the holder and editor
        // pointers, which belonged to the old one.
        StandaloneWindowOnScreen::SetUp();

        ServerWindow server (window->getPeer()->getNativeHandle());
        ASSERT_TRUE (server.isConnected());
        // Both sides have to agree on the place before it is disturbed, or a late message could
        // undo the move below.
        ASSERT_TRUE (uitest::pumpUntil ([&] { return server.getPosition() == asked && window->getPosition() == asked; })) << c.what;

        // The framework sends the window back to the place it knows when it first paints: that
        // is done before the window manager chooses a place.
        window->repaint();
        window->getPeer()->performAnyPendingRepaintsNow();
        // Plays the window manager's part in choosing a place. In the first case it is the place
        // the window already has.
        server.move (c.framedAt);
        ASSERT_TRUE (uitest::pumpUntil ([&] { return server.getPosition() == c.framedAt && window->getPosition() == c.framedAt; }))
            << c.what << ": on the server " << server.getPosition().toString() << ", the window " << window->getPosition().toString();

        // Reports the frame's widths in the order left, right, top, bottom, which sets off the
        // move to the final place.
        server.setFrameExtents (1, 1, 21, 1);
        EXPECT_TRUE (uitest::pumpUntil ([&] { return server.getPosition() == frameCorner && window->getPosition() == frameCorner; }))
            << c.what << ": on the server " << server.getPosition().toString() << ", the window " << window->getPosition().toString();
    }
}

TEST_F (StandaloneWindowOnScreen, DesktopToolsReadItsName)
{
    ServerWindow server (window->getPeer()->getNativeHandle());
    ASSERT_TRUE (server.isConnected());
    // _NET_WM_NAME is the UTF-8 title that X desktops read for task bars and window lists.
    EXPECT_EQ (server.getUtf8Property ("_NET_WM_NAME"), "GRAVLOK");
}

TEST_F (StandaloneWindowOnScreen, EditorHasTheKeyboardFocusWheneverNoOverlayHoldsIt)
{
    // Activation: the window is brought to the front and takes the focus itself.
    window->toFront (true);
    expectShortcutsWork ("after activation");

    window->grabKeyboardFocus();   // what the peer does when the window becomes active again
    expectShortcutsWork ("after the window took the focus itself");

    auto& banner = content().getBanner();

    // One target reacts to the click and the other is plain text. Neither may keep the focus from
    // the editor.
    const std::pair<const char*, juce::Component*> bannerClicks[] = {
        { "after a click on MUTED", &banner.getMuteButton() },
        { "after a click on the banner's text", &banner.getStatusLabel() },
    };

    for (const auto& [when, target] : bannerClicks)
    {
        click (*target);
        expectShortcutsWork (when);
    }

    // The window started muted, and just one of the two clicks was on the switch, so the input is
    // live now.
    EXPECT_FALSE ((bool) holder->shouldMuteInput.getValue()) << "the clicks reached the banner";

    click (banner.getSettingsButton());
    ASSERT_NE (content().getSettingsHost(), nullptr);
    // While an overlay is open it holds the focus itself, so the Escape below reaches it and not
    // the editor.
    EXPECT_TRUE (content().getSettingsHost()->hasKeyboardFocus (true));
    EXPECT_TRUE (press (juce::KeyPress::escapeKey));
    ASSERT_TRUE (uitest::pumpUntil ([this] { return content().getSettingsHost() == nullptr; }));
    expectShortcutsWork ("after the settings page closed");

    content().showMessage ("Recording error", "Something went wrong.");
    ASSERT_NE (content().getMessageDialog(), nullptr);
    EXPECT_TRUE (content().getMessageDialog()->hasKeyboardFocus (true));
    // The shortcut check before closed the tuner again, and opening the message has not brought it
    // back.
    EXPECT_FALSE (tunerOpen());
    content().getMessageDialog()->getOkButton().onClick();
    ASSERT_TRUE (uitest::pumpUntil ([this] { return content().getMessageDialog() == nullptr; }));
    expectShortcutsWork ("after the message closed");
}
} // namespace
