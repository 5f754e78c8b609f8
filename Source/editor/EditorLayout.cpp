/*
 * Computes the editor's rectangles, meter movement, key shortcuts and tuner note names from plain
 * arguments. Nothing is kept between calls: the meter's hold time belongs to the caller and is
 * passed in by reference.
 */
#include "editor/EditorLayout.h"

#include <cmath>

namespace EditorLayout
{
juce::Rectangle<int> labelUnder (juce::Rectangle<int> knob)
{
    // For the input knob at y 34 and 88 px high, the bottom is 122, so the label runs from 110 to
    // 134.
    return { knob.getX(), knob.getBottom() - 12, knob.getWidth(), 24 };
}

Bounds compute (int width, int height)
{
    Bounds b;
    b.inputMeter = { 48, 40, 8, 88 };
    b.outputMeter = { 936, 40, 8, 88 };
    b.inputKnob = { 72, 34, 88, 88 };
    b.gateKnob = { 168, 34, 88, 88 };
    b.outputKnob = { 840, 34, 88, 88 };
    b.inputLabel = labelUnder (b.inputKnob);
    b.gateLabel = labelUnder (b.gateKnob);
    b.outputLabel = labelUnder (b.outputKnob);
    b.presetBar = { 272, 88, 448, 40 };
    b.monoStereoButton = { 784, 88, 40, 40 };
    b.tunerButton = { 736, 88, 40, 40 };
    b.wordmark = { 684, 40, 140, 32 };
    b.tabs = { juce::Rectangle<int> { 336, 40, 48, 32 }, { 416, 40, 64, 32 }, { 512, 40, 48, 32 }, { 592, 40, 64, 32 } };

    // The minimum keeps the views' height from going negative in a window lower than the top bar.
    // At 992 x 720 the views get y 144 and height 576.
    const auto top = juce::jmin (height, topBarHeight);
    b.views = { 0, top, width, height - top };
    b.tunerView = { (width - tunerWidth) / 2, (height - tunerHeight) / 2, tunerWidth, tunerHeight };
    b.stageCard = { 0, 0, width, juce::roundToInt (height * 0.6) };
    b.fullWindow = { 0, 0, width, height };
    return b;
}

juce::Rectangle<int> coverSourceArea (int imageWidth, int imageHeight, int width, int height)
{
    if (imageWidth < 1 || imageHeight < 1 || width < 1 || height < 1)
        return {};

    const auto aspect = (double) width / (double) height;

    // The image is relatively narrower than the target, so its full width is kept and its height
    // cropped. A 1000 x 1000 image for a 200 x 100 area gives height 500 starting at y 250.
    if ((double) imageWidth / (double) imageHeight <= aspect)
    {
        const auto sourceHeight = imageWidth / aspect;
        return juce::Rectangle<double> (0.0, (imageHeight - sourceHeight) * 0.5, imageWidth, sourceHeight).toNearestInt();
    }

    const auto sourceWidth = imageHeight * aspect;
    return juce::Rectangle<double> ((imageWidth - sourceWidth) * 0.5, 0.0, sourceWidth, imageHeight).toNearestInt();
}

juce::Rectangle<int> activeTabDot (juce::Rectangle<int> tab)
{
    return { tab.getX() + tab.getWidth() / 2 - 4, tab.getY() - 16, 8, 8 };
}

juce::Rectangle<float> tunerIconArea (juce::Rectangle<int> button)
{
    return { (float) button.getX() + (float) button.getWidth() * 0.5f - 12.0f,
             (float) button.getY() + (float) button.getHeight() * 0.5f - 12.0f, 24.0f, 24.0f };
}
} // namespace EditorLayout

//==============================================================================
float smoothMeterLevel (float current, float target, float& holdSeconds, float dtSeconds)
{
    const auto clean = [] (float v) { return std::isfinite (v) ? juce::jlimit (0.0f, 1.0f, v) : 0.0f; };
    const auto c = clean (current);
    auto d = clean (target);

    // A level that is rising or steady rearms the hold. A falling one first uses up the hold, and
    // meanwhile the target is set to the current level so the meter stands still.
    if (c <= d)
    {
        holdSeconds = 0.1f;
    }
    else if (holdSeconds > 0.0f)
    {
        holdSeconds = juce::jmax (holdSeconds - dtSeconds, 0.0f);
        d = c;
    }

    const auto tau = c < d ? 0.04f : 0.42f;
    // The exponential makes the movement depend on elapsed time rather than on the call rate.
    // Rising from 0 to 1 with a step of 1/60 s covers about 0.34 of the distance.
    auto g = 1.0f - std::exp (-dtSeconds / tau);
    g = std::isfinite (g) ? juce::jlimit (0.0f, 1.0f, g) : 1.0f;

    const auto h = c + (d - c) * g;
    auto result = h;

    if (h - c < -5.0f * dtSeconds)
        result = c - 5.0f * dtSeconds;
    else if (h - c > 24.0f * dtSeconds)
        result = c + 24.0f * dtSeconds;

    // An exponential approach never quite arrives, so the last 0.002 is skipped. The level then
    // stops changing, which lets stepMeters stop repainting.
    if (std::abs (result - d) <= 0.002f)
        result = d;

    result = juce::jlimit (0.0f, 1.0f, result);
    return std::isfinite (result) ? result : 0.0f;
}

//==============================================================================
ShortcutAction shortcutFor (juce::juce_wchar textCharacter, int keyCode, bool shortcutsEnabled)
{
    const auto c = juce::CharacterFunctions::toLowerCase (textCharacter);
    const auto is = [keyCode] (char upper) { return keyCode == upper || keyCode == upper - 'A' + 'a'; };

    if (c == 'g')  return ShortcutAction::toggleStageCard;
    if (c == 'o')  return ShortcutAction::notConsumed;
    if (is ('T'))  return ShortcutAction::toggleTuner;
    if (is ('M') && shortcutsEnabled)  return ShortcutAction::toggleChannel;
    if (is ('P') && shortcutsEnabled)  return ShortcutAction::showPedals;
    if (is ('I'))  return ShortcutAction::toggleAdvancedCard;
    if (! shortcutsEnabled)  return ShortcutAction::notConsumed;
    if (is ('A'))  return ShortcutAction::showAmps;
    if (is ('C'))  return ShortcutAction::showCabs;
    if (is ('S'))  return ShortcutAction::showSfx;
    return ShortcutAction::notConsumed;
}

juce::String tunerNoteName (int midiNote)
{
    static const char* const names[] = { "C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B" };
    const auto n = juce::jlimit (0, 127, midiNote);
    // Note 69 gives 69 % 12 = 9, "A", and 69 / 12 - 1 = 4. The clamp keeps the array index from
    // going negative.
    return juce::String (names[n % 12]) + juce::String (n / 12 - 1);
}
