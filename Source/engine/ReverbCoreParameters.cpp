/*
 * Turns a block of raw parameter values into what the reverb core runs on: smoother targets,
 * filter coefficients, delays and allpass gains. designReverbCore starts with mapReverbDecay,
 * which makes a reverb time, a bloom shape and two loop gains out of the decay amount, and then
 * reuses those results for tank B and for the limits on the allpass gains. The decorrelation
 * factors arrive separately, hashed from a variation index by makeReverbVariation. Nothing here
 * keeps state between calls, so equal inputs give equal designs.
 */
#include "ReverbCoreParameters.h"
#include "ProportionMapping.h"

#include <algorithm>
#include <cmath>

namespace AmpCore
{

namespace
{
// The code below reads these by bare index, so inserting or removing a value shifts the meaning of
// those after it.
constexpr std::array<float, ReverbCoreParams::size> defaultValues {
    0.68f, 0.3f, 1.0f, 0.0f, 22.0f, 1.8f, 0.5f, 0.72f, 1.0f, 0.23f,                 //  0..9
    0.6f, 1.6f, 0.34f, 0.62f, 0.54f, 0.5f, 1.0f, 0.1f, 3.0f, 10.0f,                 // 10..19
    0.0f, 0.85f, 0.8f, 3.15f, 0.74f, 5.55f, 0.71f, 8.25f, 0.62f, 57.0f,              // 20..29
    57.0f, 127.0f, 88.0f, 151.0f, 36.5f, -0.67f, 30.0f, 0.56f, 73.0f, -0.3f,         // 30..39
    1.5f, 1.0556f, 0.6667f, 2.25f, 0.44f, 1.2f, 0.31f, 4.1f, 0.27f, 1.75f,           // 40..49
    3.95f, 6.4f, 8.9f, 12.4f, 0.24f, 0.56f, 0.38f, 0.27f, 0.21f, 0.14f,              // 50..59
    -0.3f, 29.0f, 47.5f, 0.12f, 0.07f, -0.25f, 1.0f, 0.08f, 0.15f, 0.1f,             // 60..69
    1.0f, 1.3f, 0.9f, 0.34f, 10.0f, 0.18f, 230.0f, 1.0f                              // 70..77
};

// One hash draw: the seed is added to the variation index, and spread is the half-width of the
// factor around 1, so 0.05 gives about 0.95 to 1.05.
struct VariationSeed
{
    std::uint32_t seed;
    float spread;
};

// Tank A taps 1-4, early taps 1-5, extra taps 1-4.
constexpr std::array<VariationSeed, 13> factorSeeds { {
    { 4609, 0.05f }, { 4610, 0.05f }, { 4611, 0.06f }, { 4612, 0.06f },
    { 4613, 0.09f }, { 4614, 0.09f }, { 4615, 0.09f }, { 4616, 0.09f }, { 4617, 0.09f },
    { 4618, 0.08f }, { 4619, 0.08f }, { 4620, 0.045f }, { 4621, 0.045f } } };

constexpr std::uint32_t firstSignSeed = 4625;
constexpr float twoPi = 6.283185307f;

float clamp01 (float x) noexcept                        { return std::clamp (x, 0.0f, 1.0f); }

float hashFactor (int index, std::uint32_t seed, float spread) noexcept
{
    const auto u = (float) (lowbias32 ((std::uint32_t) index + seed) & 0xffffffu) * (1.0f / 16777216.0f);
    return 1.0f + (2.0f * u - 1.0f) * spread;
}

/** One-pole smoothing coefficient for a corner; the corner stays below 0.45 x rate. */
float onePoleCoefficient (float hz, float rate) noexcept
{
    // At 44.1 kHz the top is 19845 Hz, at 48 kHz it is 20000 Hz. The outer max keeps it from
    // falling below 20, since std::clamp needs its lower bound not to exceed its upper one.
    const auto top = std::max (20.0f, std::min (20000.0f, 0.45f * rate));
    const auto corner = std::clamp (hz, 20.0f, top);
    return std::clamp (1.0f - std::exp (-twoPi * corner / std::max (rate, 1.0f)), 0.001f, 0.999f);
}
} // namespace

ReverbCoreParams::ReverbCoreParams() noexcept : values (defaultValues) {}

// Relies on unsigned wrap-around. Each xor-shift and each multiplication by an odd constant can be
// undone, so different inputs give different outputs.
std::uint32_t lowbias32 (std::uint32_t x) noexcept
{
    x ^= x >> 16;
    x *= 2146121005u;
    x ^= x >> 15;
    x *= 2221713035u;
    x ^= x >> 16;
    return x;
}

int reverbVariationIndex (float variation) noexcept
{
    // The finite test comes first because std::clamp lets a NaN through and std::lround has no
    // defined result for one.
    const auto v = std::isfinite (variation) ? std::clamp (variation, 0.0f, 1.0f) : 0.0f;
    // Rounds to the nearest index, halves away from zero: 0.5 gives 511.5 and so index 512.
    return std::clamp ((int) std::lround (v * 1023.0f), 0, 1023);
}

ReverbVariation makeReverbVariation (int index) noexcept
{
    ReverbVariation variation;
    variation.index = index;

    for (size_t i = 0; i < factorSeeds.size(); ++i)
        variation.factors[i] = hashFactor (index, factorSeeds[i].seed, factorSeeds[i].spread);

    // With a spread of 1 the factor is simply 2u, so the comparison with 1 splits the draws into
    // two equal halves.
    for (size_t i = 0; i < variation.signs.size(); ++i)
        variation.signs[i] = hashFactor (index, firstSignSeed + (std::uint32_t) i, 1.0f) >= 1.0f ? 1.0f : -1.0f;

    return variation;
}

// The defaults add up to 57 + 36.5 + 30 + 73 = 196.5 ms. The clamps repeat those that
// designReverbCore puts on the same four values; if one side changes alone, the loop gains no
// longer fit the real loop length.
float tankALoopSeconds (const ReverbCoreParams& p) noexcept
{
    return 0.001f * (std::clamp (p[29], 20.0f, 500.0f) + std::clamp (p[34], 0.5f, 180.0f)
                     + std::clamp (p[36], 0.5f, 220.0f) + std::clamp (p[38], 0.5f, 260.0f));
}

ReverbDecayMapping mapReverbDecay (const ReverbCoreParams& p) noexcept
{
    const auto d = clamp01 (p[0]);
    const auto damping = clamp01 (p[1]);

    // The decay amount is read as a feedback gain of 0.7..0.98 and placed on the reverb-time
    // scale of those gains, so the bloom shape bends where 0.84 would sit.
    const auto q = std::clamp (d * 0.28f + 0.7f, 0.0001f, 0.9999f);
    // The number of loop trips a gain needs to fall by 60 dB: about 19.4 for 0.7, 39.6 for 0.84
    // and 342 for 0.98. That puts the knee near 0.063. A decay amount of 0.5 gives q = 0.84 and
    // lands on it, for a bloom shape of 0.5.
    const auto timeA = -3.0f / std::log10 (0.7f);
    const auto timeB = -3.0f / std::log10 (0.84f);
    const auto timeC = -3.0f / std::log10 (0.98f);
    const auto v = clamp01 ((-3.0f / std::log10 (q) - timeA) / (timeC - timeA));
    const auto knee = std::clamp ((timeB - timeA) / (timeC - timeA), 0.0001f, 0.9999f);

    ReverbDecayMapping m;
    // Both branches give 0.5 at the knee, so the curve has no step there; the ends are 0 and 1.
    m.bloomShape = v <= knee ? 0.5f * std::pow (v / knee, 0.82f)
                             : 0.5f + 0.5f * std::pow ((v - knee) / (1.0f - knee), 1.2f);
    const auto b = m.bloomShape;

    m.reverbTimeSeconds = mapProportionLogCentred (d, p[17], p[18], p[19]);
    const auto T = m.reverbTimeSeconds;

    // One trip round tank A runs through the loop tap and all three allpasses: the gain is
    // spent over that whole time, not over the tap alone.
    const auto w = -3.0f * tankALoopSeconds (p);

    // The taps, tank B and the allpasses carry the tail on past the loop's own decay: measured
    // broadband, the loop has to aim a fifth short of the reverb time.
    constexpr float loopTimeShare = 0.8f;
    const auto timeHigh = loopTimeShare * T;
    // The gain per trip that loses 60 dB over timeHigh. A 0.1965 s loop with timeHigh = 2.4 s
    // gives 10^(-0.5895 / 2.4), about 0.57. The 0.05 floor keeps the divisor away from zero.
    const auto gHigh = std::pow (10.0f, w / std::max (timeHigh, 0.05f));

    // At a decay of 0 the power is 0 and the multiplier 1, so lows and highs die away together;
    // the low-frequency setting gains influence as the decay grows.
    const auto lowMultiplier = std::clamp (std::pow (d, 0.65f) * (std::clamp (p[11], 0.25f, 4.0f) - 1.0f) + 1.0f, 0.25f, 4.0f);
    const auto timeLow = lowMultiplier * loopTimeShare * T;
    const auto gLow = std::pow (10.0f, w / std::max (timeLow, 0.05f));

    const auto lowest = std::clamp (p[20], 0.0f, 0.95f);
    // The floor is at most 0.95, so lowest + 0.01 stays under 0.968 and the clamp bounds are in
    // order. Damping can take off another 0.01, hence the outer max. The defaults give 0.85 -
    // 0.003 = 0.847.
    m.gainCeiling = std::max (std::clamp (p[21], lowest + 0.01f, 0.968f) - 0.01f * damping, lowest + 0.01f);
    m.lowGainCeiling = std::clamp (m.gainCeiling + 0.006f * b, m.gainCeiling, 0.974f);

    m.gainHigh = std::clamp (gHigh, lowest, m.gainCeiling);
    m.gainLow = std::clamp (gLow, lowest, m.lowGainCeiling);
    m.bloom = std::pow (b, 1.1f);
    return m;
}

ReverbCoreDesign designReverbCore (const ReverbCoreParams& p, const ReverbVariation& variation,
                                   double sampleRate) noexcept
{
    using D = ReverbCoreDesign;

    const auto rate = (float) std::max (sampleRate, 1.0);
    const auto ms = 0.001f * rate;
    const auto& f = variation.factors;

    D design;
    design.decay = mapReverbDecay (p);
    const auto b = design.decay.bloomShape;
    const auto d = clamp01 (p[0]);
    const auto S = clamp01 (p[15]);
    const auto H = clamp01 (p[10]) * 0.65f;
    const auto M = clamp01 (p[7]);
    const auto I = clamp01 (p[77]);

    auto& t = design.targets;
    t[D::dry] = clamp01 (p[3]);
    t[D::wet] = clamp01 (p[2]);
    t[D::gainHigh] = design.decay.gainHigh;
    t[D::gainLow] = design.decay.gainLow;
    // Runs against the parameter: 0 gives a coefficient of 0.97 and 1 gives 0.25.
    t[D::damping] = 0.97f - clamp01 (p[1]) * 0.72f;
    t[D::predelay] = std::clamp (p[4], 0.0f, 250.0f) * ms;
    t[D::width] = std::clamp (p[5], 0.0f, 2.0f);
    t[D::earlyLate] = clamp01 (p[6]);
    t[D::inputDiffusion] = M;
    t[D::tankDiffusion] = clamp01 (p[8]);
    t[D::modRate] = clamp01 (p[9]);
    t[D::modDepth] = H;
    t[D::crossover] = clamp01 (p[12]);
    t[D::bandwidth] = clamp01 (p[13]);
    t[D::brightness] = clamp01 (p[14]);
    t[D::spread] = S;
    t[D::earlyLevel] = clamp01 (S * 0.1f - 0.02f + p[54]);
    t[D::sideLevel] = clamp01 (S * 0.16f - 0.04f + p[66]);
    t[D::crossFeed] = std::clamp (p[67], -1.0f, 1.0f);
    t[D::sideLowPass] = clamp01 (S * 0.08f + 0.02f + p[68]);
    t[D::toneBlend] = clamp01 (S * 0.08f + p[69]);
    t[D::presence] = clamp01 (p[70]);
    t[D::inputGain] = std::clamp (p[71], 0.5f, 2.0f);
    t[D::bloom] = design.decay.bloom;
    // With every factor at 1 the product is 0.72 x 1 x 1, which is just the upper limit.
    t[D::feedAB] = std::clamp ((b * 0.14f + 0.58f) * clamp01 (p[72]) * (d * 0.6f + 0.4f), 0.0f, 0.72f);
    t[D::levelB] = std::clamp (clamp01 (p[73]) * (d * 0.6f + 0.4f) * (b * 0.18f + 0.7f), 0.0f, 0.75f);

    // Lengths, in samples.
    t[D::loopTap] = std::clamp (p[29], 20.0f, 500.0f) * ms;

    // Factors 0 to 3 go to these taps, 4 to 8 to the early taps and 9 to 12 to the extra taps,
    // matching the order of factorSeeds. Each is applied before the clamp, so the limits hold for
    // the decorrelated time as well.
    for (int i = 0; i < 4; ++i)
        t[(size_t) (D::tapA1 + i)] = std::clamp (f[(size_t) i] * p[30 + i], 1.0f, 350.0f) * ms;

    for (int i = 0; i < 5; ++i)
        t[(size_t) (D::early1 + i)] = std::clamp (f[(size_t) (4 + i)] * p[49 + i], 0.1f, 40.0f) * ms;

    t[D::extra1] = std::clamp (p[61] * f[9], 0.5f, 220.0f) * ms;
    t[D::extra2] = std::clamp (p[62] * f[10], 0.5f, 220.0f) * ms;
    // The third and fourth extra taps have no values of their own: the defaults 29 and 47.5 ms
    // give 23.77 and about 34.2 ms before the factors.
    t[D::extra3] = std::clamp ((p[61] * 0.63f + 5.5f) * f[11], 0.5f, 220.0f) * ms;
    t[D::extra4] = std::clamp ((p[62] * 0.57f + 7.1f) * f[12], 0.5f, 220.0f) * ms;

    const auto lengthB = std::clamp (p[76], 60.0f, 480.0f) * ms;
    t[D::delayB1] = lengthB;
    t[D::delayB2] = lengthB * 0.62f;
    t[D::delayB3] = lengthB * 0.84f;
    // Tank B's own loop runs through its delay and both allpasses, and never rings past the
    // reverb time.
    const auto loopB = (lengthB + (I * 28.0f + 38.0f) * ms + (I * 35.0f + 57.0f) * ms) / rate;
    const auto timeB = std::min (std::clamp (p[74], 0.4f, 20.0f), std::max (design.decay.reverbTimeSeconds, 0.05f));
    // With the defaults loopB is 0.230 + 0.066 + 0.092 = 0.388 s. For a timeB of 4 s the formula
    // gives about 0.51, which the clamp brings down to 0.28.
    t[D::gainB] = std::clamp (std::pow (10.0f, std::max (loopB, 0.001f) * -3.0f / timeB), 0.03f, 0.28f);

    // Unsmoothed values.
    design.bandwidthBase = std::clamp (p[22], 0.22f, 0.995f);

    for (size_t i = 0; i < design.earlyGains.size(); ++i)
        design.earlyGains[i] = clamp01 (p[55 + (int) i]);

    design.earlyRightFactor = std::clamp (p[60], -1.0f, 1.0f);
    design.tapSignFactor = std::clamp (p[65], -1.0f, 1.0f);

    auto sideA = std::clamp (p[63], 0.0f, 0.9f);
    auto sideB = std::clamp (p[64], 0.0f, 0.9f);

    // Scales both by the same amount, which keeps their ratio: 0.9 and 0.9 become 0.475 each.
    if (sideA + sideB > 0.95f)
    {
        const auto scale = 0.95f / (sideA + sideB);
        sideA *= scale;
        sideB *= scale;
    }

    design.sideGainA = sideA;
    design.sideGainB = sideB;
    design.outputScales = { 0.95f + 0.13f * S, 0.92f + 0.18f * S };

    const auto z = (1.0f - clamp01 (p[14])) * 0.45f;
    // This and the next value repeat the sideLowPass and toneBlend targets above; the formulas
    // have to stay equal for filter corners and blends to move together.
    const auto e = clamp01 (S * 0.08f + 0.02f + p[68]);
    const auto o = clamp01 (S * 0.08f + p[69]);
    const auto bloomLift = std::pow (b, 1.2f);
    // The corner falls as e rises and as brightness drops. With e = 1, z = 0.45 and no bloom it
    // reaches 9800 - 8700 = 1100 Hz.
    design.sideLowPassCoefficient = onePoleCoefficient (9800.0f - (e * 0.55f + z) * 8700.0f + bloomLift * 1200.0f, rate);
    design.outputLowPassCoefficient = onePoleCoefficient (14500.0f - (o * 0.55f + z) * 12800.0f + bloomLift * 2200.0f, rate);
    design.presenceCoefficient = onePoleCoefficient (clamp01 (p[70]) * 3000.0f + 2500.0f, rate);

    design.tankBDampingCoefficient = std::clamp ((clamp01 (p[75]) * 0.2f + 0.08f) * (b * 0.18f + 1.0f), 0.03f, 0.45f);
    design.tankBScales = { I * 0.18f + 0.9f, I * 0.18f + 0.88f };

    // Depths are worked out in milliseconds and multiplied into samples. The constant terms leave
    // some movement even when H is 0.
    design.input4Depth = (H * 0.48f + 0.1f) * ms;
    design.tankA1Depth = (H * 1.1f + 0.2f) * p[41] * ms;
    design.tankA3Depth = (H * 1.15f + 0.2f) * p[42] * ms;
    design.output3Depth = (H * 0.2f + 0.05f) * ms;
    design.tankBDepth = (H * 0.08f + 0.02f) * ms;

    const auto allpass = [ms] (float delayMs, float coefficient) -> D::Allpass
    {
        // At least one sample of delay, and a gain magnitude below 1, without which an allpass
        // would not decay.
        return { std::max (1.0f, delayMs * ms), std::clamp (coefficient, -0.999f, 0.999f) };
    };

    // Delay and gain alternate in the block: 23/24, 25/26 and 27/28.
    for (int i = 0; i < 3; ++i)
        design.inputAllpasses[(size_t) i] = allpass (std::clamp (p[23 + 2 * i], 0.05f, 30.0f),
                                                     std::clamp (p[24 + 2 * i], -0.95f, 0.95f));

    design.inputAllpasses[3] = allpass (M * 3.9f + 1.3f, M * 0.42f + 0.2f);

    design.tankAAllpasses[0] = allpass (std::clamp (p[34], 0.5f, 180.0f), std::clamp (p[35], -0.95f, 0.95f));
    design.tankAAllpasses[1] = allpass (std::clamp (p[36], 0.5f, 220.0f), std::clamp (p[37], -0.95f, 0.95f));
    design.tankAAllpasses[2] = allpass (std::clamp (p[38], 0.5f, 260.0f), std::clamp (p[39], -0.95f, 0.95f));

    // The same two delay formulas are part of loopB above and must change with it.
    design.tankBAllpasses[0] = allpass (I * 28.0f + 38.0f, I * 0.3f + 0.48f);
    design.tankBAllpasses[1] = allpass (I * 35.0f + 57.0f, I * 0.31f + 0.42f);

    // An allpass rings on by itself for -3 x delay / log10 |g| seconds, and five of them in a row
    // ring longer still: a short decay keeps each tank allpass's own ring within 0.6 of the
    // reverb time (the gain limit includes the allpass's scale).
    const auto limitRing = [T = design.decay.reverbTimeSeconds, rate] (D::Allpass& a, float scale)
    {
        // Solves the ring time for the gain. A delay of 36.5 ms and a reverb time of 0.5 s give
        // 10^(-0.1095 / 0.3), about 0.43, so a coefficient of -0.67 becomes -0.43. The sign is
        // kept by copysign.
        const auto largest = std::pow (10.0f, -3.0f * a.delay / rate / std::max (0.6f * T, 0.001f)) / scale;
        a.coefficient = std::copysign (std::min (std::abs (a.coefficient), largest), a.coefficient);
    };

    const auto tankDiffusion = clamp01 (p[8]);
    // These calls edit the allpasses in place, so they have to follow the assignments above.
    limitRing (design.tankAAllpasses[0], 1.0f);
    limitRing (design.tankAAllpasses[1], 0.86f + 0.24f * tankDiffusion);
    limitRing (design.tankAAllpasses[2], 0.84f + 0.28f * tankDiffusion);
    limitRing (design.tankBAllpasses[0], design.tankBScales[0]);
    limitRing (design.tankBAllpasses[1], design.tankBScales[1]);

    design.outputAllpasses[0] = allpass (std::clamp (p[43], 0.1f, 24.0f), std::clamp (p[44], -0.95f, 0.95f));
    design.outputAllpasses[1] = allpass (std::clamp (p[45], 0.1f, 12.0f), std::clamp (p[46], -0.9f, 0.9f));
    design.outputAllpasses[2] = allpass (std::clamp (p[47], 0.1f, 20.0f), std::clamp (p[48], -0.9f, 0.9f));

    return design;
}

} // namespace AmpCore
