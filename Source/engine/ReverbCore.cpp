#include "ReverbCore.h"
#include "ShapingCurves.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace AmpCore
{

namespace
{
using Design = ReverbCoreDesign;

constexpr float twoPi = 6.283185307f;
constexpr float rootHalf = 0.7071068f;

// Tank A's taps, all read before the tank writes: outputs 1-4, the loop, then the extras 1-4.
constexpr std::array<int, 9> tankATaps { Design::tapA1, Design::tapA2, Design::tapA3, Design::tapA4, Design::loopTap,
                                         Design::extra1, Design::extra2, Design::extra3, Design::extra4 };

// The helpers below run dozens of times per sample. Written this way round, the compiler turns
// them into single min/max instructions: maxOf (x, lo) is lo < x ? x : lo and minOf (x, hi) is
// x < hi ? x : hi (a NaN x gives the bound), and zeroUnlessFinite needs no branch.
inline float maxOf (float x, float lo) noexcept  { return lo < x ? x : lo; }
inline float minOf (float x, float hi) noexcept  { return x < hi ? x : hi; }

inline float zeroUnlessFinite (float x, float value) noexcept
{
    return std::abs (x) <= std::numeric_limits<float>::max() ? value : 0.0f;
}

inline bool isFinite (float x) noexcept
{
    return std::abs (x) <= std::numeric_limits<float>::max();
}

inline float limit (float x, float bound) noexcept
{
    return minOf (maxOf (x, -bound), bound);
}

inline float sanitise (float x) noexcept
{
    return zeroUnlessFinite (x, limit (x, 8.0f));
}

/** Identity up to 1.5, then bends toward a slope that keeps every loop bounded. */
inline float softClip (float x) noexcept
{
    if (! isFinite (x))
        return 0.0f;

    x = limit (x, 6.0f);
    const auto magnitude = std::abs (x);

    if (magnitude <= 1.5f)
        return x;

    const auto excess = magnitude - 1.5f;
    return std::copysign (1.5f + excess / (1.0f + 0.35f * excess), x);
}

/** The state is always finite: every value stored in it has been sanitised. */
inline float onePole (float& state, float x, float coefficient) noexcept
{
    state = sanitise (state + coefficient * (sanitise (x) - state));
    return state;
}

float wrapPhase (float phase) noexcept
{
    return std::isfinite (phase) ? phase - std::floor (phase) : 0.0f;
}

float outputStage (float x) noexcept
{
    return std::isfinite (x) ? fastTanh (x) : 0.0f;
}

int ringSize (double rate, double seconds, int extra) noexcept
{
    return (int) std::ceil ((float) rate * (float) seconds) + extra;
}

int allpassRingSize (double rate, double seconds) noexcept
{
    return std::max (16, ringSize (rate, seconds, 24));
}
} // namespace

//==============================================================================
void ReverbCore::Ring::allocate (int newSize)
{
    size = std::max (newSize, 4);
    longestDelay = (float) (size - 3);
    data.assign ((size_t) size, 0.0f);
    writeIndex = 0;
}

void ReverbCore::Ring::clear() noexcept
{
    std::fill (data.begin(), data.end(), 0.0f);
    writeIndex = 0;
}

ReverbCore::Tap ReverbCore::Ring::tapAt (float delaySamples) const noexcept
{
    // NaN reads at 1 sample, like any delay below the range.
    const auto d = minOf (maxOf (delaySamples, 1.0f), longestDelay);

    // Whole and fractional parts are kept apart: a write index in the millions leaves a
    // float position with no fraction to speak of.
    const auto whole = (int) d;
    const auto fraction = d - (float) whole;

    if (fraction > 0.0f)
        return { whole + 1, 1.0f - fraction };

    return { whole, 0.0f };
}

float ReverbCore::Ring::read (Tap tap, int ahead) const noexcept
{
    auto index = writeIndex + ahead - tap.offset;

    if (index >= size)
        index -= size;

    if (index < 0)
        index += size;

    const auto next = index + 1 == size ? 0 : index + 1;
    return data[(size_t) index] + tap.weight * (data[(size_t) next] - data[(size_t) index]);
}

void ReverbCore::Ring::allpassChunk (float* x, float g, const float* delayed, int count) noexcept
{
    std::array<float, (size_t) maxChunk> written;

    for (size_t n = 0; n < (size_t) count; ++n)
    {
        const auto input = sanitise (x[n]);
        const auto y = sanitise (delayed[n] - g * input);
        written[n] = sanitise (input + g * y);
        x[n] = y;
    }

    writeChunk (written.data(), count);
}

void ReverbCore::Ring::allpassAhead (float* x, float g, Tap tap, int count) noexcept
{
    // Reads reach back tap.offset samples, so they run ahead of the writes that far.
    const auto step = std::max (1, tap.offset - 1);
    ChunkBuffer delayed;

    for (int start = 0; start < count; start += step)
    {
        const auto length = std::min (step, count - start);
        readChunk (tap, 0, delayed.data(), length);
        allpassChunk (x + start, g, delayed.data(), length);
    }
}

void ReverbCore::Ring::writeChunk (const float* x, int count) noexcept
{
    // In runs up to the end of the ring.
    while (count > 0)
    {
        const auto run = std::min (count, size - writeIndex);
        std::copy (x, x + run, data.begin() + writeIndex);
        x += run;
        count -= run;
        writeIndex += run;

        if (writeIndex == size)
            writeIndex = 0;
    }
}

ReverbCore::Tap ReverbCore::Ring::modulatedTap (float offset) const noexcept
{
    return tapAt (maxOf (delay + offset, 1.0f));
}

int ReverbCore::Ring::shortestModulatedTap (float depth) const noexcept
{
    // Two samples spare for the rounding of the modulated position.
    return (int) maxOf (delay - std::abs (depth), 1.0f) - 2;
}

void ReverbCore::Ring::readChunk (Tap tap, int back, float* out, int count, bool sanitised) const noexcept
{
    auto index = (writeIndex - back - tap.offset) % size;

    if (index < 0)
        index += size;

    const auto* d = data.data();

    // Written like read(), sample by sample, so a chunk reads exactly what the samples would.
    if (index + count < size)
    {
        for (int n = 0; n < count; ++n)
            out[n] = d[index + n] + tap.weight * (d[index + n + 1] - d[index + n]);
    }
    else
    {
        for (int n = 0; n < count; ++n)
        {
            const auto next = index + 1 == size ? 0 : index + 1;
            out[n] = d[index] + tap.weight * (d[next] - d[index]);
            index = next;
        }
    }

    if (sanitised)
        for (int n = 0; n < count; ++n)
            out[n] = sanitise (out[n]);
}

float ReverbCore::DcBlocker::process (float x) noexcept
{
    // Both states are always finite: they only ever hold sanitised values.
    const auto input = sanitise (x);
    const auto y = sanitise (input - x1 + 0.9997f * y1);
    x1 = input;
    y1 = y;
    return y;
}

//==============================================================================
ReverbCore::ReverbCore()
{
    prepare (44100.0);
    setParams (Params());
}

void ReverbCore::prepare (double newSampleRate)
{
    sampleRate = std::isfinite (newSampleRate) ? std::max (newSampleRate, 1.0) : 44100.0;

    for (auto& smoother : smoothers)
        smoother.reset (sampleRate, 0.02);

    initialised = false;
    allocateBuffers();

    // Written now: the first block to write these pages would take their page faults.
    chunk = {};
    updateModulation();
    updateDelayLengths();
    updateCoefficients();
}

void ReverbCore::allocateBuffers()
{
    const auto r = sampleRate;

    predelayRing.allocate (ringSize (r, 0.26, 16));
    earlyRing.allocate (ringSize (r, 0.1, 16));
    // The tanks hold the longest tap the parameter block allows (500 ms tank A, 480 ms tank B),
    // not the reverb time: the tail builds up by recirculation.
    tankARing.allocate (ringSize (r, 0.5, 16));
    tankBRing.allocate (ringSize (r, 0.48, 16));

    for (int i = 0; i < 3; ++i)
        inputAllpasses[(size_t) i].allocate (allpassRingSize (r, 0.03));

    inputAllpasses[3].allocate (allpassRingSize (r, 0.018));

    tankAAllpasses[0].allocate (allpassRingSize (r, 0.188));
    tankAAllpasses[1].allocate (allpassRingSize (r, 0.228));
    tankAAllpasses[2].allocate (allpassRingSize (r, 0.268));

    tankBAllpasses[0].allocate (allpassRingSize (r, 0.14));
    tankBAllpasses[1].allocate (allpassRingSize (r, 0.18));

    outputAllpasses[0].allocate (allpassRingSize (r, 0.024));
    outputAllpasses[1].allocate (allpassRingSize (r, 0.012));
    outputAllpasses[2].allocate (allpassRingSize (r, 0.024));
}

void ReverbCore::setParams (const Params& newParams) noexcept
{
    // The rack hands over a block every block; an unchanged one would redesign to the same targets.
    if (initialised && newParams.values == params.values)
        return;

    params = newParams;

    if (reverbVariationIndex (params[16]) != variation.index)
        updateModulation();

    updateCoefficients();
}

void ReverbCore::updateModulation() noexcept
{
    variation = makeReverbVariation (reverbVariationIndex (params[16]));
}

void ReverbCore::updateDelayLengths() noexcept
{
    for (auto* ring : { &predelayRing, &earlyRing, &tankARing, &tankBRing })
        ring->clear();

    for (auto& ring : inputAllpasses)   ring.clear();
    for (auto& ring : tankAAllpasses)   ring.clear();
    for (auto& ring : tankBAllpasses)   ring.clear();
    for (auto& ring : outputAllpasses)  ring.clear();

    inputDc = {};
    tankADc = {};
    tankBDc = {};
    bandwidthState = dampingState = crossoverState = tankBState = sideState = 0.0f;
    toneState = {};
    presenceState = {};

    phase1 = 0.0f;
    phase2 = 0.23f;
    wanderValue = wanderTarget = 0.0f;
    wanderCounter = 0;
    wanderInterval = std::max (64, (int) std::lround (sampleRate * 0.11));

    for (int i = Design::firstLength; i < Design::numTargets; ++i)
        smoothers[(size_t) i].setCurrentAndTargetValue (smoothers[(size_t) i].getTargetValue());
}

void ReverbCore::updateCoefficients() noexcept
{
    design = designReverbCore (params, variation, sampleRate);

    // Right after prepare everything starts at its value; later changes glide, delays included.
    for (size_t i = 0; i < smoothers.size(); ++i)
    {
        if (initialised)
            smoothers[i].setTargetValue (design.targets[i]);
        else
            smoothers[i].setCurrentAndTargetValue (design.targets[i]);
    }

    const auto apply = [] (auto& rings, const auto& allpasses)
    {
        for (size_t i = 0; i < rings.size(); ++i)
        {
            rings[i].delay = allpasses[i].delay;
            rings[i].coefficient = allpasses[i].coefficient;
        }
    };

    apply (inputAllpasses, design.inputAllpasses);
    apply (tankAAllpasses, design.tankAAllpasses);
    apply (tankBAllpasses, design.tankBAllpasses);
    apply (outputAllpasses, design.outputAllpasses);

    initialised = true;
}

float ReverbCore::drawWanderTarget() const noexcept
{
    const auto q = (std::uint32_t) std::lround (wrapPhase (phase1) * 65535.0f);
    const auto h = lowbias32 (((std::uint32_t) variation.index * 65536u) ^ q ^ 0x91f3u);
    return 2.0f * ((float) (h & 0xffffffu) * (1.0f / 16777216.0f)) - 1.0f;
}

//==============================================================================
/** Everything the loop derives from the smoothed values alone: worked out once per block while
    no smoother moves, and every sample while one does. */
struct ReverbCore::LoopConstants
{
    std::array<Tap, Design::numTargets - Design::firstLength> lengths;   // loop tap .. tank B delay 3
    Tap predelay;
    bool predelayOn = false;
    float phaseStep1 = 0.0f, phaseStep2 = 0.0f;
    float bandwidthCoefficient = 0.0f;
    std::array<float, 3> inputGains {};
    std::array<Tap, 3> inputTaps;
    float earlyGain = 0.0f, earlyCross = 0.0f;
    float blend = 0.0f, dampingCoefficient = 0.0f, crossoverCoefficient = 0.0f;
    float tankA2Gain = 0.0f, tankA3Coefficient = 0.0f;
    Tap tankA2Tap;
    std::array<float, 2> tankBCoefficients {};
    std::array<float, 2> outputGains {};
    std::array<Tap, 2> outputTaps;
};

ReverbCore::LoopConstants ReverbCore::makeLoopConstants (const std::array<float, Design::numTargets>& v) const noexcept
{
    const auto rate = (float) sampleRate;
    const auto scaled = [] (const Ring& ring, float scale) noexcept
    {
        return std::clamp (ring.coefficient * scale, -0.999f, 0.999f);
    };

    LoopConstants k;

    for (size_t i = 0; i < k.lengths.size(); ++i)
    {
        const auto target = (int) i + Design::firstLength;
        const auto& ring = target >= Design::delayB1 ? tankBRing
                         : target >= Design::early1 && target <= Design::early5 ? earlyRing
                                                                                : tankARing;
        k.lengths[i] = ring.tapAt (v[(size_t) target]);
    }

    k.predelayOn = v[Design::predelay] > 0.5f;
    k.predelay = predelayRing.tapAt (std::round (v[Design::predelay]));
    k.phaseStep1 = (v[Design::modRate] * 0.78f + 0.07f) / rate;
    k.phaseStep2 = (v[Design::modRate] * 1.1f + 0.11f) / rate;

    const auto inputDiffusion = v[Design::inputDiffusion];
    k.bandwidthCoefficient = std::clamp ((v[Design::bandwidth] * 0.46f + 0.7f) * design.bandwidthBase, 0.2f, 0.995f);
    k.inputGains = { scaled (inputAllpasses[0], 0.82f + 0.23f * inputDiffusion),
                     scaled (inputAllpasses[1], 0.86f + 0.22f * inputDiffusion),
                     scaled (inputAllpasses[2], 0.78f + 0.34f * inputDiffusion) };

    for (size_t i = 0; i < k.inputTaps.size(); ++i)
        k.inputTaps[i] = inputAllpasses[i].tapAt (inputAllpasses[i].delay);

    k.earlyGain = 1.18f - 0.4f * v[Design::earlyLate];
    k.earlyCross = (0.25f * v[Design::spread] + 0.11f) * 0.1f;

    const auto bloom = v[Design::bloom];
    k.blend = 0.08f - 0.08f * bloom;
    k.dampingCoefficient = std::clamp ((0.16f * bloom + 1.0f) * (1.12f - 0.26f * v[Design::brightness]) * v[Design::damping],
                                       0.08f, 0.995f);
    k.crossoverCoefficient = std::clamp (v[Design::crossover] * 0.21f + 0.01f, 0.001f, 0.995f);

    const auto tankDiffusion = v[Design::tankDiffusion];
    k.tankA2Gain = scaled (tankAAllpasses[1], 0.86f + 0.24f * tankDiffusion);
    k.tankA2Tap = tankAAllpasses[1].tapAt (tankAAllpasses[1].delay);
    k.tankA3Coefficient = scaled (tankAAllpasses[2], 0.84f + 0.28f * tankDiffusion);
    k.tankBCoefficients = { scaled (tankBAllpasses[0], design.tankBScales[0]), scaled (tankBAllpasses[1], design.tankBScales[1]) };

    k.outputGains = { scaled (outputAllpasses[0], design.outputScales[0]), scaled (outputAllpasses[1], design.outputScales[1]) };
    k.outputTaps = { outputAllpasses[0].tapAt (outputAllpasses[0].delay), outputAllpasses[1].tapAt (outputAllpasses[1].delay) };
    return k;
}

void ReverbCore::processStereo (float* left, float* right, int numSamples) noexcept
{
    if (numSamples < 1 || left == nullptr || right == nullptr)
        return;

    const juce::ScopedNoDenormals noDenormals;

    std::array<float, Design::numTargets> v;
    const auto smoothing = std::any_of (smoothers.begin(), smoothers.end(), [] (const auto& s) { return s.isSmoothing(); });

    for (size_t i = 0; i < v.size(); ++i)
        v[i] = smoothers[i].getTargetValue();

    auto k = makeLoopConstants (v);

    // The block runs as passes over chunks: modulation, input, the serial tanks, output. While the
    // delays stand still a chunk is short enough that a tap read before its ring's write (an
    // interpolated read also touches the sample after) reads nothing the chunk writes, and a tap
    // read after it nothing the chunk overwrites later, so whole chunks of taps are read at once.
    // While the delays glide the block goes sample by sample.
    auto chunkLength = maxChunk;
    const auto tapLength = [&k] (int target) { return k.lengths[(size_t) (target - Design::firstLength)].offset; };

    for (const auto target : tankATaps)
        chunkLength = std::min (chunkLength, tapLength (target) - 1);

    chunkLength = std::min (chunkLength, tapLength (Design::delayB1) - 1);

    const auto readAfterWrite = [&chunkLength, &tapLength] (const Ring& ring, int target)
    {
        const auto offset = tapLength (target);
        chunkLength = std::min (chunkLength, offset < 2 ? 0 : ring.size - offset);
    };

    for (int target = Design::early1; target <= Design::early5; ++target)
        readAfterWrite (earlyRing, target);

    readAfterWrite (tankBRing, Design::delayB2);
    readAfterWrite (tankBRing, Design::delayB3);

    if (k.predelayOn)
        chunkLength = std::min (chunkLength, k.predelay.offset < 2 ? 0 : predelayRing.size - k.predelay.offset);

    // The modulated allpasses read a chunk ahead too, within their deepest swing (those at a fixed
    // tap split their own passes).
    const auto modDepth = std::abs (v[Design::modDepth]);
    chunkLength = std::min ({ chunkLength, inputAllpasses[3].shortestModulatedTap (design.input4Depth) - 1,
                              tankAAllpasses[0].shortestModulatedTap (1.18f * modDepth * design.tankA1Depth) - 1,
                              tankAAllpasses[2].shortestModulatedTap (0.74f * modDepth * design.tankA3Depth) - 1,
                              tankBAllpasses[0].shortestModulatedTap (0.17f * design.tankBDepth) - 1,
                              tankBAllpasses[1].shortestModulatedTap (0.11f * design.tankBDepth * 0.75f) - 1,
                              outputAllpasses[2].shortestModulatedTap (0.22f * modDepth * design.output3Depth) - 1 });

    if (smoothing || chunkLength < 1)
        chunkLength = 1;

    for (int start = 0; start < numSamples; start += chunkLength)
    {
        const auto count = std::min (chunkLength, numSamples - start);

        if (smoothing)
        {
            for (size_t i = 0; i < v.size(); ++i)
                v[i] = smoothers[i].getNextValue();

            k = makeLoopConstants (v);
        }

        modulate (k, count);
        diffuseInput (left + start, right + start, v, k, count);
        runTanks (v, k, count);
        mixOutput (left + start, right + start, v, k, count);
    }
}

void ReverbCore::modulate (const LoopConstants& k, int count) noexcept
{
    // Two sine phases, the second bent by a slow random wander.
    for (int n = 0; n < count; ++n)
    {
        if (++wanderCounter >= wanderInterval)
        {
            wanderCounter = 0;
            wanderTarget = drawWanderTarget();
        }

        wanderValue += 0.00025f * (wanderTarget - wanderValue);
        phase1 = wrapPhase (phase1 + k.phaseStep1);
        phase2 = wrapPhase (phase2 + k.phaseStep2);

        const auto s2 = std::sin (twoPi * phase2 + 0.65f * wanderValue);
        chunk.s1[(size_t) n] = std::sin (twoPi * phase1);
        chunk.s2[(size_t) n] = s2;
        chunk.s3[(size_t) n] = std::sin (twoPi * phase1 + 0.37f * s2 + 0.31f);
        chunk.wander[(size_t) n] = wanderValue;
    }
}

void ReverbCore::diffuseInput (const float* left, const float* right, const std::array<float, Design::numTargets>& v,
                               const LoopConstants& k, int count) noexcept
{
    const auto& g = design.earlyGains;
    const auto sign1 = variation.signs[0];
    const auto rightFactor = design.earlyRightFactor;
    const auto inputGain = v[Design::inputGain];
    const auto earlyGain = k.earlyGain;
    const auto cross = k.earlyCross;

    // Predelay, band-limit and diffusion: the DC blocker and the band-limit are recurrences, the
    // rest runs a chunk at a time.
    auto& m = chunk.diffused;

    auto dc = inputDc;

    for (size_t n = 0; n < (size_t) count; ++n)
        m[n] = dc.process (sanitise ((left[n] + right[n]) * 0.5f)) * inputGain;

    inputDc = dc;

    predelayRing.writeChunk (m.data(), count);
    earlyRing.writeChunk (m.data(), count);

    if (k.predelayOn)
        predelayRing.readChunk (k.predelay, count - 1, m.data(), count, false);

    auto bandwidth = bandwidthState;

    for (size_t n = 0; n < (size_t) count; ++n)
        m[n] = onePole (bandwidth, m[n], k.bandwidthCoefficient);

    bandwidthState = bandwidth;

    for (size_t i = 0; i < 3; ++i)
        inputAllpasses[i].allpassAhead (m.data(), k.inputGains[i], k.inputTaps[i], count);

    // Early reflections, each tap read as it stood right after its sample's write.
    std::array<ChunkBuffer, 5> e;

    for (size_t i = 0; i < e.size(); ++i)
        earlyRing.readChunk (k.lengths[(size_t) (Design::early1 - Design::firstLength) + i], count - 1, e[i].data(), count);

    for (size_t n = 0; n < (size_t) count; ++n)
    {
        chunk.earlyLeft[n] = earlyGain * (g[4] * e[4][n] + g[3] * e[3][n] + 0.6f * g[2] * e[2][n] + g[0] * e[0][n] + (cross + g[1]) * e[1][n]);
        chunk.earlyRight[n] = earlyGain * (0.85f * g[4] * e[4][n] + g[2] * e[2][n] + (g[0] - cross) * e[1][n]
                                           - sign1 * rightFactor * g[3] * e[3][n] + 0.42f * g[1] * e[0][n]);
    }

    auto& side = inputAllpasses[3];
    ChunkBuffer sideIn;
    auto& delayed = chunk.delayed;

    for (size_t n = 0; n < (size_t) count; ++n)
    {
        sideIn[n] = sanitise ((chunk.earlyLeft[n] - chunk.earlyRight[n]) * 0.5f);
        delayed[n] = sanitise (side.read (side.modulatedTap (chunk.s3[n] * design.input4Depth), (int) n));
    }

    side.allpassChunk (sideIn.data(), side.coefficient, delayed.data(), count);

    for (size_t n = 0; n < (size_t) count; ++n)
    {
        const auto sideDiffused = 0.4f * sideIn[n];
        chunk.earlyLeft[n] += sideDiffused;
        chunk.earlyRight[n] -= sideDiffused;
    }
}

// The blocker's state stays in a register for the chunk.
void ReverbCore::clipAndBlockDc (float* x, DcBlocker& blocker, int count) noexcept
{
    for (size_t n = 0; n < (size_t) count; ++n)
        x[n] = softClip (x[n]);

    auto dc = blocker;

    for (size_t n = 0; n < (size_t) count; ++n)
        x[n] = dc.process (x[n]);

    blocker = dc;
}

void ReverbCore::runTanks (const std::array<float, Design::numTargets>& v, const LoopConstants& k, int count) noexcept
{
    for (size_t i = 0; i < tankATaps.size(); ++i)
        tankARing.readChunk (k.lengths[(size_t) (tankATaps[i] - Design::firstLength)], 0, chunk.tankA[i].data(), count);

    tankBRing.readChunk (k.lengths[(size_t) (Design::delayB1 - Design::firstLength)], 0, chunk.b1.data(), count);

    const auto tapSign = design.tapSignFactor;
    const auto sign2 = variation.signs[1], sign3 = variation.signs[2];
    const auto modDepth = v[Design::modDepth];
    const auto blend = k.blend;
    auto& c = chunk;

    // What the serial loop needs and its own state does not change: the loop's feedback from
    // taps already read, and the allpass reads, all reaching back past the chunk's writes.
    for (size_t n = 0; n < (size_t) count; ++n)
    {
        const auto loop = c.tankA[4][n];
        const auto x1 = c.tankA[5][n];
        const auto k2 = c.tankA[6][n] * tapSign * sign2;
        const auto midX = (c.tankA[7][n] + c.tankA[8][n] * sign3) * rootHalf;
        c.feedback[n] = ((x1 + k2) * rootHalf * 0.7f + midX * 0.3f) * blend * rootHalf + loop * (1.0f - blend);
    }

    auto& a = tankAAllpasses;
    auto& b = tankBAllpasses;

    for (size_t n = 0; n < (size_t) count; ++n)
    {
        const auto ahead = (int) n;
        const auto wander = c.wander[n];
        const auto s1 = c.s1[n], s2 = c.s2[n];
        c.delayedA[0][n] = sanitise (a[0].read (a[0].modulatedTap ((0.18f * wander + s1) * modDepth * design.tankA1Depth), ahead));
        c.delayedA[1][n] = sanitise (a[2].read (a[2].modulatedTap ((0.63f * s2 - 0.11f * wander) * modDepth * design.tankA3Depth), ahead));
        c.delayedB[0][n] = sanitise (b[0].read (b[0].modulatedTap (0.17f * s1 * design.tankBDepth), ahead));
        c.delayedB[1][n] = sanitise (b[1].read (b[1].modulatedTap (0.11f * s2 * design.tankBDepth * 0.75f), ahead));
    }

    // The one-poles and DC blockers are the only recurrences left within a chunk: they run on their
    // own, everything else sample-parallel.
    // Tank B's damping reads only its own tap, so it runs alongside. Local states stay in registers.
    auto damping = dampingState, crossover = crossoverState, tankBLow = tankBState;

    for (size_t n = 0; n < (size_t) count; ++n)
    {
        const auto damped = onePole (damping, c.feedback[n], k.dampingCoefficient);
        const auto low = onePole (crossover, damped, k.crossoverCoefficient);
        c.tank[n] = low * v[Design::gainLow] + (damped - low) * v[Design::gainHigh];
        c.b1[n] = onePole (tankBLow, c.b1[n], design.tankBDampingCoefficient);
    }

    dampingState = damping;
    crossoverState = crossover;
    tankBState = tankBLow;

    for (size_t n = 0; n < (size_t) count; ++n)
        c.tank[n] = softClip (softClip (c.tank[n]) + c.diffused[n]);

    a[0].allpassChunk (c.tank.data(), a[0].coefficient, c.delayedA[0].data(), count);
    a[1].allpassAhead (c.tank.data(), k.tankA2Gain, k.tankA2Tap, count);
    a[2].allpassChunk (c.tank.data(), k.tankA3Coefficient, c.delayedA[1].data(), count);

    clipAndBlockDc (c.tank.data(), tankADc, count);

    tankARing.writeChunk (c.tank.data(), count);

    // Tank B, fed from tank A.
    const auto feedAB = v[Design::feedAB], gainB = v[Design::gainB];

    for (size_t n = 0; n < (size_t) count; ++n)
        c.b1[n] = softClip (c.tank[n] * feedAB + c.b1[n] * gainB);

    b[0].allpassChunk (c.b1.data(), k.tankBCoefficients[0], c.delayedB[0].data(), count);
    b[1].allpassChunk (c.b1.data(), k.tankBCoefficients[1], c.delayedB[1].data(), count);

    clipAndBlockDc (c.b1.data(), tankBDc, count);

    tankBRing.writeChunk (c.b1.data(), count);

    tankBRing.readChunk (k.lengths[(size_t) (Design::delayB2 - Design::firstLength)], count - 1, chunk.b2.data(), count);
    tankBRing.readChunk (k.lengths[(size_t) (Design::delayB3 - Design::firstLength)], count - 1, chunk.b3.data(), count);
}

void ReverbCore::mixOutput (float* left, float* right, const std::array<float, Design::numTargets>& v,
                            const LoopConstants& k, int count) noexcept
{
    const auto sign1 = variation.signs[0], sign2 = variation.signs[1];
    const auto sign3 = variation.signs[2], sign4 = variation.signs[3];
    const auto tapSign = design.tapSignFactor;
    const auto sideGainA = design.sideGainA, sideGainB = design.sideGainB;
    const auto modDepth = v[Design::modDepth];
    const auto spread = v[Design::spread];
    const auto earlyLate = v[Design::earlyLate];
    const auto earlyLevel = v[Design::earlyLevel];
    const auto levelB = v[Design::levelB];
    const auto width = v[Design::width];
    const auto sideLevel = v[Design::sideLevel];
    const auto sideLowPass = v[Design::sideLowPass];
    const auto crossFeed = (0.325f * width + 0.35f) * v[Design::crossFeed];
    const auto spreadSign = (spread * 0.12f + 0.08f) * sign1;
    const auto earlySideGain = (0.9f - 0.28f * earlyLate) * earlyLevel * 0.5f;
    const auto earlyMidGain = earlyLevel * (0.72f - 0.28f * earlyLate) * 0.5f;
    auto& c = chunk;

    // The tap sums: no state, so the compiler runs them several samples at a time.
    for (size_t n = 0; n < (size_t) count; ++n)
    {
        const auto a1 = c.tankA[0][n], a2 = c.tankA[1][n], a3 = c.tankA[2][n], a4 = c.tankA[3][n];
        const auto x1 = c.tankA[5][n], x3 = c.tankA[7][n], x4 = c.tankA[8][n];
        const auto k2 = c.tankA[6][n] * tapSign * sign2;
        const auto midX = (x3 + x4 * sign3) * rootHalf;
        const auto sideX = (x3 - x4 * sign3) * rootHalf;
        const auto sideA = (x1 * sideGainA + k2 * sideGainB) * rootHalf;
        const auto sideB = (x1 * sideGainA - k2 * sideGainB) * rootHalf;
        const auto earlyLeft = c.earlyLeft[n], earlyRight = c.earlyRight[n];
        const auto b2 = c.b2[n], b3 = c.b3[n];

        c.q[n] = (a1 - a2) * 0.41012192f + (a3 - a4) * 0.18384776f
               + (sideB * 0.44f + sideX * 0.26f) * sideLevel
               + sideX * spreadSign
               + (earlyLeft - earlyRight) * earlySideGain
               + levelB * 0.3f * ((b2 - b3 * sign4) * 0.5f);

        c.mid[n] = sideA * 0.018f * crossFeed + levelB * (0.38f * b3 + 0.62f * b2) + 0.06f * midX
                 + 0.1979899f * (a3 + a4) + 0.38183767f * (a2 + a1) + 0.12f * sideA
                 + (earlyLeft + earlyRight) * earlyMidGain;
        c.sideFeed[n] = sideB * 0.05f * crossFeed;
    }

    // The side path through three allpasses, their reads made a chunk ahead.
    auto& out = outputAllpasses;
    out[0].allpassAhead (c.q.data(), k.outputGains[0], k.outputTaps[0], count);

    for (size_t n = 0; n < (size_t) count; ++n)
    {
        c.delayed[n] = sanitise (out[2].read (out[2].modulatedTap (c.s3[n] * (modDepth * 0.22f) * design.output3Depth), (int) n));
        c.o3[n] = c.q[n];
    }

    out[2].allpassChunk (c.o3.data(), out[2].coefficient, c.delayed.data(), count);

    for (size_t n = 0; n < (size_t) count; ++n)
        c.o2[n] = 0.26f * c.o3[n] + 0.74f * c.q[n];

    out[1].allpassAhead (c.o2.data(), k.outputGains[1], k.outputTaps[1], count);

    // The side low-pass, width, tone and presence in one pass: their five recurrences overlap, and
    // their states stay in registers.
    const auto w = std::clamp (width, 0.0f, 2.0f);
    const auto toneBlend = v[Design::toneBlend];
    const auto presence = v[Design::presence];
    auto sideLowState = sideState;
    auto tone = toneState, presenceLow = presenceState;

    for (size_t n = 0; n < (size_t) count; ++n)
    {
        const auto o1 = c.q[n];
        const auto side = o1 + spread * (0.32f * c.o2[n] + 0.68f * o1 - o1);
        const auto sideLow = onePole (sideLowState, side, design.sideLowPassCoefficient);
        const auto sideOut = c.sideFeed[n] + sideLow * sideLowPass + side * (1.0f - sideLowPass);

        const auto l0 = c.mid[n] + sideOut;
        const auto r0 = c.mid[n] - sideOut;
        const std::array<float, 2> wide { l0 * 0.5f * (w + 1.0f) + r0 * 0.5f * (1.0f - w),
                                          r0 * 0.5f * (w + 1.0f) + l0 * 0.5f * (1.0f - w) };

        for (size_t ch = 0; ch < 2; ++ch)
        {
            const auto toned = onePole (tone[ch], wide[ch], design.outputLowPassCoefficient) * toneBlend
                             + wide[ch] * (1.0f - toneBlend);
            c.wide[ch][n] = toned + (toned - onePole (presenceLow[ch], toned, design.presenceCoefficient)) * 0.18f * presence;
        }
    }

    sideState = sideLowState;
    toneState = tone;
    presenceState = presenceLow;

    // The output stage and the mix.
    const auto dryGain = v[Design::dry], wetGain = v[Design::wet];
    const std::array<float*, 2> outputs { left, right };

    for (size_t ch = 0; ch < 2; ++ch)
    {
        auto& wide = c.wide[ch];
        auto* out = outputs[ch];

        for (size_t n = 0; n < (size_t) count; ++n)
        {
            const auto dry = std::isfinite (out[n]) ? out[n] : 0.0f;
            out[n] = dry * dryGain + outputStage (wide[n]) * wetGain;
        }
    }
}

} // namespace AmpCore
