#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

/*  The editor's fixed geometry and the small pure rules its window applies: where every
    top-level child goes, how the background is cropped, how the meters move and which letter
    key does what. Nothing here needs a window.
*/
namespace EditorLayout
{
    inline constexpr int editorWidth = 992;
    inline constexpr int editorHeight = 720;
    inline constexpr int topBarHeight = 144;
    inline constexpr int tunerWidth = 608;
    inline constexpr int tunerHeight = 400;
    inline constexpr int numTabs = 4;

    /** Bounds of every top-level child for an editor of the given size. */
    struct Bounds
    {
        juce::Rectangle<int> inputMeter, outputMeter;
        juce::Rectangle<int> inputKnob, gateKnob, outputKnob;
        juce::Rectangle<int> inputLabel, gateLabel, outputLabel;
        juce::Rectangle<int> presetBar, monoStereoButton, tunerButton;
        juce::Rectangle<int> wordmark;   // over the letters the background picture carries
        std::array<juce::Rectangle<int>, numTabs> tabs;   // pedals, amps, cabs, sfx
        juce::Rectangle<int> views, tunerView, stageCard, fullWindow;
    };

    Bounds compute (int width, int height);

    /** The label under a knob: 12 px into the knob's bottom, 24 px tall. */
    juce::Rectangle<int> labelUnder (juce::Rectangle<int> knob);

    /** The part of an image that covers a w x h area without distortion, centred, in whole
        pixels. Empty for empty sizes. */
    juce::Rectangle<int> coverSourceArea (int imageWidth, int imageHeight, int width, int height);

    /** Where the 8 px active-tab dot goes above a tab. */
    juce::Rectangle<int> activeTabDot (juce::Rectangle<int> tab);

    /** The 24 x 24 icon area centred on the TUNER button. */
    juce::Rectangle<float> tunerIconArea (juce::Rectangle<int> button);
}

//==============================================================================
/** Meter ballistics: 0.1 s peak hold, 0.04 s attack, 0.42 s release, at most 24 full scales a
    second up and 5 down. Non-finite inputs count as 0. */
float smoothMeterLevel (float current, float target, float& holdSeconds, float dtSeconds);

//==============================================================================
/** What a letter key asks of the editor. */
enum class ShortcutAction
{
    notConsumed,
    toggleStageCard,
    toggleTuner,
    toggleChannel,
    showPedals,
    showAmps,
    showCabs,
    showSfx,
    toggleAdvancedCard
};

/** The shortcut table: T, I and G always act; M, P, A, C and S only while shortcuts are on;
    O is never consumed. textCharacter is the key's text character, keyCode its code. */
ShortcutAction shortcutFor (juce::juce_wchar textCharacter, int keyCode, bool shortcutsEnabled);

/** Flat-spelled note name with octave, the note number clamped to 0..127 ("A4" for 69). */
juce::String tunerNoteName (int midiNote);
