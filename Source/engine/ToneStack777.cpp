/*
 * Turns three knob values into band gains and runs samples through the bass, mid and treble
 * filters in series. Call prepare first and update before processing, since prepare, reset and
 * invalidate all leave the designs marked stale.
 */
#include "ToneStack777.h"

namespace AmpCore
{

void ToneStack777::prepare (double sampleRate)
{
    for (auto& f : filters)
        AmpFilterDesign::prepareFilter (f);

    invalidate (sampleRate);
}

void ToneStack777::reset() noexcept
{
    for (auto& f : filters)
        f.reset();

    // Clearing the design caches too makes the next update redesign all three bands, even if no
    // knob has moved.
    invalidate (rate);
}

void ToneStack777::invalidate (double sampleRate) noexcept
{
    rate = sampleRate;

    for (auto& design : designs)
        design.clear();
}

void ToneStack777::update (float bass, float mid, float treble) noexcept
{
    using namespace AmpFilterDesign;

    // A bass knob at 5 gives 2.8 * 5 - 16 = -2 dB.
    if (const auto g = bassGainDb (bass); designs[bassBand].needsDesign (g))
        assign (filters[bassBand], lowShelf (rate, 150.0f, 0.7f, g));

    if (const auto g = midGainDb (mid); designs[midBand].needsDesign (g))
        assign (filters[midBand], peak (rate, 600.0f, 0.6f, g));

    if (const auto g = trebleGainDb (treble); designs[trebleBand].needsDesign (g))
        assign (filters[trebleBand], highShelf (rate, 2500.0f, 0.7f, g));
}

void ToneStack777::process (float* samples, int numSamples) noexcept
{
    processChain (chainOf (filters), samples, numSamples);
}

float ToneStack777::processSample (float x) noexcept
{
    for (auto& f : filters)
        x = f.processSample (x);

    return x;
}

void ToneStack777::snapToZero() noexcept
{
    for (auto& f : filters)
        f.snapToZero();
}

} // namespace AmpCore
