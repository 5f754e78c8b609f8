/*
 * Draws the meter purely from the state passed in and supplies the curves and timings that move
 * it. A cents value becomes a segment position, and paint lays an idle layer, a faint signal
 * layer, the glowing needle and an in-tune highlight over one another in that order. Fade keeps
 * its own progress and must be updated with the same clock that started it.
 */
#include "views/TunerMeter.h"

#include <cmath>

namespace TunerMeter
{
float ease (double t) noexcept
{
    // Times outside 0..1 hold the end values; in between, 0.25 gives about 0.156 and 0.5 gives
    // 0.5.
    const auto x = (float) juce::jlimit (0.0, 1.0, t);
    return x * x * (3.0f - 2.0f * x);
}

float compressCents (float cents) noexcept
{
    const auto magnitude = std::abs (cents);
    if (magnitude <= 45.0f)
        return cents;

    const auto excess = magnitude - 45.0f;
    // The curve joins the straight part at 45 without a jump and approaches 50: 55 cents gives 45
    // + 50 / 15, about 48.3. copysign puts the sign back.
    return std::copysign (45.0f + 5.0f * excess / (excess + 5.0f), cents);
}

float needlePosition (float cents) noexcept
{
    // One segment covers 2 cents: 0 lies at 25 and +10 at 30. A non-finite value goes to the
    // centre.
    return juce::jlimit (0.0f, 50.0f, ((std::isfinite (cents) ? cents : 0.0f) + 50.0f) / 2.0f);
}

namespace
{
float step (juce::Rectangle<float> area) noexcept
{
    // 51 centres have 50 gaps between margins of 20 px: a 552 px wide area gives 10.24 px. The
    // lower bound keeps the step positive in a tiny area.
    return juce::jmax (area.getWidth() - 40.0f, 1.0f) / 50.0f;
}

void drawSegment (juce::Graphics& g, juce::Rectangle<float> area, int segment, float width, juce::Colour colour)
{
    const auto top = area.getY() + 6.0f, bottom = area.getBottom() - 6.0f;
    const auto height = bottom - top;
    const auto centre = segmentCentreX (area, segment);
    g.setColour (colour);
    g.fillRoundedRectangle (centre - width * 0.5f, top, width, height, juce::jmin (width * 0.5f, height * 0.5f));
}
} // namespace

float segmentCentreX (juce::Rectangle<float> area, int segment) noexcept
{
    // Snapping to the middle of a pixel draws all segments equally sharp; the gaps then vary by a
    // pixel.
    return std::floor (area.getX() + 20.0f + (float) segment * step (area)) + 0.5f;
}

Timing Timing::forMode (bool fast) noexcept
{
    // Values follow the field order. The smoothing factors apply per update, so they depend on the
    // caller's tick rate.
    return fast ? Timing { 0.10, 0.10f, 0.18f, 0.32, 0.38 } : Timing { 0.13, 0.07f, 0.12f, 0.25, 0.30 };
}

void paint (juce::Graphics& g, juce::Rectangle<float> area, const State& state)
{
    const auto mix = juce::jlimit (0.0f, 1.0f, state.activeMix);
    const auto idleAmount = 1.0f - mix;
    // While active, the signal layers start at 18 % or more, so the needle appears at once instead
    // of waiting for the fade.
    const auto shown = (state.idle || mix > 0.18f) ? mix : 0.18f;

    if (idleAmount > 0.0005f)
    {
        for (int i = 0; i < numSegments; ++i)
            drawSegment (g, area, i, 6.0f, idleGrey.withAlpha (0.3f * idleAmount));
        drawSegment (g, area, centreSegment, 7.2f, red.withAlpha (idleAmount));
    }

    if (shown <= 0.0005f)
        return;

    for (int i = 0; i < numSegments; ++i)
        drawSegment (g, area, i, 6.0f, blue.withAlpha (0.05f * shown));
    drawSegment (g, area, centreSegment, 6.0f, green.withAlpha (0.05f * shown));

    // needleAlpha counts only when idle, on top of the fading mix.
    const auto visibility = shown * (state.idle ? state.needleAlpha : 1.0f);
    const auto cents = std::isfinite (state.smoothedCents) ? state.smoothedCents : 0.0f;
    const auto position = needlePosition (cents);
    const auto nearest = juce::jlimit (0, 50, juce::roundToInt (position));
    // Full green at 0 cents, half at 2, none from 4 on.
    const auto greenness = ease (1.0 - std::abs (cents) / 4.0f);

    for (int i = 0; i < numSegments; ++i)
    {
        // A bell curve around the needle: with the position on a segment, its neighbours glow at
        // about 0.31 and those two away fall below the 0.01 cut-off.
        const auto d = ((float) i - position) / 0.65f;
        const auto glow = std::exp (-0.5f * d * d);
        if (glow < 0.01f)
            continue;

        const auto colour = blue.interpolatedWith (green, juce::jlimit (0.0f, 1.0f, 1.25f * glow * greenness));
        const auto alpha = glow * visibility * (std::abs (i - nearest) == 1 ? 0.5f : 1.0f);
        drawSegment (g, area, i, 6.0f * (1.0f + 0.3f * glow), colour.withAlpha (alpha));
    }

    // Drawn last, so the green centre covers the needle's own glow there.
    if (std::abs (cents) <= 3.0f)
    {
        drawSegment (g, area, centreSegment - 1, 7.2f, green.withAlpha (0.25f * visibility));
        drawSegment (g, area, centreSegment, 7.2f, green.withAlpha (visibility));
        drawSegment (g, area, centreSegment + 1, 7.2f, green.withAlpha (0.25f * visibility));
    }
}

void Fade::startTowards (float target, double now, double seconds) noexcept
{
    // Starting from the current value lets a fade change direction halfway without a jump.
    from = value;
    to = target;
    start = now;
    duration = seconds;
    active = true;
}

float Fade::update (double now) noexcept
{
    if (active)
    {
        const auto t = (now - start) / duration;
        if (t >= 1.0)
        {
            value = to;
            active = false;
        }
        else
        {
            value = from + (to - from) * ease (t);
        }
    }
    return value;
}
} // namespace TunerMeter
