/*
 * Convolves a signal with a fixed response by overlap-save: each frame holds the previous block
 * and the current one, and the output is the second half of the inverse transform. The constructor
 * cuts the response into segments and stores their spectra. process() splits the input at
 * partition borders, and processPartition() adds the first segment's product to the sum that
 * sumEarlierBlocks() made when the partition began. The history ring, position and scratch arrays
 * belong to the object, so one instance serves one channel and its calls must not overlap.
 */
#include "PartitionedConvolver.h"
#include <algorithm>
#include <cmath>

namespace AmpCore
{

namespace
{
    constexpr double pi = 3.14159265358979323846;

    int nextPowerOfTwo (int n) noexcept
    {
        int p = 1;

        while (p < n)
            p <<= 1;

        return p;
    }

    /** sum += a x b over split complex arrays. */
    void multiplyAdd (const float* __restrict aRe, const float* __restrict aIm,
                      const float* __restrict bRe, const float* __restrict bIm,
                      float* __restrict sumRe, float* __restrict sumIm, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
        {
            sumRe[i] += aRe[i] * bRe[i] - aIm[i] * bIm[i];
            sumIm[i] += aRe[i] * bIm[i] + aIm[i] * bRe[i];
        }
    }
}

//==============================================================================
PartitionedConvolver::RealTransform::RealTransform (int complexSize)
    : size (complexSize),
      bitReversed ((size_t) complexSize),
      stageCos ((size_t) complexSize), stageSin ((size_t) complexSize),
      halfCos ((size_t) complexSize + 1), halfSin ((size_t) complexSize + 1),
      workRe ((size_t) complexSize), workIm ((size_t) complexSize)
{
    // bits is log2 of size; the reversal below is a permutation only for a power of two, which the
    // outer constructor guarantees.
    int bits = 0;

    while ((1 << bits) < size)
        ++bits;

    for (int n = 0; n < size; ++n)
    {
        int reversed = 0;

        // With size 16, index 3 is 0011 in binary and goes to 1100, which is 12.
        for (int b = 0; b < bits; ++b)
            reversed |= ((n >> b) & 1) << (bits - 1 - b);

        bitReversed[(size_t) n] = reversed;
    }

    // The butterflies of the stage that joins halves of h points read their twiddles at h .. 2h.
    for (int h = 1; h < size; h <<= 1)
    {
        // Stage h fills entries h to 2h - 1, so the stages lie end to end: 1, then 2 and 3, then 4
        // to 7.
        for (int k = 0; k < h; ++k)
        {
            stageCos[(size_t) (h + k)] = (float) std::cos (pi * k / h);
            stageSin[(size_t) (h + k)] = (float) -std::sin (pi * k / h);
        }
    }

    for (int k = 0; k <= size; ++k)
    {
        halfCos[(size_t) k] = (float) std::cos (pi * k / size);
        halfSin[(size_t) k] = (float) -std::sin (pi * k / size);
    }
}

// Works in place on workRe and workIm, which must already be loaded in bit-reversed order. The
// inverse only flips the sign of the sines, so forward then inverse multiplies by size.
void PartitionedConvolver::RealTransform::transform (bool inverseDirection) noexcept
{
    const auto sign = inverseDirection ? -1.0f : 1.0f;

    for (int h = 1; h < size; h <<= 1)
    {
        const auto* c = stageCos.data() + h;
        const auto* s = stageSin.data() + h;

        for (int start = 0; start < size; start += 2 * h)
        {
            float* __restrict aRe = workRe.data() + start;
            float* __restrict aIm = workIm.data() + start;
            float* __restrict bRe = aRe + h;
            float* __restrict bIm = aIm + h;

            for (int k = 0; k < h; ++k)
            {
                const auto wr = c[k], wi = sign * s[k];
                const auto tr = wr * bRe[k] - wi * bIm[k];
                const auto ti = wr * bIm[k] + wi * bRe[k];
                bRe[k] = aRe[k] - tr;
                bIm[k] = aIm[k] - ti;
                aRe[k] += tr;
                aIm[k] += ti;
            }
        }
    }
}

void PartitionedConvolver::RealTransform::forward (const float* input, float* re, float* im) noexcept
{
    for (int n = 0; n < size; ++n)
    {
        const auto to = (size_t) bitReversed[(size_t) n];
        workRe[to] = input[2 * n];
        workIm[to] = input[2 * n + 1];
    }

    transform (false);

    // The even and odd samples' spectra share the complex transform; unpack them and join.
    re[0] = workRe[0] + workIm[0];
    im[0] = 0.0f;
    re[size] = workRe[0] - workIm[0];
    im[size] = 0.0f;

    for (int k = 1; k < size; ++k)
    {
        // z is bin k and c the conjugate of bin size - k. Half their sum is the even samples'
        // spectrum; half their difference divided by i is the odd samples', which the twiddle
        // turns before the two are added.
        const auto zr = workRe[(size_t) k], zi = workIm[(size_t) k];
        const auto cr = workRe[(size_t) (size - k)], ci = -workIm[(size_t) (size - k)];
        const auto er = 0.5f * (zr + cr), ei = 0.5f * (zi + ci);
        const auto orr = 0.5f * (zi - ci), oi = -0.5f * (zr - cr);
        const auto wr = halfCos[(size_t) k], wi = halfSin[(size_t) k];
        re[k] = er + wr * orr - wi * oi;
        im[k] = ei + wr * oi + wi * orr;
    }
}

void PartitionedConvolver::RealTransform::inverse (const float* re, const float* im, float* output) noexcept
{
    // Reverses the unpacking in forward(): the conjugate twiddle turns the odd spectrum back, and
    // even plus i times odd is stored. At k = 0 it reads bin size, so all size + 1 bins must be
    // filled.
    for (int k = 0; k < size; ++k)
    {
        const auto xr = re[k], xi = im[k];
        const auto cr = re[size - k], ci = -im[size - k];
        const auto er = 0.5f * (xr + cr), ei = 0.5f * (xi + ci);
        const auto dr = xr - cr, di = xi - ci;
        const auto wr = halfCos[(size_t) k], wi = halfSin[(size_t) k];
        const auto orr = 0.5f * (dr * wr + di * wi), oi = 0.5f * (di * wr - dr * wi);
        const auto to = (size_t) bitReversed[(size_t) k];
        workRe[to] = er - oi;
        workIm[to] = ei + orr;
    }

    transform (true);

    for (int n = 0; n < size; ++n)
    {
        output[2 * n] = workRe[(size_t) n];
        output[2 * n + 1] = workIm[(size_t) n];
    }
}

//==============================================================================
PartitionedConvolver::PartitionedConvolver (const float* response, int length, int partitionSize)
    : partition (std::max (16, nextPowerOfTwo (partitionSize))),
      bins (partition + 1),
      numSegments (length > 1 ? (length + partition - 1) / partition : 0),
      singleTap (length == 1 ? response[0] : 0.0f),
      transform (partition)
{
    // One tap needs no spectra, as process() just scales. Otherwise the count was rounded up: 100
    // taps at a partition of 64 make two segments.
    if (numSegments == 0)
        return;

    const auto segmentBins = (size_t) numSegments * (size_t) bins;
    responseRe.resize (segmentBins);
    responseIm.resize (segmentBins);
    historyRe.resize (segmentBins);
    historyIm.resize (segmentBins);
    frame.resize ((size_t) partition * 2);
    output.resize ((size_t) partition * 2);

    for (auto* v : { &currentRe, &currentIm, &sumRe, &sumIm, &earlierRe, &earlierIm })
        v->resize ((size_t) bins);

    // The inverse transform leaves out its 1 / partition; the response carries it instead.
    const auto scale = 1.0f / (float) partition;
    std::vector<float> padded ((size_t) partition * 2);

    for (int s = 0; s < numSegments; ++s)
    {
        // As many zeros as taps keep the circular wrap-around in the first half of the result,
        // which is not read. The last segment may be short: of 100 taps at a partition of 64 it
        // copies 36, and 28 stay zero.
        std::fill (padded.begin(), padded.end(), 0.0f);
        const auto start = s * partition;
        std::copy (response + start, response + std::min (length, start + partition), padded.begin());

        auto* re = responseRe.data() + (size_t) s * (size_t) bins;
        auto* im = responseIm.data() + (size_t) s * (size_t) bins;
        transform.forward (padded.data(), re, im);

        for (int b = 0; b < bins; ++b)
        {
            re[b] *= scale;
            im[b] *= scale;
        }
    }

    reset();
}

// The stored earlier sum needs no clearing, because position 0 makes the next processPartition()
// rebuild it from the zeroed history.
void PartitionedConvolver::reset() noexcept
{
    std::fill (historyRe.begin(), historyRe.end(), 0.0f);
    std::fill (historyIm.begin(), historyIm.end(), 0.0f);
    std::fill (frame.begin(), frame.end(), 0.0f);
    newestBlock = 0;
    position = 0;
}

void PartitionedConvolver::process (float* samples, int numSamples) noexcept
{
    if (numSegments == 0)
    {
        for (int i = 0; i < numSamples; ++i)
            samples[i] *= singleTap;

        return;
    }

    for (int done = 0; done < numSamples;)
    {
        // A call may end inside a partition and the next goes on there: at partition 64 and
        // position 50, 100 samples run as 14, 64 and 22.
        const auto count = std::min (numSamples - done, partition - position);
        processPartition (samples + done, count);
        done += count;
    }
}

void PartitionedConvolver::sumEarlierBlocks() noexcept
{
    std::fill (earlierRe.begin(), earlierRe.end(), 0.0f);
    std::fill (earlierIm.begin(), earlierIm.end(), 0.0f);

    for (int k = 1; k < numSegments; ++k)
    {
        // Segment k meets the block finished k partitions ago, k = 1 being the newest. With four
        // segments and newestBlock 0 the slots read are 0, 3 and 2; adding numSegments keeps the
        // index from going negative.
        const auto block = (size_t) ((newestBlock - (k - 1) + numSegments) % numSegments) * (size_t) bins;
        const auto segment = (size_t) k * (size_t) bins;
        multiplyAdd (historyRe.data() + block, historyIm.data() + block, responseRe.data() + segment, responseIm.data() + segment,
                     earlierRe.data(), earlierIm.data(), bins);
    }
}

// count must not pass the partition's end. Each call transforms the whole frame both ways, so many
// short calls cost more than one long one.
void PartitionedConvolver::processPartition (float* samples, int count) noexcept
{
    // The earlier blocks' share is the same for every call within one partition.
    if (position == 0)
        sumEarlierBlocks();

    std::copy (samples, samples + count, frame.begin() + partition + position);

    // The part of the block not yet played is still zero, so the transform can run on it now.
    transform.forward (frame.data(), currentRe.data(), currentIm.data());
    // Works on a copy, since later calls in the same partition need the earlier sum again.
    std::copy (earlierRe.begin(), earlierRe.end(), sumRe.begin());
    std::copy (earlierIm.begin(), earlierIm.end(), sumIm.begin());
    multiplyAdd (currentRe.data(), currentIm.data(), responseRe.data(), responseIm.data(), sumRe.data(), sumIm.data(), bins);
    transform.inverse (sumRe.data(), sumIm.data(), output.data());
    std::copy (output.begin() + partition + position, output.begin() + partition + position + count, samples);

    position += count;

    // The spectrum just computed now covers a full block and the one before it, so it goes into
    // the ring as it is, over the oldest entry. The second half of the frame must then be zeroed
    // for the partial transforms that follow.
    if (position == partition)
    {
        newestBlock = (newestBlock + 1) % numSegments;
        const auto block = (size_t) newestBlock * (size_t) bins;
        std::copy (currentRe.begin(), currentRe.end(), historyRe.begin() + (std::ptrdiff_t) block);
        std::copy (currentIm.begin(), currentIm.end(), historyIm.begin() + (std::ptrdiff_t) block);
        std::copy (frame.begin() + partition, frame.end(), frame.begin());
        std::fill (frame.begin() + partition, frame.end(), 0.0f);
        position = 0;
    }
}

} // namespace AmpCore
