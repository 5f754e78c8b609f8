#pragma once

#include <vector>

namespace AmpCore
{

/** Zero-latency convolution of one channel with a fixed response, in uniform partitions.

    Each block's spectrum is multiplied with the first partition of the response; the product
    of the earlier blocks with the other partitions is summed once per partition. Its own real
    transform, laid out so the compiler vectorises every loop, keeps it several times cheaper
    than the framework's portable transform, which otherwise dominates a cabinet's cost. */
class PartitionedConvolver
{
public:
    /** The response at the processing rate, at least one sample; the partition size is rounded
        up to a power of two of at least 16. Allocates: message thread. */
    PartitionedConvolver (const float* response, int length, int partitionSize);

    /** Clears the input history; the response stays. */
    void reset() noexcept;

    /** Any number of samples, in place. Audio thread: never allocates. */
    void process (float* samples, int numSamples) noexcept;

    int getPartitionSize() const noexcept      { return partition; }

private:
    /** Real transform of 2 x partition samples through a complex one of half that size. */
    class RealTransform
    {
    public:
        explicit RealTransform (int complexSize);

        /** 2 x size samples to size + 1 bins, split into real and imaginary parts. */
        void forward (const float* input, float* re, float* im) noexcept;

        /** size + 1 bins to 2 x size samples, without the 1 / size scale. */
        void inverse (const float* re, const float* im, float* output) noexcept;

    private:
        void transform (bool inverseDirection) noexcept;

        int size;
        std::vector<int> bitReversed;
        std::vector<float> stageCos, stageSin, halfCos, halfSin, workRe, workIm;
    };

    void processPartition (float* samples, int numSamples) noexcept;
    void sumEarlierBlocks() noexcept;

    int partition = 0, bins = 0, numSegments = 0;
    float singleTap = 0.0f;
    RealTransform transform;
    std::vector<float> responseRe, responseIm;      // numSegments x bins, scaled by 1 / partition
    std::vector<float> historyRe, historyIm;        // spectra of the last numSegments full blocks
    int newestBlock = 0;
    std::vector<float> frame;                       // previous block, then the current one
    int position = 0;
    std::vector<float> currentRe, currentIm, sumRe, sumIm, earlierRe, earlierIm, output;
};

} // namespace AmpCore
