/*
 * Checks the editor's free functions without opening a window: layout rectangles, the background
 * crop, meter smoothing, the key-to-action mapping and note names. Most tests walk a table of
 * inputs and literal results with non-fatal checks, so one wrong row does not hide the others.
 * Meter smoothing is the only part that carries state between calls, through a hold time the
 * caller keeps and passes back in.
 */
#include "editor/EditorLayout.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

namespace
{
using Rect = juce::Rectangle<int>;

TEST (EditorLayout, EveryTopLevelChildAtTheFixedSize)
{
    const auto b = EditorLayout::compute (992, 720);
    const std::pair<Rect, Rect> expected[] = {
        { b.inputMeter, { 48, 40, 8, 88 } },     { b.outputMeter, { 936, 40, 8, 88 } },
        { b.inputKnob, { 72, 34, 88, 88 } },     { b.gateKnob, { 168, 34, 88, 88 } },
        { b.outputKnob, { 840, 34, 88, 88 } },   { b.inputLabel, { 72, 110, 88, 24 } },
        { b.gateLabel, { 168, 110, 88, 24 } },   { b.outputLabel, { 840, 110, 88, 24 } },
        { b.presetBar, { 272, 88, 448, 40 } },   { b.monoStereoButton, { 784, 88, 40, 40 } },
        { b.tunerButton, { 736, 88, 40, 40 } },  { b.tabs[0], { 336, 40, 48, 32 } },
        { b.wordmark, { 684, 40, 140, 32 } },
        { b.tabs[1], { 416, 40, 64, 32 } },      { b.tabs[2], { 512, 40, 48, 32 } },
        { b.tabs[3], { 592, 40, 64, 32 } },      { b.views, { 0, 144, 992, 576 } },
        { b.tunerView, { 192, 160, 608, 400 } }, { b.stageCard, { 0, 0, 992, 432 } },
        { b.fullWindow, { 0, 0, 992, 720 } },
    };

    for (const auto& [actual, wanted] : expected)
        EXPECT_EQ (actual, wanted);
}

TEST (EditorLayout, SmallWindowsKeepTheViewsInside)
{
    // A window 80 high is shorter than the 144 pixel top strip, so the views' top is limited to 80
    // and their height to 0 rather than going negative.
    EXPECT_EQ (EditorLayout::compute (100, 80).views, Rect (0, 80, 100, 0));
    // Centring gives (601 - 608) / 2 = -3.5, kept as -3, and (399 - 400) / 2 = -0.5, kept as 0;
    // rounding down would give -4 and -1.
    EXPECT_EQ (EditorLayout::compute (601, 399).tunerView, Rect (-3, 0, 608, 400));   // truncates toward zero
}

TEST (EditorLayout, DotAndTunerIconSitOnTheirButtons)
{
    // The dot is centred over the tab, 416 + (64 - 8) / 2 = 444, and starts 16 above its top edge.
    // The icon is a 24 pixel square centred in the 40 pixel button, so it is inset by 8 on each
    // side.
    EXPECT_EQ (EditorLayout::activeTabDot ({ 416, 40, 64, 32 }), Rect (444, 24, 8, 8));
    EXPECT_EQ (EditorLayout::tunerIconArea ({ 736, 88, 40, 40 }), juce::Rectangle<float> (744.0f, 96.0f, 24.0f, 24.0f));
}

struct CoverCase { int imageW, imageH, w, h; Rect expected; };

TEST (EditorLayout, BackgroundCropCoversWithoutDistortion)
{
    // The crop keeps the window's aspect, 992 / 720 = 1.378. In the first row 1152 * 1.378 gives a
    // width of 1587, and (1984 - 1587) / 2 = 198.5 is cut to 198. In the second, 1000 / 1.378
    // gives a height of 726, centred at 637. An empty picture or window yields an empty rectangle
    // instead of a division by zero.
    const CoverCase cases[] = {
        { 1984, 1152, 992, 720, { 198, 0, 1587, 1152 } },   // wider picture: sides cropped
        { 1000, 2000, 992, 720, { 0, 637, 1000, 726 } },    // taller picture: top and bottom cropped
        { 1984, 1440, 992, 720, { 0, 0, 1984, 1440 } },     // same aspect: whole picture
        { 0, 10, 992, 720, {} },
        { 10, 10, 0, 720, {} },
    };

    for (const auto& c : cases)
        EXPECT_EQ (EditorLayout::coverSourceArea (c.imageW, c.imageH, c.w, c.h), c.expected) << c.imageW << "x" << c.imageH;
}

//==============================================================================
struct MeterCase { float current, target, hold, dt, expected, expectedHold; const char* what; };

TEST (MeterSmoothing, BallisticsTable)
{
    // The share of the remaining gap that one 16 ms step closes, 1 - exp (-dt / time constant):
    // about 0.33 for the attack and 0.037 for the release.
    const auto attack = 1.0f - std::exp (-0.016f / 0.04f);
    const auto release = 1.0f - std::exp (-0.016f / 0.42f);
    // In the first row the attack curve alone would rise by 1 - exp (-0.025) = 0.0247, so the
    // limit of 24 * 0.001 = 0.024 decides. Each row with a rise also sets the hold back to 0.1 s,
    // while a held fall uses it up by dt, as in 0.1 - 0.016 = 0.084.
    const MeterCase cases[] = {
        { 0.0f, 1.0f, 0.0f, 0.001f, 0.024f, 0.1f, "full-scale step rises at most 24 scales a second" },
        { 0.5f, 0.52f, 0.0f, 0.016f, 0.5f + 0.02f * attack, 0.1f, "small rise follows the 0.04 s attack" },
        { 0.8f, 0.0f, 0.1f, 0.016f, 0.8f, 0.084f, "a fall is held while hold time is left" },
        { 0.8f, 0.0f, 0.0f, 0.016f, 0.8f - 0.8f * release, 0.0f, "after the hold it falls with the 0.42 s release" },
        { 0.8f, 0.0f, 0.0f, 0.25f, 0.8f * std::exp (-0.25f / 0.42f), 0.0f, "the longest step (0.25 s) falls on the release curve" },
        { 0.3f, 0.301f, 0.0f, 0.016f, 0.301f, 0.1f, "within 0.002 snaps to the target" },
        { NAN, 0.5f, 0.0f, 0.016f, 0.5f * attack, 0.1f, "a non-finite current counts as 0" },
        { 0.5f, INFINITY, 0.05f, 0.016f, 0.5f, 0.034f, "a non-finite target counts as 0 (held here)" },
        { 1.5f, 2.0f, 0.0f, 0.016f, 1.0f, 0.1f, "values clamp to full scale" },
    };

    for (const auto& c : cases)
    {
        // The function updates the hold time in place, so each row works on its own copy and
        // checks it afterwards.
        auto hold = c.hold;
        EXPECT_NEAR (smoothMeterLevel (c.current, c.target, hold, c.dt), c.expected, 1e-5f) << c.what;
        EXPECT_NEAR (hold, c.expectedHold, 1e-6f) << c.what;
    }
}

TEST (MeterSmoothing, SilenceFallsToZeroAfterHoldAndRelease)
{
    float level = 1.0f, hold = 0.0f;
    smoothMeterLevel (level, 1.0f, hold, 1.0f / 60.0f);   // arms the hold
    int ticks = 0;

    // The release curve alone only approaches zero; the snap within 0.002 is what ends the loop.
    // At 60 steps a second the hold takes about 6 ticks and the fall from 1 to 0.002 about 0.42 *
    // ln (500) = 2.6 s, or 157 ticks. The bound of 1000 stops a level that never arrives.
    for (; level > 0.0f && ticks < 1000; ++ticks)
        level = smoothMeterLevel (level, 0.0f, hold, 1.0f / 60.0f);

    EXPECT_EQ (level, 0.0f);
    EXPECT_GT (ticks, 6);     // 0.1 s hold first
    EXPECT_LT (ticks, 400);
}

//==============================================================================
struct ShortcutCase { juce::juce_wchar text; int keyCode; ShortcutAction whenOn, whenOff; };

TEST (KeyboardShortcuts, TableWithShortcutsOnAndOff)
{
    using A = ShortcutAction;
    // Switching shortcuts off silences the tab and channel keys but leaves the stage card, tuner
    // and advanced card keys working. Rows such as 'T' with key code 't' make sure that letter
    // case does not matter in either argument. Escape is left unconsumed in both states.
    const ShortcutCase cases[] = {
        { 'g', 'G', A::toggleStageCard, A::toggleStageCard },   { 'G', 'G', A::toggleStageCard, A::toggleStageCard },
        { 'o', 'O', A::notConsumed, A::notConsumed },           { 't', 'T', A::toggleTuner, A::toggleTuner },
        { 'T', 't', A::toggleTuner, A::toggleTuner },           { 'm', 'M', A::toggleChannel, A::notConsumed },
        { 'p', 'P', A::showPedals, A::notConsumed },            { 'i', 'I', A::toggleAdvancedCard, A::toggleAdvancedCard },
        { 'a', 'A', A::showAmps, A::notConsumed },              { 'c', 'C', A::showCabs, A::notConsumed },
        { 's', 's', A::showSfx, A::notConsumed },               { 'x', 'X', A::notConsumed, A::notConsumed },
        { 0, juce::KeyPress::escapeKey, A::notConsumed, A::notConsumed },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (shortcutFor (c.text, c.keyCode, true), c.whenOn) << (char) c.keyCode;
        EXPECT_EQ (shortcutFor (c.text, c.keyCode, false), c.whenOff) << (char) c.keyCode;
    }
}

TEST (TunerNoteName, FlatNamesWithOctaveAndClamping)
{
    // The octave is note / 12 - 1, so 69 gives 5 - 1 = 4 with remainder 9, which is A. Notes
    // outside 0 to 127 take the name of the nearer end.
    const std::pair<int, const char*> cases[] = { { 69, "A4" }, { 0, "C-1" }, { 127, "G9" }, { 200, "G9" },
                                                   { -5, "C-1" }, { 61, "Db4" }, { 46, "Bb2" } };

    for (const auto& [note, name] : cases)
        EXPECT_EQ (tunerNoteName (note), juce::String (name)) << note;
}
} // namespace
