#pragma once

#include <juce_graphics/juce_graphics.h>

/** The tuner's meter: 51 segments over -50..+50 cents with a glowing needle, and the small
    maths the tuner view animates it with. Nothing here needs a window. */
namespace TunerMeter
{
constexpr int numSegments = 51;
constexpr int centreSegment = 25;

inline const juce::Colour blue { 0xff3399ff };
inline const juce::Colour green { 0xff00e676 };
inline const juce::Colour red { 0xffff4040 };
inline const juce::Colour idleGrey { 0xffbabcbe };

/** Smooth step of t clamped to 0..1. */
float ease (double t) noexcept;

/** Deviations beyond 45 cents are squeezed so the needle never passes 50. */
float compressCents (float cents) noexcept;

/** The needle's continuous segment position (0..50) for a deviation in cents. */
float needlePosition (float cents) noexcept;

/** Centre x of segment i in a meter area. */
float segmentCentreX (juce::Rectangle<float> area, int segment) noexcept;

/** Timings of the normal and the fast mode, in seconds, and the smoothing factors. */
struct Timing
{
    double noteCrossfade;
    float centreSmoothing, farSmoothing;
    double silence, idleFade;

    static Timing forMode (bool fast) noexcept;
};

/** What the meter shows: how far the signal view has faded in, and the needle. */
struct State
{
    float activeMix = 0.0f;
    bool idle = true;
    float needleAlpha = 0.0f;
    float smoothedCents = 0.0f;
};

void paint (juce::Graphics&, juce::Rectangle<float> area, const State&);

/** A value that eases from one level to another over a fixed time. */
struct Fade
{
    float value = 0.0f, from = 0.0f, to = 0.0f;
    double start = 0.0, duration = 0.15;
    bool active = false;

    void startTowards (float target, double now, double seconds) noexcept;
    float update (double now) noexcept;
};
} // namespace TunerMeter
