/*
 * Shapes the signal with two low shelves, a movable mid peak and a three-filter voicing chain,
 * redesigning a filter only when its gain, frequency or mode has moved. update() turns the
 * controls into coefficients, which the process methods then run. The shelves are designed at
 * rate, the voicing chain at voicingRate and the mid at midRate(), so each group must be fed
 * samples at its own rate. prepare() and reset() drop the stored design keys, so update() has to
 * run before processing resumes.
 */
#include "ToneStack7170.h"

namespace AmpCore
{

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

    invalidate (rate, voicingRate);
}

void ToneStack7170::invalidate (double sampleRate, double voicingSampleRate) noexcept
{
    rate = sampleRate;
    voicingRate = voicingSampleRate;

    for (auto& design : designs)
        design.clear();

    midHzDesign.clear();
    // Lies outside the 0..1 that update() clamps the mode to, so the next update() designs the
    // second treble filter whatever its gain.
    designedTrebleMode = -1;
}

void ToneStack7170::placeMid (int midPosition) noexcept
{
    const auto afterValves = midPosition == postPowerAmp;

    if (afterValves == midAfterValves)
        return;

    midAfterValves = afterValves;

    // At equal rates the coefficients fit either position. Otherwise both mid keys are dropped,
    // and the new position's design arrives with the next update().
    if (voicingRate != rate)
    {
        midHzDesign.clear();
        designs[positionedMid].clear();
    }
}

void ToneStack7170::update (float bass, float mid, float treble, int trebleMode) noexcept
{
    using namespace AmpFilterDesign;

    const auto redesign = [this] (Band band, float gainDb, auto&& design)
    {
        if (designs[(size_t) band].needsDesign (gainDb))
            assign (filters[(size_t) band], design (gainDb));
    };

    redesign (lowShelf200, shelf200GainDb (bass),   [this] (float g) { return lowShelf (rate, 200.0f, 0.7f, g); });
    redesign (lowShelf120, shelf120GainDb (bass),   [this] (float g) { return lowShelf (rate, 120.0f, 0.5f, g); });
    redesign (bassPeak70,  bassPeakGainDb (bass),   [this] (float g) { return peak (voicingRate, 70.0f, 0.9f, g); });
    redesign (treblePeak6200, treblePeakGainDb (treble), [this] (float g) { return peak (voicingRate, 6200.0f, 0.2f, g); });

    // Two keys share one filter: a move of either redesigns it with both.
    const auto midHz = midFrequencyHz (mid);
    const auto midDb = midGainDb (mid);
    auto& midDbDesign = designs[positionedMid];

    if (midHzDesign.moved (midHz) || midDbDesign.moved (midDb))
    {
        // Both keys are stored after the design, so later calls compare against the values this
        // filter was really built from.
        assign (filters[positionedMid], peak (midRate(), midHz, 0.6f, midDb));
        midHzDesign.value = midHz;
        midDbDesign.value = midDb;
    }

    const auto mode = juce::jlimit (0, 1, trebleMode);
    const auto trebleDb = secondTrebleGainDb (treble);
    auto& trebleDesign = designs[secondTreble];

    if (mode != designedTrebleMode || trebleDesign.moved (trebleDb))
    {
        // The mode picks the filter type as well as its frequency, so a mode change needs a
        // redesign even at an unchanged gain.
        assign (filters[secondTreble], mode == shelf ? highShelf (voicingRate, 2300.0f, 0.707f, trebleDb)
                                                     : peak (voicingRate, 3200.0f, 0.4f, trebleDb));
        designedTrebleMode = mode;
        trebleDesign.value = trebleDb;
    }
}

float ToneStack7170::processShelvesSample (float x) noexcept
{
    // Runs the 200 Hz shelf first, as processShelves() does. Both forms advance the same filter
    // state, so a given sample must pass through only one of them.
    return filters[lowShelf120].processSample (filters[lowShelf200].processSample (x));
}

void ToneStack7170::processShelves (float* samples, int numSamples) noexcept
{
    processChain (std::array { &filters[lowShelf200], &filters[lowShelf120] }, samples, numSamples);
}

float ToneStack7170::processMidSample (float x) noexcept
{
    return filters[positionedMid].processSample (x);
}

void ToneStack7170::processMid (float* samples, int numSamples) noexcept
{
    processFilter (filters[positionedMid], samples, numSamples);
}

void ToneStack7170::processVoicing (float* samples, int numSamples) noexcept
{
    // These three were designed at voicingRate: run at half that rate, the 3200 Hz peak would land
    // at 1600 Hz.
    processChain (std::array { &filters[treblePeak6200], &filters[bassPeak70], &filters[secondTreble] }, samples, numSamples);
}

void ToneStack7170::snapToZero() noexcept
{
    for (auto& f : filters)
        f.snapToZero();
}

} // namespace AmpCore
