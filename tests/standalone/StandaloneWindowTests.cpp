/*
 * Runs the real standalone window over a plug-in holder on a fake device, pressing buttons by
 * calling their handlers and reading back the child components, the recording state and the stored
 * settings. The window owns the holder, so the fixture's raw pointer is good only while the window
 * lives. Closing a page or dialog finishes in a later message, which is why several tests check
 * the same thing before and after pumping messages. The last test needs no window: it calls the
 * static placement function with stored positions.
 */
#include "HolderTestSupport.h"
#include "standalone/OrvStandaloneWindow.h"
#include "standalone/StandaloneContent.h"
#include "ui/UiTestSupport.h"

namespace
{
using namespace standalonetest;
using juce::gravlok_standalone::OrvStandaloneWindow;
using juce::gravlok_standalone::StandaloneContent;

/** The main window over a holder on one fake device, with settings of the test's own. */
class StandaloneWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        settings.setValue ("recordingsFolderPath", takes.folder.getFullPathName());
        HolderHarness harness (&settings);
        // The raw pointer has to be taken before the move below, which leaves the harness's own
        // pointer empty.
        holder = harness.holder.get();
        window = std::make_unique<OrvStandaloneWindow> ("GRAVLOK", juce::Colours::black, std::move (harness.holder));
    }

    void TearDown() override
    {
        // The window writes its place and state into the settings as it is destroyed, so it goes
        // while they still exist. Messages it left behind are then delivered here instead of in
        // the next test.
        window = nullptr;
        uitest::pumpMessages (20);
    }

    StandaloneContent& content() { return *window->getContent(); }

    ScopedFolder takes;
    juce::PropertySet settings;
    OrvStandalonePluginHolder* holder = nullptr;
    std::unique_ptr<OrvStandaloneWindow> window;
};

TEST_F (StandaloneWindow, ShowsTheEditorUnderTheBanner)
{
    EXPECT_EQ (content().getBounds().getWidth(), 992);
    // 49 for the banner plus 720 for the editor.
    EXPECT_EQ (content().getHeight(), 769);
    EXPECT_EQ (content().getBanner().getBounds(), juce::Rectangle<int> (0, 0, 992, 49));
    ASSERT_NE (content().getEditor(), nullptr);
    EXPECT_EQ (content().getEditor()->getBounds(), juce::Rectangle<int> (0, 49, 992, 720));
    EXPECT_FALSE (window->isResizable());

    auto* constrainer = dynamic_cast<juce::gravlok_standalone::DecoratorConstrainer*> (window->getConstrainer());
    ASSERT_NE (constrainer, nullptr);
    // The constrainer's border holds the window frame and the banner together; taking off the
    // frame's share leaves the banner's height.
    EXPECT_EQ (constrainer->getAdditionalBorder().getTop() - window->getContentComponentBorder().getTop(), 49) << "the banner";

    const auto image = content().createComponentSnapshot (content().getLocalBounds());
    uitest::writePng (image, "standalone-main-window.png");
    // The sampled point lies within the banner's 49 rows, so this checks that the banner was
    // really painted.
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

    // The button belongs to the page it closes. Deleting the page at once would destroy the
    // handler in the middle of its call, so the removal waits for the message loop.
    host->getCard().getCloseButton().onClick();
    EXPECT_EQ (content().getSettingsHost(), host) << "still alive while its own handler runs";
    uitest::pumpMessages (20);
    EXPECT_EQ (content().getSettingsHost(), nullptr);

    content().showAudioSettings();
    ASSERT_NE (content().getSettingsHost(), nullptr);
    // Escape takes the same deferred way: the key counts as handled, but the page stays until
    // messages are pumped.
    EXPECT_TRUE (content().getSettingsHost()->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_NE (content().getSettingsHost(), nullptr);
    uitest::pumpMessages (20);
    EXPECT_EQ (content().getSettingsHost(), nullptr);
}

TEST_F (StandaloneWindow, MessageStaysAboveTheSettingsPageAndClosesAlone)
{
    content().showAudioSettings();
    content().showMessage ("Recording error", "Something went wrong.");
    auto* dialog = content().getMessageDialog();
    ASSERT_NE (dialog, nullptr);
    // Child components are painted in index order, so the higher index is the one in front.
    EXPECT_GT (content().getIndexOfChildComponent (dialog), content().getIndexOfChildComponent (content().getSettingsHost()));

    content().showAudioSettings();   // brings the page forward, but the dialog stays on top
    EXPECT_GT (content().getIndexOfChildComponent (dialog), content().getIndexOfChildComponent (content().getSettingsHost()));

    const auto image = content().createComponentSnapshot (content().getLocalBounds());
    uitest::writePng (image, "standalone-message-over-settings.png");

    dialog->getOkButton().onClick();
    EXPECT_EQ (content().getMessageDialog(), dialog);
    uitest::pumpMessages (20);
    EXPECT_EQ (content().getMessageDialog(), nullptr);
    EXPECT_NE (content().getSettingsHost(), nullptr);
}

TEST_F (StandaloneWindow, RecAndMuteDuringATakeSaveItThenMute)
{
    auto& banner = content().getBanner();
    // The input starts out muted, so this first press unmutes it; a take cannot start before that.
    banner.getMuteButton().onClick();
    uitest::pumpMessages (20);
    ASSERT_FALSE ((bool) holder->shouldMuteInput.getValue());

    banner.getRecordButton().onClick();
    ASSERT_TRUE (holder->isRecording());
    uitest::pumpMessages (20);
    EXPECT_EQ (banner.getRecordButton().getButtonText(), "STOP");

    // This press ends the take immediately, while the mute and the saved notice are checked only
    // after messages have run.
    banner.getMuteButton().onClick();
    EXPECT_FALSE (holder->isRecording());
    uitest::pumpMessages (50);
    EXPECT_TRUE ((bool) holder->shouldMuteInput.getValue());
    EXPECT_EQ (banner.getNoticePhase(), 1);
    EXPECT_EQ (banner.getStatusLabel().getText(), "Rec 1 DI + Amp saved successfully.");
    EXPECT_TRUE (takes.folder.getChildFile ("GRAVLOK Rec 1 Amp.wav").existsAsFile());
}

TEST_F (StandaloneWindow, RecordingErrorsShowTheBrandedDialog)
{
    content().getBanner().getRecordButton().onClick();   // still muted
    ASSERT_NE (content().getMessageDialog(), nullptr);
    EXPECT_FALSE (holder->isRecording());
}

TEST_F (StandaloneWindow, SavedStateDuringATakeKeepsTheUsersLimiter)
{
    holder->shouldMuteInput = false;
    // A juce::Value tells its listeners asynchronously. Calling the listener directly makes the
    // unmuting take effect now, before the recording starts.
    holder->valueChanged (holder->shouldMuteInput);
    auto* limiter = dynamic_cast<GravlokAudioProcessor&> (*holder->processor).parameters.getParameter ("safeMode");
    ASSERT_EQ (limiter->getValue(), 0.0f);
    ASSERT_EQ (holder->startRecording (takes.folder), juce::String());
    ASSERT_EQ (limiter->getValue(), 1.0f) << "the take switches the limiter on";

    // The live parameter is at 1 because of the take, yet the stored state must carry the user's
    // 0; otherwise a state saved during a take would bring the limiter back switched on.
    holder->savePluginState();
    juce::MemoryBlock state;
    // The state is stored as base64 text around JUCE's binary form of an XML tree, so it is
    // unpacked in two steps before the parameter can be looked up by its id.
    ASSERT_TRUE (state.fromBase64Encoding (settings.getValue ("filterState")));
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (xml, nullptr);
    auto* param = xml->getChildByAttribute ("id", "safeMode");
    ASSERT_NE (param, nullptr);
    EXPECT_EQ (param->getDoubleAttribute ("value"), 0.0);
    EXPECT_EQ (limiter->getValue(), 1.0f) << "the running take keeps its limiter";

    holder->stopRecording (true, {});
    // A second save after the take checks that the user's value still reaches the settings once
    // recording no longer holds the limiter on.
    holder->savePluginState();
    ASSERT_TRUE (state.fromBase64Encoding (settings.getValue ("filterState")));
    EXPECT_EQ (juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize())
                   ->getChildByAttribute ("id", "safeMode")->getDoubleAttribute ("value"), 0.0);
}

TEST_F (StandaloneWindow, RemembersItsPlace)
{
    window->setTopLeftPosition (123, 45);
    // Destroying the window is what writes these settings; the reset in TearDown then has nothing
    // left to destroy.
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

    const auto place = [&settings] (int x, int y)
    {
        settings.setValue ("windowX", x);
        settings.setValue ("windowY", y);
        return OrvStandaloneWindow::computeInitialBounds (&settings, 992, 769);
    };

    // Half the window is taken off the middle of the area in whole pixels: 496 across and 384
    // down. An area of 1920 by 1080 at the origin gives (464, 156).
    const juce::Point<int> centred { area.getX() + area.getWidth() / 2 - 496, area.getY() + area.getHeight() / 2 - 769 / 2 };
    EXPECT_EQ (OrvStandaloneWindow::computeInitialBounds (nullptr, 992, 769).getPosition(), centred);
    // An unset x alone is enough to centre the window; the valid y of 30 is ignored.
    EXPECT_EQ (place (-100, 30).getPosition(), centred) << "-100 means unset";
    EXPECT_EQ (place (40, 30).getPosition(), juce::Point<int> (40, 30));
    // The window is pushed back until its right and bottom edges touch the area's: (928, 311) for
    // 1920 by 1080 at the origin. On an area smaller than the window, jmax keeps the top left
    // corner at the area's own.
    EXPECT_EQ (place (100000, 100000).getPosition(),
               juce::Point<int> (juce::jmax (area.getX(), area.getRight() - 992), juce::jmax (area.getY(), area.getBottom() - 769)));
    EXPECT_EQ (place (-5000, -5000).getPosition(), area.getPosition());
}
} // namespace
