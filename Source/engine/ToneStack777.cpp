#include "ToneStack777.h"

namespace AmpCore
{

namespace
{
    constexpr float neverDesigned = 1.0e9f;
    constexpr float tolerance = 1.0e-4f;

    bool moved (float designed, float wanted) noexcept { return std::abs (designed - wanted) > tolerance; }
}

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

    designedGainDb.fill (neverDesigned);
}

void ToneStack777::invalidate (double sampleRate) noexcept
{
    rate = sampleRate;
    designedGainDb.fill (neverDesigned);
}

void ToneStack777::update (float bass, float mid, float treble) noexcept
{
    using namespace AmpFilterDesign;

    if (const auto g = bassGainDb (bass); moved (designedGainDb[bassBand], g))
    {
        assign (filters[bassBand], lowShelf (rate, 150.0f, 0.7f, g));
        designedGainDb[bassBand] = g;
    }

    if (const auto g = midGainDb (mid); moved (designedGainDb[midBand], g))
    {
        assign (filters[midBand], peak (rate, 600.0f, 0.6f, g));
        designedGainDb[midBand] = g;
    }

    if (const auto g = trebleGainDb (treble); moved (designedGainDb[trebleBand], g))
    {
        assign (filters[trebleBand], highShelf (rate, 2500.0f, 0.7f, g));
        designedGainDb[trebleBand] = g;
    }
}

void ToneStack777::process (float* samples, int numSamples) noexcept
{
    for (auto& f : filters)
        AmpFilterDesign::run (f, samples, numSamples);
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
