#include "ProcessorTestSupport.h"

#include "support/AllocationCounter.h"

#include <functional>

// The host's bypass as the processor plays it: the input delayed by the latency it reports, on
// every output, with a fade at each toggle and the chain kept running underneath.
namespace
{
using AmpCore::OversamplingChoice;
using processortest::setLayout;

constexpr int blockSize = 512;

struct Layout
{
    const char* name;
    juce::AudioChannelSet in, out;
};

const Layout layouts[] { { "mono-mono", juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono() },
                         { "mono-stereo", juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo() },
                         { "stereo-stereo", juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo() } };

const Layout& monoToStereo = layouts[1];

struct Render
{
    juce::AudioBuffer<float> input, output;
};

/** What a block starts with: whether it is bypassed, after any change the test makes first. */
using BlockStart = std::function<bool (GravlokAudioProcessor&, int block)>;

/** What the inputs carry: noise shows any wrong delay at once; low sines move so little from one
    sample to the next that a click stands out. The second input differs, so a swapped channel shows. */
enum class Input
{
    noise,
    sines
};

/** The input played through the processor block by block; the whole signal is made first. */
Render render (GravlokAudioProcessor& p, Input kind, int numBlocks, const BlockStart& start, bool countAllocations = false)
{
    const auto ins = p.getTotalNumInputChannels();
    const auto outs = p.getTotalNumOutputChannels();
    const auto length = numBlocks * blockSize;
    Render r { juce::AudioBuffer<float> (ins, length), juce::AudioBuffer<float> (outs, length) };
    juce::Random random (37);

    for (int ch = 0; ch < ins; ++ch)
        for (int i = 0; i < length; ++i)
            r.input.setSample (ch, i, kind == Input::noise
                                          ? 0.3f * (random.nextFloat() * 2.0f - 1.0f)
                                          : 0.3f * (float) std::sin (juce::MathConstants<double>::twoPi * 110.0 * (ch + 1) * i / processortest::Access::sampleRate (p)));

    juce::AudioBuffer<float> block (std::max (ins, outs), blockSize);
    juce::MidiBuffer midi;
    std::int64_t allocations = 0;

    for (int b = 0; b < numBlocks; ++b)
    {
        const auto bypassed = start (p, b);
        block.clear();

        for (int ch = 0; ch < ins; ++ch)
            block.copyFrom (ch, 0, r.input, ch, b * blockSize, blockSize);

        {
            const testsupport::ScopedAllocationCount count;

            if (bypassed)
                p.processBlockBypassed (block, midi);
            else
                p.processBlock (block, midi);

            allocations += count.allocations();
        }

        for (int ch = 0; ch < outs; ++ch)
            r.output.copyFrom (ch, b * blockSize, block, ch, 0, blockSize);
    }

    EXPECT_TRUE (! countAllocations || allocations == 0) << allocations << " allocations";

    return r;
}

/** Samples in [from, to) where an output is not the input it carries (the last input there is)
    delayed by exactly delay samples. */
int samplesOffTheDelayedInput (const Render& r, int from, int to, int delay)
{
    int wrong = 0;

    for (int ch = 0; ch < r.output.getNumChannels(); ++ch)
    {
        const auto source = std::min (ch, r.input.getNumChannels() - 1);

        for (int i = from; i < to; ++i)
            if (r.output.getSample (ch, i) != (i >= delay ? r.input.getSample (source, i - delay) : 0.0f))
                ++wrong;
    }

    return wrong;
}

float largestStep (const juce::AudioBuffer<float>& b, int from, int to)
{
    auto largest = 0.0f;

    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        for (int i = std::max (1, from); i < to; ++i)
            largest = std::max (largest, std::abs (b.getSample (ch, i) - b.getSample (ch, i - 1)));

    return largest;
}

std::unique_ptr<GravlokAudioProcessor> prepared (const Layout& layout, OversamplingChoice choice, double rate)
{
    auto p = std::make_unique<GravlokAudioProcessor>();
    EXPECT_TRUE (setLayout (*p, layout.in, layout.out)) << layout.name;
    p->setOversampling (choice);
    p->prepareToPlay (rate, blockSize);
    return p;
}

int fadeBlocks (double rate)
{
    return (int) std::ceil (rate * HostBypass::fadeSeconds / blockSize);
}
} // namespace

TEST (ProcessorBypass, PlaysTheInputDelayedByTheReportedLatencyOnEveryOutput)
{
    for (const auto rate : { 48000.0, 96000.0 })
    {
        for (const auto& layout : layouts)
        {
            for (const auto choice : AmpCore::oversamplingChoices)
            {
                SCOPED_TRACE (juce::String (rate) + " " + layout.name + " " + AmpCore::oversamplingName (choice));
                auto p = prepared (layout, choice, rate);
                EXPECT_EQ (p->getLatencySamples(), AmpCore::oversamplingLatency (choice, rate));

                const auto r = render (*p, Input::noise, 12, [] (auto&, int) { return true; });
                EXPECT_EQ (samplesOffTheDelayedInput (r, 0, r.output.getNumSamples(), p->getLatencySamples()), 0);
                p->releaseResources();
            }
        }
    }
}

TEST (ProcessorBypass, ToggledItNeitherClicksNorMovesInTime)
{
    constexpr int numBlocks = 60;
    const auto fade = fadeBlocks (48000.0);
    const auto isBypassed = [] (int block) { return (block >= 12 && block < 30) || block >= 42; };

    auto reference = prepared (monoToStereo, OversamplingChoice::x4, 48000.0);
    const auto processed = render (*reference, Input::sines, numBlocks, [] (auto&, int) { return false; });

    auto toggled = prepared (monoToStereo, OversamplingChoice::x4, 48000.0);
    const auto r = render (*toggled, Input::sines, numBlocks, [&] (auto&, int block) { return isBypassed (block); }, true);
    const auto delay = toggled->getLatencySamples();
    ASSERT_GT (delay, 0);

    // Once a fade is over: exactly the dry input in time, or exactly what the chain plays alone.
    for (const auto& [from, to] : { std::pair { 0, 12 }, std::pair { 30 + fade, 42 } })
        for (int ch = 0; ch < 2; ++ch)
            for (int i = from * blockSize; i < to * blockSize; ++i)
                ASSERT_EQ (r.output.getSample (ch, i), processed.output.getSample (ch, i)) << ch << ":" << i;

    for (const auto& [from, to] : { std::pair { 12 + fade, 30 }, std::pair { 42 + fade, numBlocks } })
        EXPECT_EQ (samplesOffTheDelayedInput (r, from * blockSize, to * blockSize, delay), 0) << from;

    // Across each toggle no sample moves further than the processed or the dry signal moves there alone.
    for (const auto toggle : { 12, 30, 42 })
    {
        auto worst = 0.0f;

        for (int ch = 0; ch < 2; ++ch)
        {
            for (int i = toggle * blockSize - 8; i < (toggle + fade + 1) * blockSize; ++i)
            {
                const auto dry = [&] (int at) { return r.input.getSample (0, at - delay); };
                const auto own = std::max (std::abs (processed.output.getSample (ch, i) - processed.output.getSample (ch, i - 1)),
                                           std::abs (dry (i) - dry (i - 1)));
                worst = std::max (worst, std::abs (r.output.getSample (ch, i) - r.output.getSample (ch, i - 1)) - own);
            }
        }

        std::cout << "toggle at block " << toggle << ": largest step beyond the signals' own " << worst << std::endl;
        EXPECT_LE (worst, 0.002f) << toggle;
    }
}

TEST (ProcessorBypass, KeepsTheDelayRightWhenTheOversamplingChangesWhileBypassed)
{
    const std::pair<int, OversamplingChoice> changes[] { { 10, OversamplingChoice::off }, { 20, OversamplingChoice::x2 },
                                                         { 30, OversamplingChoice::x8 } };
    const auto fade = fadeBlocks (48000.0);

    auto p = prepared (monoToStereo, OversamplingChoice::x4, 48000.0);
    std::vector<int> latencyAt;
    const auto r = render (*p, Input::sines, 40, [&] (auto& processor, int block)
    {
        for (const auto& [at, choice] : changes)
            if (block == at)
                processor.setOversampling (choice);

        latencyAt.push_back (processor.getLatencySamples());
        return true;
    });

    EXPECT_EQ (latencyAt[9], 4);

    for (int from = 0; from < 40; from += 10)
    {
        const auto settled = from == 0 ? 0 : from + fade;
        EXPECT_EQ (samplesOffTheDelayedInput (r, settled * blockSize, (from + 10) * blockSize, latencyAt[(size_t) from]), 0)
            << "from block " << from << ", delay " << latencyAt[(size_t) from];
    }

    const auto ownSteps = largestStep (r.input, 0, r.input.getNumSamples());
    EXPECT_LE (largestStep (r.output, 0, r.output.getNumSamples()), ownSteps + 0.002f);
}
