#include "ProcessorTestSupport.h"
#include "StateTestSupport.h"
#include "TemporaryHome.h"

#include <algorithm>
#include <memory>
#include <new>
#include <ostream>
#include <thread>

// The host's play head is valid only while the host runs a block: a prepare, a restore or a tick
// of the message thread must never ask it, even after the host has destroyed it (the LV2 wrapper
// destroys its play head before the processor).

namespace
{
using namespace processortest;

constexpr double testRate = 48000.0;
constexpr int testBlock = 512;

/** A host's play head that fails the test when asked outside a block the test runs. */
struct BlockOnlyPlayHead : public juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (blockThread.load() != std::this_thread::get_id())
            ADD_FAILURE() << "the play head was asked outside a block";
        else
            ++callsInBlocks;

        PositionInfo info;
        info.setBpm (90.0);
        info.setIsPlaying (playing.load());
        return info;
    }

    std::atomic<std::thread::id> blockThread {};
    std::atomic<bool> playing { true };
    mutable std::atomic<int> callsInBlocks { 0 };
};

/** What a destroyed play head leaves behind in the test: any call through a stale pointer fails
    the test instead of reading freed memory. */
struct DestroyedPlayHead : public juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        ADD_FAILURE() << "the play head was asked after the host destroyed it";
        return {};
    }
};

/** The host's play head, destroyed in place while the processor still holds its address. */
class PlayHeadSlot
{
public:
    PlayHeadSlot() { new (storage) BlockOnlyPlayHead(); }
    ~PlayHeadSlot() { destroyed ? std::destroy_at (as<DestroyedPlayHead>()) : std::destroy_at (as<BlockOnlyPlayHead>()); }

    BlockOnlyPlayHead& head() { return *as<BlockOnlyPlayHead>(); }

    void destroy()
    {
        std::destroy_at (as<BlockOnlyPlayHead>());
        new (storage) DestroyedPlayHead();
        destroyed = true;
    }

private:
    template <typename Head>
    Head* as() { return std::launder (reinterpret_cast<Head*> (storage)); }

    alignas (BlockOnlyPlayHead) std::byte storage[std::max (sizeof (BlockOnlyPlayHead), sizeof (DestroyedPlayHead))];
    bool destroyed = false;
};

/** Blocks of silence, each run as the host runs it: the play head is valid for its length. */
void runBlocks (GravlokAudioProcessor& p, BlockOnlyPlayHead& head, int count)
{
    juce::AudioBuffer<float> buffer (2, testBlock);
    juce::MidiBuffer midi;

    for (int i = 0; i < count; ++i)
    {
        buffer.clear();
        head.blockThread = std::this_thread::get_id();
        p.processBlock (buffer, midi);
        head.blockThread = std::thread::id {};
    }
}

/** Saved with the delay on and synced to the host, so each block reads the tempo. */
juce::MemoryBlock syncedDelayState()
{
    GravlokAudioProcessor p;
    setPlain (p, "delayRackOn", 1.0f);
    setPlain (p, "delayRackSync", 1.0f);
    return statetest::saveState (p);
}

void settleMessageLoop (GravlokAudioProcessor& p)
{
    runMessageLoopUntil ([&] { return Access::startupDone (p) && ! Access::asyncUpdatePending (p); });
}

/** A refresh of the engine settings at the next block, as any parameter change asks. */
void askForRefresh (GravlokAudioProcessor& p)
{
    auto* gain = p.parameters.getParameter ("inputGain");
    gain->setValueNotifyingHost (gain->getValue() > 0.5f ? 0.25f : 0.75f);
}

//==============================================================================
TEST (ProcessorPlayHead, IsAskedOnlyInsideABlockWhichStillSeesTempoAndTransportStarts)
{
    const testsupport::ScopedTemporaryHome home;
    const auto state = syncedDelayState();
    BlockOnlyPlayHead head;

    {
        GravlokAudioProcessor p;
        p.setPlayHead (&head);

        // Prepared, then prepared again by the start-up tick's default load and by a restore,
        // all before the first block.
        p.prepareToPlay (testRate, testBlock);
        settleMessageLoop (p);
        statetest::restoreState (p, state);
        settleMessageLoop (p);
        ASSERT_EQ (head.callsInBlocks.load(), 0);

        // A transport already rolling at prepare is a start, taken by the first block only.
        runBlocks (p, head, 1);
        EXPECT_GT (head.callsInBlocks.load(), 0);
        EXPECT_TRUE (Access::settings (p).hostPlaying);
        EXPECT_TRUE (Access::settings (p).playbackStarted);
        EXPECT_LT (Access::settings (p).tempoBpm, 120.0f);

        runBlocks (p, head, 40);
        EXPECT_FALSE (Access::settings (p).playbackStarted);
        EXPECT_NEAR (Access::settings (p).tempoBpm, 90.0f, 1.0e-3f);

        // Stopped, then started again: the next refresh takes the start.
        head.playing = false;
        askForRefresh (p);
        runBlocks (p, head, 1);
        EXPECT_FALSE (Access::settings (p).hostPlaying);
        head.playing = true;
        askForRefresh (p);
        runBlocks (p, head, 1);
        EXPECT_TRUE (Access::settings (p).playbackStarted);
        askForRefresh (p);
        runBlocks (p, head, 1);
        EXPECT_FALSE (Access::settings (p).playbackStarted);

        // A restore while playing is no start.
        statetest::restoreState (p, state);
        settleMessageLoop (p);
        runBlocks (p, head, 1);
        EXPECT_TRUE (Access::settings (p).hostPlaying);
        EXPECT_FALSE (Access::settings (p).playbackStarted);

        // Prepared again, with and without a release: the rolling transport is a start again,
        // and an unreleased instance keeps the tempo its blocks read.
        for (const auto released : { false, true })
        {
            if (released)
                p.releaseResources();

            p.prepareToPlay (testRate, testBlock);
            settleMessageLoop (p);
            runBlocks (p, head, 1);
            EXPECT_TRUE (Access::settings (p).playbackStarted) << released;
            EXPECT_NEAR (Access::settings (p).tempoBpm, released ? 120.0f - 30.0f / 14400.0f : 90.0f, 1.0e-3f) << released;
        }

        p.releaseResources();
    }
}

struct TeardownCase
{
    const char* name;
    bool playedBefore, restored;
};

void PrintTo (const TeardownCase& c, std::ostream* os)
{
    *os << c.name;
}

class ProcessorPlayHeadTeardown : public ::testing::TestWithParam<TeardownCase> {};

// The host destroys its play head first, then frees the instance, with its message thread
// running in between: the start-up tick and a restore prepare again without the play head.
TEST_P (ProcessorPlayHeadTeardown, NeverAsksAPlayHeadTheHostDestroyed)
{
    const auto& c = GetParam();
    const testsupport::ScopedTemporaryHome home;
    const auto state = syncedDelayState();
    PlayHeadSlot slot;
    auto p = std::make_unique<GravlokAudioProcessor>();
    p->setPlayHead (&slot.head());
    p->prepareToPlay (testRate, testBlock);

    if (c.playedBefore)
    {
        runBlocks (*p, slot.head(), 20);
        EXPECT_GT (slot.head().callsInBlocks.load(), 0);
        p->releaseResources();
        p->prepareToPlay (testRate, testBlock);
    }

    slot.destroy();

    if (c.restored)
        statetest::restoreState (*p, state);

    settleMessageLoop (*p);
    p.reset();
}

INSTANTIATE_TEST_SUITE_P (Table, ProcessorPlayHeadTeardown, ::testing::Values (
    TeardownCase { "Tick", false, false },
    TeardownCase { "Restore", false, true },
    TeardownCase { "PlayedThenTick", true, false },
    TeardownCase { "PlayedThenRestore", true, true }),
    [] (const auto& info) { return std::string (info.param.name); });
} // namespace
