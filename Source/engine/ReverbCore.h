#pragma once

#include "ReverbCoreParameters.h"
#include <juce_audio_basics/juce_audio_basics.h>
#include <vector>

namespace AmpCore
{

/** The algorithmic plate at the heart of the FLOOD reverb: a DC-blocked mono input with
    predelay and band-limit, four input diffusers, five early taps, two recirculating tanks in
    a figure-eight (tank A damped, band-split and soft-clipped; tank B fed from tank A), slowly
    wandering modulation and a many-tap stereo output with width, tone, presence and a final
    tanh. Every ring input and filter state is sanitised, so no setting can make it run away. */
class ReverbCore
{
public:
    using Params = ReverbCoreParams;

    /** Prepared at 44.1 kHz with the default block. Allocates. */
    ReverbCore();

    /** Sizes every ring for the rate and leaves the core silent. May allocate: message thread only. */
    void prepare (double sampleRate);

    /** Copies a block, redraws the decorrelation when the variation index moved, and retargets
        every coefficient. Does not allocate. */
    void setParams (const Params& newParams) noexcept;
    const Params& getParams() const noexcept            { return params; }

    /** Clears the signal state (rings, filters, modulation) without touching the coefficients;
        the delay lengths jump to their current targets. */
    void updateDelayLengths() noexcept;

    /** Redraws the decorrelation factors and signs from the variation value. */
    void updateModulation() noexcept;

    /** Turns the parameter block into smoother targets and coefficients. */
    void updateCoefficients() noexcept;

    /** Processes two channels in place. */
    void processStereo (float* left, float* right, int numSamples) noexcept;

private:
    /** A read position split into whole samples back and an interpolation weight, worked out
        once for as long as its delay stands still. */
    struct Tap
    {
        int offset = 1;
        float weight = 0.0f;
    };

    struct Ring
    {
        std::vector<float> data;
        int size = 0;
        float longestDelay = 1.0f;    // size - 3: a read never reaches the sample being written
        int writeIndex = 0;
        float delay = 1.0f;           // allpass rings only
        float coefficient = 0.0f;     // allpass rings only

        void allocate (int newSize);
        void clear() noexcept;
        inline Tap tapAt (float delaySamples) const noexcept;
        /** Reads as the sample ahead samples after the write index will, before its write. */
        inline float read (Tap tap, int ahead = 0) const noexcept;
        /** The allpass over a chunk in place, its reads (sanitised) already made. */
        void allpassChunk (float* x, float g, const float* delayed, int count) noexcept;
        /** The allpass over a chunk in place at a fixed tap, reading as far ahead as the tap allows. */
        void allpassAhead (float* x, float g, Tap tap, int count) noexcept;
        void writeChunk (const float* x, int count) noexcept;
        inline Tap modulatedTap (float offset) const noexcept;
        /** The shortest whole delay a modulated tap can reach with offsets up to depth. */
        int shortestModulatedTap (float depth) const noexcept;
        /** Reads a tap for count samples starting back samples before the write index. */
        void readChunk (Tap tap, int back, float* out, int count, bool sanitised = true) const noexcept;
    };

    struct LoopConstants;
    LoopConstants makeLoopConstants (const std::array<float, ReverbCoreDesign::numTargets>& v) const noexcept;

    /** Per-sample values handed from one pass over a chunk to the next. */
    static constexpr int maxChunk = 128;
    using ChunkBuffer = std::array<float, (size_t) maxChunk>;

    struct Chunk
    {
        ChunkBuffer s1, s2, s3, wander;                 // modulation
        ChunkBuffer diffused, earlyLeft, earlyRight;    // input
        std::array<ChunkBuffer, 9> tankA;               // tank A taps, in tankATaps order
        ChunkBuffer b1, b2, b3;                         // tank B taps
        ChunkBuffer feedback, tank;                     // tank A's loop input and output
        std::array<ChunkBuffer, 2> delayedA;            // modulated tank allpass reads (1 and 3)
        std::array<ChunkBuffer, 2> delayedB;
        ChunkBuffer q, mid, sideFeed;                   // output
        ChunkBuffer delayed, o2, o3;
        std::array<ChunkBuffer, 2> wide;
    };

    void modulate (const LoopConstants& k, int count) noexcept;
    void diffuseInput (const float* left, const float* right, const std::array<float, ReverbCoreDesign::numTargets>& v,
                       const LoopConstants& k, int count) noexcept;
    void runTanks (const std::array<float, ReverbCoreDesign::numTargets>& v, const LoopConstants& k, int count) noexcept;
    void mixOutput (float* left, float* right, const std::array<float, ReverbCoreDesign::numTargets>& v,
                    const LoopConstants& k, int count) noexcept;

    struct DcBlocker
    {
        float x1 = 0.0f, y1 = 0.0f;
        inline float process (float x) noexcept;
    };

    static void clipAndBlockDc (float* x, DcBlocker& blocker, int count) noexcept;

    void allocateBuffers();
    float drawWanderTarget() const noexcept;

    Params params;
    double sampleRate = 44100.0;
    ReverbVariation variation;
    ReverbCoreDesign design;
    std::array<juce::SmoothedValue<float>, ReverbCoreDesign::numTargets> smoothers;

    float phase1 = 0.0f, phase2 = 0.23f, wanderValue = 0.0f, wanderTarget = 0.0f;
    int wanderCounter = 0, wanderInterval = 64;

    Ring predelayRing, earlyRing, tankARing, tankBRing;
    std::array<Ring, 4> inputAllpasses;
    std::array<Ring, 3> tankAAllpasses;
    std::array<Ring, 2> tankBAllpasses;
    std::array<Ring, 3> outputAllpasses;

    DcBlocker inputDc, tankADc, tankBDc;
    float bandwidthState = 0.0f, dampingState = 0.0f, crossoverState = 0.0f, tankBState = 0.0f, sideState = 0.0f;
    std::array<float, 2> toneState {}, presenceState {};

    Chunk chunk;
    bool initialised = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReverbCore)
};

} // namespace AmpCore
