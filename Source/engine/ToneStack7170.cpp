#include "ToneStack7170.h"

namespace AmpCore
{

namespace
{
    constexpr float neverDesigned = 1.0e9f;
    constexpr float tolerance = 1.0e-4f;

    bool moved (float designed, float wanted) noexcept { return std::abs (designed - wanted) > tolerance; }
}

void ToneStack7170::prepare (double sampleRate)
{
    for (auto& f : filters)
        AmpFilterDesign::prepareFilter (f);

    invalidate (sampleRate);
}

void ToneStack7170::reset() noexcept
{
    for (auto& f : filters)
        f.reset();

    invalidate (rate);
}

void ToneStack7170::invalidate (double sampleRate) noexcept
{
    rate = sampleRate;
    designedGainDb.fill (neverDesigned);
    designedMidHz = neverDesigned;
    designedTrebleMode = -1;
}

void ToneStack7170::update (float bass, float mid, float treble, int trebleMode) noexcept
{
    using namespace AmpFilterDesign;

    const auto redesign = [this] (Band band, float gainDb, auto&& design)
    {
        if (moved (designedGainDb[(size_t) band], gainDb))
        {
            assign (filters[(size_t) band], design (gainDb));
            designedGainDb[(size_t) band] = gainDb;
        }
    };

    redesign (lowShelf200, shelf200GainDb (bass),   [this] (float g) { return lowShelf (rate, 200.0f, 0.7f, g); });
    redesign (lowShelf120, shelf120GainDb (bass),   [this] (float g) { return lowShelf (rate, 120.0f, 0.5f, g); });
    redesign (bassPeak70,  bassPeakGainDb (bass),   [this] (float g) { return peak (rate, 70.0f, 0.9f, g); });
    redesign (treblePeak6200, treblePeakGainDb (treble), [this] (float g) { return peak (rate, 6200.0f, 0.2f, g); });

    const auto midHz = midFrequencyHz (mid);
    const auto midDb = midGainDb (mid);

    if (moved (designedMidHz, midHz) || moved (designedGainDb[positionedMid], midDb))
    {
        assign (filters[positionedMid], peak (rate, midHz, 0.6f, midDb));
        designedMidHz = midHz;
        designedGainDb[positionedMid] = midDb;
    }

    const auto mode = juce::jlimit (0, 1, trebleMode);
    const auto trebleDb = secondTrebleGainDb (treble);

    if (mode != designedTrebleMode || moved (designedGainDb[secondTreble], trebleDb))
    {
        assign (filters[secondTreble], mode == shelf ? highShelf (rate, 2300.0f, 0.707f, trebleDb)
                                                     : peak (rate, 3200.0f, 0.4f, trebleDb));
        designedTrebleMode = mode;
        designedGainDb[secondTreble] = trebleDb;
    }
}

float ToneStack7170::processShelvesSample (float x) noexcept
{
    return filters[lowShelf120].processSample (filters[lowShelf200].processSample (x));
}

void ToneStack7170::processShelves (float* samples, int numSamples) noexcept
{
    AmpFilterDesign::run (filters[lowShelf200], samples, numSamples);
    AmpFilterDesign::run (filters[lowShelf120], samples, numSamples);
}

float ToneStack7170::processMidSample (float x) noexcept
{
    return filters[positionedMid].processSample (x);
}

void ToneStack7170::processMid (float* samples, int numSamples) noexcept
{
    AmpFilterDesign::run (filters[positionedMid], samples, numSamples);
}

void ToneStack7170::processVoicing (float* samples, int numSamples) noexcept
{
    AmpFilterDesign::run (filters[treblePeak6200], samples, numSamples);
    AmpFilterDesign::run (filters[bassPeak70], samples, numSamples);
    AmpFilterDesign::run (filters[secondTreble], samples, numSamples);
}

void ToneStack7170::snapToZero() noexcept
{
    for (auto& f : filters)
        f.snapToZero();
}

} // namespace AmpCore
