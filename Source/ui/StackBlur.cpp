/*
 * Blurs images in place by sliding a weighted window along the rows and then the columns. The
 * entry points differ in the number of bytes per pixel they hand to blurImage, which picks the
 * divider for the radius and runs blurLine over the lines. blurLine keeps running sums, so its
 * work per pixel does not grow with the radius.
 */
#include "StackBlur.h"

#include <array>
#include <cstdlib>

namespace
{
constexpr int maxRadius = 254;

struct Divider
{
    juce::uint32 multiplier = 1;
    int shift = 0;
};

// The published tables: for each radius the smallest shift whose multiplier 2^shift / (r + 1)^2
// exceeds 256, with that multiplier rounded up.
const std::array<Divider, maxRadius + 1>& dividers()
{
    static const auto table = []
    {
        std::array<Divider, maxRadius + 1> t {};

        for (int r = 0; r <= maxRadius; ++r)
        {
            const auto weight = (juce::uint64) (r + 1) * (juce::uint64) (r + 1);
            int shift = 0;

            // For radius 2 the weight is 9: 4096 is the first power of two above 2304, so the
            // shift is 12 and the multiplier 456. The largest sum, 255 * 9 = 2295, gives 2295 *
            // 456 >> 12 = 255, so rounding up still fits a byte.
            while (((juce::uint64) 1 << shift) <= 256 * weight)
                ++shift;

            t[(size_t) r] = { (juce::uint32) ((((juce::uint64) 1 << shift) + weight - 1) / weight), shift };
        }

        return t;
    }();

    return table;
}

// One line of count pixels, step bytes apart, `channels` bytes each.
void blurLine (juce::uint8* line, int count, int step, int channels, int radius, const Divider& divider)
{
    std::array<juce::uint8, (2 * maxRadius + 1) * 4> stack;
    const int stackSize = 2 * radius + 1;
    juce::uint32 sum[4] {}, sumIn[4] {}, sumOut[4] {};

    auto pixel = [&] (int index) { return line + juce::jlimit (0, count - 1, index) * step; };

    for (int i = -radius; i <= radius; ++i)
    {
        const auto* source = pixel (i);
        auto* slot = stack.data() + (i + radius) * channels;
        // Radius 2 has the weights 1 2 3 2 1, total 9. The centre and the pixels before it go into
        // sumOut, those after it into sumIn.
        const auto weight = (juce::uint32) (radius + 1 - std::abs (i));

        for (int c = 0; c < channels; ++c)
        {
            slot[c] = source[c];
            sum[c] += source[c] * weight;
            (i <= 0 ? sumOut[c] : sumIn[c]) += source[c];
        }
    }

    int stackPointer = radius;

    for (int x = 0; x < count; ++x)
    {
        auto* destination = line + x * step;

        for (int c = 0; c < channels; ++c)
            destination[c] = (juce::uint8) (((juce::uint64) sum[c] * divider.multiplier) >> divider.shift);

        // The stack is a ring whose oldest pixel lies radius slots behind the centre: for radius
        // 2, 2 + 5 - 2 = 5 wraps to slot 0.
        auto oldest = stackPointer + stackSize - radius;

        if (oldest >= stackSize)
            oldest -= stackSize;

        auto* slot = stack.data() + oldest * channels;
        // Until the last pixel is written this one lies ahead of x, so it is still unblurred.
        const auto* incoming = pixel (x + radius + 1);

        for (int c = 0; c < channels; ++c)
        {
            // One step on, the centre and the pixels before it each lose one weight, and those
            // after it, the incoming one included, gain one.
            sum[c] -= sumOut[c];
            sumOut[c] -= slot[c];
            slot[c] = incoming[c];
            sumIn[c] += incoming[c];
            sum[c] += sumIn[c];
        }

        if (++stackPointer >= stackSize)
            stackPointer = 0;

        slot = stack.data() + stackPointer * channels;

        for (int c = 0; c < channels; ++c)
        {
            // The new centre changes sides, as its weight falls from the next step on.
            sumOut[c] += slot[c];
            sumIn[c] -= slot[c];
        }
    }
}

void blurImage (juce::Image& image, int radius, int channels)
{
    if (! image.isValid())
        return;

    radius = juce::jlimit (2, maxRadius, radius);
    const auto& divider = dividers()[(size_t) radius];
    const juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::readWrite);

    for (int y = 0; y < bitmap.height; ++y)
        blurLine (bitmap.getLinePointer (y), bitmap.width, bitmap.pixelStride, channels, radius, divider);

    for (int x = 0; x < bitmap.width; ++x)
        blurLine (bitmap.getPixelPointer (x, 0), bitmap.height, bitmap.lineStride, channels, radius, divider);
}
} // namespace

void stackBlurArgb (juce::Image& image, int radius)          { blurImage (image, radius, 4); }
void stackBlurRgb (juce::Image& image, int radius)           { blurImage (image, radius, 3); }
void stackBlurSingleChannel (juce::Image& image, int radius) { blurImage (image, radius, 1); }
