#pragma once

#include "PartitionedConvolver.h"
#include "UserIRBank.h"
#include <juce_dsp/juce_dsp.h>
#include <array>
#include <atomic>
#include <memory>
#include <vector>

namespace AmpCore
{

/** Convolves one cabinet path of one channel with a factory or user impulse response.

    New convolution engines are built, loaded and primed on the message thread, handed to the
    audio thread through one atomic pointer and crossfaded in with a raised cosine of about
    5 ms. The audio thread hands replaced engines back through two fixed rings, and only the
    message thread frees them: the audio thread never builds, loads, frees, allocates or locks. */
class CabConvolver
{
public:
    CabConvolver();
    ~CabConvolver();

    //==============================================================================
    /** One channel, positive rate and block size; anything else leaves the convolver unprepared
        and silent. Allocates: message thread, while no block is processed. */
    void prepare (const juce::dsp::ProcessSpec& processSpec);

    /** Prepared, with both engine slots, buffers and the crossfade table in place. */
    bool isReady() const noexcept;

    /** Drops the pending engine, frees retired ones and goes silent until the next initial load
        or adoption. Message thread, while no block is processed. */
    void reset();

    /** Address of the processor's shared user list; set before prepare. */
    void setUserIRList (UserIRBank::ListSlot* slot) noexcept     { userList = slot; }

    /** Clamped to the factory catalogue; the next rebuild builds it. Any thread. */
    void setFactoryIndex (int index) noexcept;
    int getFactoryIndex() const noexcept                          { return factoryIndex.load (std::memory_order_relaxed); }

    /** 1-based position in the user list, or 0 for the factory response. Message thread. */
    void setUserIR (int index) noexcept;
    void clearUserIR() noexcept                                   { setUserIR (0); }
    int getUserIRIndex() const noexcept                           { return userIndex.load (std::memory_order_relaxed); }

    /** Builds the selected response straight into the current slot, without a crossfade, and
        fades it in over 50 ms. Message thread, after prepare, while no block is processed. */
    void loadInitial (int factoryIndex);

    /** Frees retired engines, then builds and hands over a new engine when the selection
        changed. A hand-over not yet adopted is replaced, or withdrawn when the selection is back
        to what plays: the newest selection is always what plays next. Message thread. */
    void rebuild();

    /** True while a selection awaits a build that rebuild() would make. Message thread. */
    bool needsRebuild() const noexcept;

    /** Frees the engines and holders the audio thread has retired. Message thread. */
    void releaseRetired() noexcept;

    /** One mono block in place, at most the prepared block size. Audio thread. */
    void process (float* samples, int numSamples) noexcept;

    /** The same for a context; anything but one channel is silenced. */
    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept;

    //==============================================================================
    /** Samples of a crossfade at the prepared rate. */
    int getCrossfadeLength() const noexcept                       { return crossfadeLength; }
    bool isPlaying() const noexcept                               { return playing.load(); }
    bool hasPendingEngine() const noexcept                        { return pendingHolder.load() != nullptr; }
    int getEngineRingDrops() const noexcept                       { return engineRing.getDrops(); }
    int getHolderRingDrops() const noexcept                       { return holderRing.getDrops(); }

    /** Engines built since construction, by initial loads and rebuilds. Message thread. */
    int getEnginesBuilt() const noexcept                          { return enginesBuilt; }

    //==============================================================================
    /** Objects retired by the audio thread and freed by the message thread: one producer, one
        consumer, 256 slots of which at most 255 are used. When full, the producer counts a drop
        and abandons the object, because freeing it on the audio thread is worse than a leak. */
    template <typename Item>
    class RetireRing
    {
    public:
        static constexpr int size = 256;

        ~RetireRing()                                               { drain(); }

        /** Audio thread. */
        void retire (Item* item) noexcept
        {
            if (item == nullptr)
                return;

            const auto w = write.load (std::memory_order_relaxed);
            const auto next = (w + 1) % size;

            if (next == read.load (std::memory_order_acquire))
            {
                drops.fetch_add (1);
                return;
            }

            slots[(size_t) w].store (item, std::memory_order_relaxed);
            write.store (next, std::memory_order_release);
        }

        /** Message thread: frees everything retired so far. */
        void drain() noexcept
        {
            auto r = read.load (std::memory_order_relaxed);
            const auto w = write.load (std::memory_order_acquire);

            for (; r != w; r = (r + 1) % size)
                delete slots[(size_t) r].exchange (nullptr);

            read.store (r, std::memory_order_release);
        }

        int getDrops() const noexcept                               { return drops.load(); }

    private:
        std::array<std::atomic<Item*>, size> slots {};
        std::atomic<int> write { 0 }, read { 0 }, drops { 0 };
    };

private:
    struct EngineHolder
    {
        std::unique_ptr<PartitionedConvolver> engine;
        bool isUser = false;
        uint32_t factoryIndex = 0;
        int userIndex = 0;
        uint32_t userGeneration = 0, listVersion = 0;
    };

    /** What the current selection asks for, read on the message thread. */
    struct Selection
    {
        int userIndex = 0;
        uint32_t userGeneration = 0, listVersion = 0;
        UserIRBank::ListPtr list;

        bool wantsUser() const noexcept     { return userIndex >= 1 && list != nullptr; }
        bool userBuildable() const noexcept;
    };

    /** The response of an engine as a selection asks for it. */
    struct Record
    {
        bool isUser = false;
        int factoryIndex = 0, userIndex = 0;
        uint32_t userGeneration = 0, listVersion = 0;

        void take (const EngineHolder& holder) noexcept;
    };

    Selection readSelection() const;
    bool matches (const Record& record, const Selection& selection) const noexcept;
    bool isBuilt (const Selection& selection) const noexcept;
    bool wouldPublish (const Selection& selection) const noexcept;
    bool withdrawPendingFor (const Selection& selection) noexcept;

    std::unique_ptr<EngineHolder> buildFor (const Selection& selection, int factory);
    std::unique_ptr<EngineHolder> buildFactoryEngine (int index);
    std::unique_ptr<EngineHolder> buildUserEngine (const Selection& selection);
    std::unique_ptr<PartitionedConvolver> makeEngine (const float* response, int length, double responseRate);
    std::unique_ptr<PartitionedConvolver> makeUnitEngine();
    void finishEngine (PartitionedConvolver& engine);
    void publishPendingEngine (std::unique_ptr<EngineHolder> holder) noexcept;
    void dropPendingHolder() noexcept;
    int clampFactoryIndex (int index) const noexcept;

    void adoptPendingEngine() noexcept;
    void processCrossfade (float* samples, int numSamples) noexcept;
    void applyFadeIn (float* samples, int numSamples) noexcept;

    std::array<std::unique_ptr<PartitionedConvolver>, 2> engines;
    int standbySlot = 1;
    UserIRBank::ListSlot* userList = nullptr;
    std::atomic<bool> playing { false };
    std::atomic<int> factoryIndex { 1 };
    std::atomic<int> userIndex { 0 };
    std::atomic<uint32_t> userGeneration { 0 };
    // The newest engine handed over (or loaded), and the one the audio thread had adopted
    // before it, which plays until the newest is adopted.
    Record handedOver, adopted;
    std::atomic<EngineHolder*> pendingHolder { nullptr };
    bool prepared = false;
    RetireRing<PartitionedConvolver> engineRing;
    RetireRing<EngineHolder> holderRing;
    bool fadeInArmed = false;
    int fadeInRemaining = 0, fadeInLength = 0;
    float fadeInGain = 0.0f;
    int crossfadeLength = 0, crossfadeActive = 0, crossfadePosition = 0;
    std::vector<float> crossfadeTable;
    juce::AudioBuffer<float> scratch, warmUpBuffer;
    int warmUpLength = 0;
    juce::dsp::ProcessSpec processSpec { 0.0, 0, 0 };
    int largestCall = 0;
    const int numFactoryCabs;
    int enginesBuilt = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CabConvolver)
};

} // namespace AmpCore
