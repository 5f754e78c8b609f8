// The 7170 stage card on a real processor: each row reads and writes its value of stageValues,
// raises the stage-card flag (or, for the cabinet EQ text, sends a change message instead) and
// shows the value's text.
#include "editor/Amp7170DevPanel.h"
#include "processor/ProcessorTestSupport.h"
#include "ui/UiTestSupport.h"

#include <atomic>
#include <thread>

// Drives the card's rows directly and follows values both ways: from a row's control into the
// processor's atomic record, and from the record back to the screen through refreshFromEngine or
// the panel's timer. An accessor struct finds rows by their visible name, and a fixture pairs a
// fresh processor with a fresh panel for each test. The fixture leaves the change flags cleared,
// so a raised flag can be put down to the test's own action. One test runs processBlock on a
// second thread while the rows write, and the last one fixes the layout in pixels.
struct Amp7170DevPanelTestAccess
{
    using Panel = GravlokAudioProcessorEditor::Amp7170DevPanel;

    static Panel::SliderRow* slider (Panel& p, const juce::String& name) { return find (p.sliderRows, name); }
    static Panel::ToggleRow* toggle (Panel& p, const juce::String& name) { return find (p.toggleRows, name); }
    static Panel::ChoiceRow* choice (Panel& p, const juce::String& name) { return find (p.choiceRows, name); }
    // Puts the panel into the state it has during a refresh, so a test can move a slider in the
    // middle of one.
    static void setUpdating (Panel& p, bool updating) { p.updating = updating; }

    // Matches on the label's text, so renaming a row on screen makes this return null. The pointer
    // is only borrowed; the panel's vector keeps ownership.
    template <typename Row>
    static Row* find (std::vector<std::unique_ptr<Row>>& rows, const juce::String& name)
    {
        for (auto& row : rows)
            if (row->name.getText() == name)
                return row.get();
        return nullptr;
    }
};

namespace
{
using Access = Amp7170DevPanelTestAccess;
using ProcessorAccess = GravlokAudioProcessorTestAccess;

// A plain int is enough for the count, because JUCE delivers change messages on the message
// thread, where the test reads it too.
struct ChangeCounter : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

class StageCard : public ::testing::Test
{
protected:
    StageCard()
    {
        // The layout test calculates its expected widths from 992, so the two must change
        // together.
        panel.setSize (992, 432);
        ProcessorAccess::timerTick (processor);   // the start-up preset load and its messages are behind us
        // EXPECT rather than ASSERT, since a fatal assertion returns from the function and cannot
        // be used in a constructor.
        EXPECT_TRUE (uitest::runPostedMessages());
        // Comes last so that nothing raised by the tick or its messages is still set when a test
        // begins.
        ProcessorAccess::clearFlags (processor);
    }

    // The stage card's flag is at index 6, so reordering the processor's flags means changing this
    // index.
    bool stageCardRaised() { return ProcessorAccess::flags (processor)[6]; }
    bool anyFlagRaised()
    {
        const auto flags = ProcessorAccess::flags (processor);
        return std::find (flags.begin(), flags.end(), true) != flags.end();
    }

    // Declared before the panel, which is built on it, so it is constructed first and destroyed
    // last.
    GravlokAudioProcessor processor;
    GravlokAudioProcessorEditor::Amp7170DevPanel panel { processor };
};

// moveTo is what the slider is given, stored what the record must then hold. They differ where the
// slider rounds or clamps: 3.456 on S1 is stored as 3.46, and 12.34 on S0 Gain as 12.3.
struct SliderCase
{
    const char* row;
    Amp7170StageValues::Field<float> Amp7170StageValues::*field;
    double initial;
    const char* initialText;
    double moveTo;
    float stored;
    const char* text;
};

class StageCardSlider : public StageCard, public ::testing::WithParamInterface<SliderCase> {};

TEST_P (StageCardSlider, ShowsTheRecordAndWritesItWithTheFlag)
{
    const auto& c = GetParam();
    auto* row = Access::slider (panel, c.row);
    ASSERT_NE (row, nullptr);

    // Right after construction, before any timer tick.
    EXPECT_NEAR (row->slider.getValue(), c.initial, 1.0e-6);
    EXPECT_EQ (row->value.getText(), c.initialText);

    // The synchronous notification runs the row's callback before setValue returns, so the record,
    // text and flag can be checked at once.
    row->slider.setValue (c.moveTo, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ ((processor.stageValues.*c.field).load(), c.stored);
    EXPECT_EQ (row->value.getText(), c.text);
    EXPECT_TRUE (stageCardRaised());
}

// The generator strips spaces from the row names because test names may not contain them: "S4
// Gain" becomes "S4Gain".
INSTANTIATE_TEST_SUITE_P (Rows, StageCardSlider, ::testing::Values (
    SliderCase { "S1", &Amp7170StageValues::s1, 2.3, "2.30", 3.456, 3.46f, "3.46" },
    SliderCase { "S2", &Amp7170StageValues::s2, 1.3, "1.30", 0.5, 0.5f, "0.50" },
    SliderCase { "S3", &Amp7170StageValues::s3, 2.0, "2.00", 4.0, 4.0f, "4.00" },
    SliderCase { "S4 Gain", &Amp7170StageValues::s4Gain, 0.9, "0.90", 1.25, 1.25f, "1.25" },
    SliderCase { "S4 Sat", &Amp7170StageValues::s4Sat, 2.3, "2.30", 99.0, 7.0f, "7.00" },   // clamped to the range
    SliderCase { "S0 Gain", &Amp7170StageValues::s0Gain, 0.0, "0.0%", 12.34, 12.3f, "12.3%" },
    SliderCase { "HPF after S1", &Amp7170StageValues::hpfAfterS1Hz, 150.0, "150 Hz", 222.4, 222.0f, "222 Hz" },
    SliderCase { "LPF after S1", &Amp7170StageValues::lpfAfterS1Hz, 7500.0, "7500 Hz", 2000.0, 2000.0f, "2000 Hz" },
    SliderCase { "Inverter Gain", &Amp7170StageValues::inverterGain, 1.1, "1.10", 0.25, 0.25f, "0.25" },
    SliderCase { "Pre Bloom Mult", &Amp7170StageValues::preBloomMult, 0.3, "0.30", 0.75, 0.75f, "0.75" },
    SliderCase { "Post Bloom Mult", &Amp7170StageValues::postBloomMult, 0.3, "0.30", 1.0, 1.0f, "1.00" }),
    [] (const auto& info) { return juce::String (info.param.row).removeCharacters (" ").toStdString(); });

TEST_F (StageCard, RefreshShowsTheRecordWithoutWritingItBack)
{
    auto* s1 = Access::slider (panel, "S1");
    processor.stageValues.s1 = 3.0f;
    panel.refreshFromEngine();

    EXPECT_EQ (s1->slider.getValue(), 3.0);
    EXPECT_EQ (s1->value.getText(), "3.00");
    // Moving the slider from code must not count as an edit, or each refresh would raise a flag.
    EXPECT_FALSE (anyFlagRaised());

    // A value change while the card refreshes moves the label only.
    Access::setUpdating (panel, true);
    // Even a notifying change must stop at the label here: it reads 1.50 while the record stays at
    // 3.0.
    s1->slider.setValue (1.5, juce::sendNotificationSync);
    Access::setUpdating (panel, false);
    EXPECT_EQ (s1->value.getText(), "1.50");
    EXPECT_EQ (processor.stageValues.s1.load(), 3.0f);
    EXPECT_FALSE (anyFlagRaised());
}

TEST_F (StageCard, TheTimerFollowsChangesMadeElsewhere)
{
    processor.stageValues.midPosition = 1;
    processor.stageValues.s4StageOn = false;
    EXPECT_TRUE (uitest::pumpUntil ([this] { return Access::choice (panel, "MID Position")->button.getButtonText() == "POST S3"; }));
    EXPECT_EQ (Access::choice (panel, "MID Position")->button.getButtonText(), "POST S3");
    // There is no second wait, so the toggle must already be up to date when the choice row is.
    EXPECT_EQ (Access::toggle (panel, "S4 Stage")->value.getText(), "OFF");
    EXPECT_FALSE (anyFlagRaised());
}

struct ToggleCase
{
    const char* row;
    Amp7170StageValues::Field<bool> Amp7170StageValues::*field;
    const char* onText;
    const char* offText;
};

class StageCardToggle : public StageCard, public ::testing::WithParamInterface<ToggleCase> {};

TEST_P (StageCardToggle, EachClickFlipsTheValueAndBothTexts)
{
    const auto& c = GetParam();
    auto* row = Access::toggle (panel, c.row);
    ASSERT_NE (row, nullptr);
    EXPECT_EQ (row->button.getButtonText(), c.onText);   // every switch starts on
    EXPECT_EQ (row->value.getText(), c.onText);

    // Starts with false because the switch is on; the second click brings it back to true.
    for (const bool expected : { false, true })
    {
        // Cleared on each pass, so the second click has to raise the flag itself.
        ProcessorAccess::clearFlags (processor);
        // Calls the handler directly, so no mouse event or message loop is needed before the
        // checks.
        row->button.onClick();
        EXPECT_EQ ((processor.stageValues.*c.field).load(), expected);
        EXPECT_EQ (row->button.getButtonText(), expected ? c.onText : c.offText);
        EXPECT_EQ (row->value.getText(), expected ? c.onText : c.offText);
        EXPECT_TRUE (stageCardRaised());
    }
}

// The Cab EQ Text switch is left out because it raises no flag, which this test requires.
INSTANTIATE_TEST_SUITE_P (Rows, StageCardToggle, ::testing::Values (
    ToggleCase { "S4 Stage", &Amp7170StageValues::s4StageOn, "ON", "OFF" },
    ToggleCase { "Triode", &Amp7170StageValues::newTriode, "NEWtriode", "OLDtriode" }),
    [] (const auto& info) { return juce::String (info.param.row).removeCharacters (" ").toStdString(); });

TEST_F (StageCard, CabEqTextSendsAChangeMessageInsteadOfTheFlag)
{
    ChangeCounter counter;
    processor.addChangeListener (&counter);
    auto* row = Access::toggle (panel, "Cab EQ Text");
    EXPECT_EQ (row->button.getButtonText(), "HIDE");

    row->button.onClick();
    EXPECT_FALSE (processor.stageValues.hideCabEqText.load());
    EXPECT_EQ (row->button.getButtonText(), "SHOW");
    EXPECT_EQ (row->value.getText(), "SHOW");
    // Checked before messages are pumped, so it covers the click alone.
    EXPECT_FALSE (anyFlagRaised());

    // Change messages are posted, not delivered inside the click, so the counter stays at 0 until
    // the queue runs.
    ASSERT_TRUE (uitest::runPostedMessages());
    EXPECT_EQ (counter.count, 1);
    // The counter is local and dies before the fixture's processor, so it must be unregistered
    // first.
    processor.removeChangeListener (&counter);
}

TEST_F (StageCard, ChoiceRowsStepToTheNextChoiceAndWrap)
{
    auto* mid = Access::choice (panel, "MID Position");
    EXPECT_EQ (mid->button.getButtonText(), "POST PA");

    // The row starts on the last of five choices, index 4, so the first click wraps to index 0 and
    // the fifth returns to 4.
    for (const auto* expected : { "PRE S3", "POST S3", "POST BLOOM", "POST PI", "POST PA" })
    {
        ProcessorAccess::clearFlags (processor);
        mid->button.onClick();
        EXPECT_EQ (mid->button.getButtonText(), expected);
        EXPECT_EQ (mid->value.getText(), expected);
        EXPECT_TRUE (stageCardRaised());
    }
    EXPECT_EQ (processor.stageValues.midPosition.load(), 4);

    auto* treble = Access::choice (panel, "Treble Mode");
    EXPECT_EQ (treble->button.getButtonText(), "BELL");
    treble->button.onClick();
    EXPECT_EQ (treble->button.getButtonText(), "SHELF");
    EXPECT_EQ (processor.stageValues.trebleMode.load(), 1);
    treble->button.onClick();
    EXPECT_EQ (treble->value.getText(), "BELL");

    // A stored index outside the list shows its nearest choice.
    processor.stageValues.midPosition = 9;
    panel.refreshFromEngine();
    EXPECT_EQ (mid->button.getButtonText(), "POST PA");
}

// The card writes on the message thread while the audio thread copies the record; the last
// write wins at the block after it (a sanitizer build checks the sharing itself).
TEST_F (StageCard, WritesWhileTheAudioThreadRefreshesLandAtTheNextBlock)
{
    // Must come before the audio thread starts, and its block size matches the 256-sample buffer
    // used there.
    processor.prepareToPlay (48000.0, 256);
    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;

        while (running)
        {
            // processBlock works in place, so without this each block would be fed the previous
            // one's output.
            buffer.clear();
            processor.processBlock (buffer, midi);
            ++blocks;
        }
    });

    auto* s1 = Access::slider (panel, "S1");
    auto* mid = Access::choice (panel, "MID Position");
    auto* stage = Access::toggle (panel, "S4 Stage");

    // Runs for at least 200 rounds and until 50 blocks have finished, so the writes overlap with
    // processing even if the audio thread starts late.
    for (int i = 0; i < 200 || blocks < 50; ++i)
    {
        // Sweeps from 0.50 at i = 0 to 3.99 at i = 349, then starts again.
        s1->slider.setValue (0.5 + (i % 350) * 0.01, juce::sendNotificationSync);
        mid->button.onClick();
        stage->button.onClick();
    }

    s1->slider.setValue (3.21, juce::sendNotificationSync);
    const auto seen = blocks.load();
    // Two blocks, because one may have been under way, its copy already taken, when 3.21 was
    // written. The block after that starts later than the write and must see it.
    while (blocks < seen + 2)
        std::this_thread::yield();

    running = false;
    // The settings are read only after the join, so the audio thread can no longer be changing
    // them.
    audio.join();

    const auto& settings = ProcessorAccess::settings (processor);
    EXPECT_FLOAT_EQ (settings.stage.s1, 3.21f);
    EXPECT_EQ (settings.stage.midPosition, processor.stageValues.midPosition.load());
    EXPECT_EQ (settings.stage.s4StageOn, processor.stageValues.s4StageOn.load());
    processor.releaseResources();
}

TEST_F (StageCard, RowsStackInTheirKindsOrder)
{
    // The slider takes what the side columns leave: 170 on the left and 120 on the right, giving
    // 702 of 992.
    EXPECT_EQ (Access::slider (panel, "S1")->slider.getBounds(), juce::Rectangle<int> (170, 30, 992 - 290, 20));
    // Rows are 24 pixels apart across all three kinds: the eleventh slider is at 30 + 10 * 24 =
    // 270, the first toggle at 294 and the first choice at 366. Adding a slider moves everything
    // below it.
    EXPECT_EQ (Access::slider (panel, "Post Bloom Mult")->value.getBounds(), juce::Rectangle<int> (992 - 112, 270, 100, 20));
    EXPECT_EQ (Access::toggle (panel, "S4 Stage")->button.getBounds(), juce::Rectangle<int> (170, 294, 130, 20));
    EXPECT_EQ (Access::toggle (panel, "Cab EQ Text")->name.getBounds(), juce::Rectangle<int> (12, 342, 150, 20));
    EXPECT_EQ (Access::choice (panel, "MID Position")->button.getBounds().getY(), 366);
    EXPECT_EQ (Access::choice (panel, "Treble Mode")->button.getBounds().getY(), 390);

    // Writes an image for viewing; nothing is compared with it.
    uitest::writePng (uitest::snapshot (panel), "stage-card.png");
}
} // namespace
