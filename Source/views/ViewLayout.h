#pragma once

#include <array>
#include <cstddef>

/** Where every control of the tab views sits, in the views' 992 x 576 design space.

    The views place their controls from these tables and the artwork generator (tools/art) draws
    the sockets, slots and lamps under them from the same tables, so the two cannot drift apart.
    Plain data: nothing here needs a window. */
namespace ViewLayout
{
struct Bounds
{
    int x, y, width, height;

    constexpr int right() const noexcept { return x + width; }
    constexpr int bottom() const noexcept { return y + height; }
    constexpr float centreX() const noexcept { return (float) x + (float) width * 0.5f; }
    constexpr float centreY() const noexcept { return (float) y + (float) height * 0.5f; }
};

/** A control the artwork draws something under: its name in the views and its bounds. */
struct Control
{
    const char* name;
    Bounds bounds;
};

constexpr int viewWidth = 992;
constexpr int viewHeight = 576;
/** The pictures are drawn at half their pixel size. */
constexpr int artScale = 2;

//==============================================================================
namespace Amp
{
constexpr int knobSize = 48;
constexpr int knobRow7170 = 352;
constexpr int knobRow777 = 336;

/** Knob x positions 0 ... 8 (gain/volume 1, bloom/volume 2, bass, mid, treble, master, output, presence, depth). */
constexpr std::array<int, 9> knobX7170 { 208, 272, 336, 400, 464, 528, 592, 656, 720 };
constexpr std::array<int, 9> knobX777 { 136, 208, 288, 360, 432, 528, 600, 688, 776 };

constexpr std::array<const char*, 9> knobLabels7170 { "GAIN", "BLOOM", "BASS", "MID", "TREBLE", "MASTER", "OUTPUT", "PRESENCE", "DEPTH" };
constexpr std::array<const char*, 9> knobLabels777 { "VOL 1", "VOL 2", "BASS", "MID", "TREBLE", "MASTER", "OUTPUT", "PRESENCE", "DEPTH" };

constexpr Bounds knob7170 (int index) { return { knobX7170[(std::size_t) index], knobRow7170, knobSize, knobSize }; }
constexpr Bounds knob777 (int index) { return { knobX777[(std::size_t) index], knobRow777, knobSize, knobSize }; }

/** The status lamps: a click inside switches the amplifier section. */
constexpr Bounds statusLight7170 { 768, 304, 144, 112 };
constexpr Bounds statusLight777 { 832, 240, 128, 160 };

constexpr Bounds advancedButton { 48, 516, 40, 40 };
constexpr Bounds channelButton { 864, 516, 80, 40 };

constexpr Bounds knob (bool is7170, int index) { return is7170 ? knob7170 (index) : knob777 (index); }
constexpr Bounds statusLight (bool is7170) { return is7170 ? statusLight7170 : statusLight777; }

/** The advanced card starts right of the "+" button, level with it; its switches sit in one row
    with this inner padding on each side of a text, this margin and these gaps. */
constexpr int advancedCardX = 96;
constexpr int advancedCardHeight = 40;
constexpr int advancedCardMargin = 16;
constexpr int advancedToggleGap = 8;
constexpr int advancedToggleHeight = 24;
constexpr int advancedTogglePadding = 8;
} // namespace Amp

//==============================================================================
namespace Pedals
{
/** Knob pictures are 121 pixels and drawn at two thirds: 81-pixel knobs. */
constexpr int knobSize = 81;

constexpr std::array<Control, 16> controls { {
    { "compCompression", { 80, 128, knobSize, knobSize } },
    { "compOutput", { 176, 128, knobSize, knobSize } },
    { "compLed", { 88, 400, 56, 64 } },
    { "compToggle", { 144, 240, 48, 48 } },
    { "odDrive", { 400, 80, knobSize, knobSize } },
    { "odTone", { 400, 192, knobSize, knobSize } },
    { "odVolume", { 512, 80, knobSize, knobSize } },
    { "odBite", { 512, 192, knobSize, knobSize } },
    { "odLed", { 464, 152, 64, 64 } },
    { "odToggle", { 480, 384, 48, 48 } },
    { "odModeSwitch", { 472, 304, 48, 48 } },
    { "boostDrive", { 720, 80, knobSize, knobSize } },
    { "boostAmount", { 848, 80, knobSize, knobSize } },
    { "boostFrequency", { 784, 160, knobSize, knobSize } },
    { "boostLed", { 784, 256, 80, 80 } },
    { "boostToggle", { 792, 304, 64, 64 } },
} };

/** Where the booster's pressed-footswitch picture is drawn (inside its larger hot spot). */
constexpr Bounds boostTogglePressed { 800, 320, 48, 48 };
} // namespace Pedals

//==============================================================================
namespace Rack
{
constexpr int knobSize = 80;

constexpr std::array<Control, 21> controls { {
    { "delayTime", { 280, 88, knobSize, knobSize } },
    { "delayFeedback", { 360, 88, knobSize, knobSize } },
    { "delayModDepth", { 520, 88, knobSize, knobSize } },
    { "delayMix", { 664, 88, knobSize, knobSize } },
    { "delayLevel", { 744, 88, knobSize, knobSize } },
    { "delaySync", { 208, 96, 64, 80 } },
    { "delayModMode", { 448, 96, 64, 80 } },
    { "delayStereo", { 600, 96, 64, 80 } },
    { "delayPower", { 848, 96, 64, 80 } },
    { "reverbPredelay", { 248, 248, knobSize, knobSize } },
    { "reverbDecay", { 344, 248, knobSize, knobSize } },
    { "reverbShimmer", { 440, 248, knobSize, knobSize } },
    { "reverbHighPass", { 536, 248, knobSize, knobSize } },
    { "reverbLowPass", { 632, 248, knobSize, knobSize } },
    { "reverbMix", { 728, 248, knobSize, knobSize } },
    { "reverbPower", { 848, 256, 64, 80 } },
    { "chorusRate", { 328, 408, knobSize, knobSize } },
    { "chorusDepth", { 456, 408, knobSize, knobSize } },
    { "chorusMix", { 584, 408, knobSize, knobSize } },
    { "chorusPrePost", { 696, 408, 80, 80 } },
    { "chorusPower", { 848, 408, 64, 80 } },
} };
} // namespace Rack

//==============================================================================
namespace Cab
{
constexpr std::array<Control, 16> controls { {
    { "cab1Selector", { 48, 392, 384, 40 } },
    { "randoButton", { 448, 392, 96, 40 } },
    { "cab2Selector", { 560, 392, 384, 40 } },
    { "cab1Level", { 104, 448, 64, 64 } },
    { "cab1Delay", { 296, 448, 64, 64 } },
    { "cab1Power", { 184, 456, 40, 40 } },
    { "cab1Phase", { 240, 456, 40, 40 } },
    { "cab2Level", { 616, 448, 64, 64 } },
    { "cab2Delay", { 808, 448, 64, 64 } },
    { "cab2Power", { 696, 456, 40, 40 } },
    { "cab2Phase", { 752, 456, 40, 40 } },
    { "blendSlider", { 400, 464, 192, 22 } },
    { "roomSlider", { 400, 512, 192, 22 } },
    { "eqHotspot", { 345, 287, 112, 96 } },
    { "unmudHotspot", { 544, 287, 112, 96 } },
    { "eqCard", { 16, 16, 960, 272 } },
} };

/** Label under a cabinet knob: centred on the knob, 96 wide and 16 tall below it. */
constexpr Bounds knobLabel (Bounds knob) { return { knob.x + knob.width / 2 - 48, knob.bottom(), 96, 16 }; }

/** The equaliser card's columns: centre x in card coordinates is 16 x the factor. */
constexpr std::array<float, 11> eqColumnFactors { 6.0f, 11.0f, 16.0f, 20.5f, 25.0f, 30.0f, 35.0f, 39.5f, 44.0f, 49.0f, 54.0f };
constexpr int eqSliderTop = 24;
constexpr int eqSliderHeight = 224;
/** The thumb centre runs from this y (minimum) up to 48 (maximum), in card coordinates. */
constexpr int eqThumbLowest = 224;
constexpr int eqThumbHighest = 48;
constexpr int eqThumbSize = 96;

constexpr int eqColumnCentre (int column)
{
    const float x = 16.0f * eqColumnFactors[(std::size_t) column];
    return (int) (x + 0.5f);
}

constexpr Bounds eqSlider (int column) { return { eqColumnCentre (column) - 24, eqSliderTop, 48, eqSliderHeight }; }
constexpr Bounds eqLabel (int column) { return { eqColumnCentre (column) - 56, 228, 112, 16 }; }
} // namespace Cab

/** Looks a control up by name in one of the tables; bounds of zero size when it is not there. */
template <std::size_t size>
constexpr Bounds find (const std::array<Control, size>& table, const char* name)
{
    for (const auto& control : table)
    {
        const char* a = control.name;
        const char* b = name;
        while (*a != 0 && *a == *b)
            ++a, ++b;
        if (*a == *b)
            return control.bounds;
    }
    return {};
}
} // namespace ViewLayout
