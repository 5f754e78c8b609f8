#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace AmpCore
{

/** The reverb core's parameter block: 78 values, always copied whole. The constructor fills
    the defaults; each value is clamped to its working range only where it is used. */
struct ReverbCoreParams
{
    static constexpr int size = 78;

    ReverbCoreParams() noexcept;

    float& operator[] (int index) noexcept              { return values[(std::size_t) index]; }
    float operator[] (int index) const noexcept         { return values[(std::size_t) index]; }

    std::array<float, size> values;
};

/** Decorrelation drawn from the variation value: factors for the four tank A taps, the five
    early taps and the four extra taps (in that order), and four signs of +-1. */
struct ReverbVariation
{
    int index = 0;
    std::array<float, 13> factors {};
    std::array<float, 4> signs {};
};

/** What the decay amount makes of the loop: reverb time, bloom shape and the two loop gains. */
struct ReverbDecayMapping
{
    float reverbTimeSeconds = 0.0f;
    float bloomShape = 0.0f;        // b: 0..1, 0.5 at the knee
    float gainCeiling = 0.0f;
    float lowGainCeiling = 0.0f;
    float gainHigh = 0.0f;
    float gainLow = 0.0f;
    float bloom = 0.0f;             // b^1.1
};

/** Every coefficient and smoother target the core derives from one parameter block. */
struct ReverbCoreDesign
{
    /** The smoothed values, in the order the per-sample loop reads them; lengths in samples. */
    enum Target
    {
        dry, wet, gainHigh, gainLow, damping, predelay, width, earlyLate, inputDiffusion,
        tankDiffusion, modRate, modDepth, crossover, bandwidth, brightness, spread, earlyLevel,
        sideLevel, crossFeed, sideLowPass, toneBlend, presence, inputGain, bloom, feedAB,
        levelB, gainB,
        loopTap, tapA1, tapA2, tapA3, tapA4, early1, early2, early3, early4, early5,
        extra1, extra2, extra3, extra4, delayB1, delayB2, delayB3,
        numTargets
    };

    static constexpr int firstLength = loopTap;

    struct Allpass
    {
        float delay = 1.0f;         // samples
        float coefficient = 0.0f;
    };

    std::array<float, numTargets> targets {};
    ReverbDecayMapping decay;

    float bandwidthBase = 0.0f;
    std::array<float, 5> earlyGains {};
    float earlyRightFactor = 0.0f, sideGainA = 0.0f, sideGainB = 0.0f, tapSignFactor = 0.0f;
    std::array<float, 2> outputScales {};
    float sideLowPassCoefficient = 0.0f, outputLowPassCoefficient = 0.0f, presenceCoefficient = 0.0f;
    float tankBDampingCoefficient = 0.0f;
    std::array<float, 2> tankBScales {};

    // Modulation depths in samples.
    float input4Depth = 0.0f, tankA1Depth = 0.0f, tankA3Depth = 0.0f, output3Depth = 0.0f, tankBDepth = 0.0f;

    std::array<Allpass, 4> inputAllpasses;
    std::array<Allpass, 3> tankAAllpasses;
    std::array<Allpass, 2> tankBAllpasses;
    std::array<Allpass, 3> outputAllpasses;
};

/** The published lowbias32 integer hash. */
std::uint32_t lowbias32 (std::uint32_t x) noexcept;

/** Hash index 0..1023 selected by a variation value 0..1. */
int reverbVariationIndex (float variation) noexcept;

/** The decorrelation factors and signs of one hash index. */
ReverbVariation makeReverbVariation (int index) noexcept;

/** The time of one trip round tank A: loop tap plus its three allpasses, in seconds. */
float tankALoopSeconds (const ReverbCoreParams& params) noexcept;

ReverbDecayMapping mapReverbDecay (const ReverbCoreParams& params) noexcept;

/** Pure: the full coefficient set of a parameter block at a rate. */
ReverbCoreDesign designReverbCore (const ReverbCoreParams& params, const ReverbVariation& variation,
                                   double sampleRate) noexcept;

} // namespace AmpCore
