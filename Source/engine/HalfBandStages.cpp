#include "HalfBandStages.h"

namespace AmpCore
{

namespace
{
    struct StageDesign
    {
        float transitionWidth, stopbandDb;
    };

    // Normalised to each stage's faster rate. The first keeps 0..0.22 (19.4 kHz from 44.1 kHz,
    // 21.1 kHz from 48 kHz) and stops from 0.28, so nothing folds below that; the second stops
    // only what would fold below the first's stop band, the third likewise for the second.
    constexpr StageDesign stageDesigns[] { { 0.06f, -80.0f }, { 0.2f, -75.0f }, { 0.34f, -70.0f } };

    template <typename Coefficients>
    float allpassCoefficient (const Coefficients& section)
    {
        return section->coefficients[0];
    }

    /** One chain of first-order allpasses at the stage's slower rate, memory in place. */
    inline float allpassChain (float x, const float* a, float* memory, int count) noexcept
    {
        for (int n = 0; n < count; ++n)
        {
            const auto y = a[n] * x + memory[n];
            memory[n] = x - a[n] * y;
            x = y;
        }

        return x;
    }

    /** Delay at DC, in the stage's slower samples, of a chain of (a + z^-1) / (1 + a z^-1). */
    double chainDelay (const float* a, int count) noexcept
    {
        double delay = 0.0;

        for (int n = 0; n < count; ++n)
            delay += (1.0 - (double) a[n]) / (1.0 + (double) a[n]);

        return delay;
    }
}

HalfBandStages::Stage HalfBandStages::design (int index)
{
    const auto& wanted = stageDesigns[juce::jmin (index, (int) std::size (stageDesigns) - 1)];
    auto structure = juce::dsp::FilterDesign<float>::designIIRLowpassHalfBandPolyphaseAllpassMethod (wanted.transitionWidth,
                                                                                                    wanted.stopbandDb);
    Stage stage;

    for (int i = 0; i < structure.directPath.size(); ++i)
        stage.coefficients.push_back (allpassCoefficient (structure.directPath.getObjectPointer (i)));

    stage.directCount = (int) stage.coefficients.size();

    // The delayed chain starts with its plain one-sample delay, which the stage's structure makes.
    for (int i = 1; i < structure.delayedPath.size(); ++i)
        stage.coefficients.push_back (allpassCoefficient (structure.delayedPath.getObjectPointer (i)));

    stage.upMemory.assign (stage.coefficients.size(), 0.0f);
    stage.downMemory.assign (stage.coefficients.size(), 0.0f);
    return stage;
}

void HalfBandStages::prepare (int newFactor, int maxHostBlock)
{
    factor = juce::jlimit (1, 8, juce::nextPowerOfTwo (newFactor));
    stages.clear();

    for (int index = 0, rate = 2; rate <= factor; ++index, rate *= 2)
    {
        stages.push_back (design (index));
        stages.back().output.assign ((size_t) (maxHostBlock * rate), 0.0f);
    }

    reset();
}

void HalfBandStages::reset() noexcept
{
    for (auto& stage : stages)
    {
        std::fill (stage.upMemory.begin(), stage.upMemory.end(), 0.0f);
        std::fill (stage.downMemory.begin(), stage.downMemory.end(), 0.0f);
        stage.downDelayed = 0.0f;
    }
}

void HalfBandStages::Stage::up (const float* in, float* out, int numIn) noexcept
{
    const auto* a = coefficients.data();
    const auto delayedCount = (int) coefficients.size() - directCount;
    auto* direct = upMemory.data();
    auto* delayed = direct + directCount;

    for (int i = 0; i < numIn; ++i)
    {
        out[2 * i] = allpassChain (in[i], a, direct, directCount);
        out[2 * i + 1] = allpassChain (in[i], a + directCount, delayed, delayedCount);
    }
}

void HalfBandStages::Stage::down (const float* in, float* out, int numOut) noexcept
{
    const auto* a = coefficients.data();
    const auto delayedCount = (int) coefficients.size() - directCount;
    auto* direct = downMemory.data();
    auto* delayed = direct + directCount;
    auto previous = downDelayed;

    for (int i = 0; i < numOut; ++i)
    {
        const auto even = allpassChain (in[2 * i], a, direct, directCount);
        out[i] = 0.5f * (even + previous);
        previous = allpassChain (in[2 * i + 1], a + directCount, delayed, delayedCount);
    }

    downDelayed = previous;
}

float* HalfBandStages::up (const float* host, int numHostSamples) noexcept
{
    auto* in = host;
    auto n = numHostSamples;

    for (auto& stage : stages)
    {
        stage.up (in, stage.output.data(), n);
        in = stage.output.data();
        n *= 2;
    }

    return const_cast<float*> (in);
}

void HalfBandStages::down (const float* inner, float* host, int numHostSamples) noexcept
{
    if (stages.empty())
    {
        std::copy (inner, inner + numHostSamples, host);
        return;
    }

    // Each stage lands in the next slower one's output buffer, which its way up has finished with.
    auto* in = inner;
    auto n = numHostSamples * factor;

    for (auto index = (int) stages.size(); --index >= 0;)
    {
        n /= 2;
        auto* out = index == 0 ? host : stages[(size_t) index - 1].output.data();
        stages[(size_t) index].down (in, out, n);
        in = out;
    }
}

double HalfBandStages::roundTripDelay (int factor)
{
    double delay = 0.0;

    for (int index = 0, rate = 2; rate <= factor; ++index, rate *= 2)
    {
        const auto stage = design (index);
        const auto* a = stage.coefficients.data();
        const auto delayedCount = (int) stage.coefficients.size() - stage.directCount;

        // Both chains meet in phase at DC: the stage delays by their mean, once up and once down,
        // in samples of its faster rate.
        const auto directDelay = 2.0 * chainDelay (a, stage.directCount);
        const auto delayedDelay = 1.0 + 2.0 * chainDelay (a + stage.directCount, delayedCount);
        delay += (directDelay + delayedDelay) / (double) rate;
    }

    return delay;
}

} // namespace AmpCore
