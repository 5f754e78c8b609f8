#pragma once

#include <atomic>

/** The 7170 amplifier stage card's values. The card writes them on the message thread and
    raises the processor's stage-card flag; the next full settings refresh copies them into the
    engine settings. Not parameters and not saved: every processor starts from these defaults.

    Relaxed atomics: the audio thread reads while the card writes, and a refresh that catches a
    half-finished edit is put right by the flag the card raises after it.
*/
struct Amp7170StageValues
{
    template <typename T>
    struct Field
    {
        explicit Field (T initial) noexcept : value (initial) {}

        T load() const noexcept { return value.load (std::memory_order_relaxed); }
        void store (T newValue) noexcept { value.store (newValue, std::memory_order_relaxed); }
        Field& operator= (T newValue) noexcept { store (newValue); return *this; }
        operator T() const noexcept { return load(); }

    private:
        std::atomic<T> value;
    };

    Field<float> s1 { 2.3f };
    Field<float> s2 { 1.3f };
    Field<float> s3 { 2.0f };
    Field<bool> s4StageOn { true };
    Field<float> s4Gain { 0.9f };
    Field<float> s4Sat { 2.3f };
    Field<float> s0Gain { 0.0f };
    Field<float> hpfAfterS1Hz { 150.0f };    // replaces "preampHighPassFreq" while the 7170 channel is selected
    Field<float> lpfAfterS1Hz { 7500.0f };   // replaces "preampLowPassFreq" while the 7170 channel is selected
    Field<float> stageFreqA { 350.0f };
    Field<float> stageFreqB { 2300.0f };
    Field<float> inverterGain { 1.1f };
    Field<float> stageGainC { 1.25f };
    Field<float> preBloomMult { 0.3f };
    Field<float> postBloomMult { 0.3f };
    Field<bool> newTriode { true };
    Field<bool> hideCabEqText { true };
    Field<int> midPosition { 4 };            // "PRE S3", "POST S3", "POST BLOOM", "POST PI", "POST PA"
    Field<int> trebleMode { 0 };             // "BELL", "SHELF"

    static_assert (std::atomic<float>::is_always_lock_free && std::atomic<int>::is_always_lock_free
                   && std::atomic<bool>::is_always_lock_free);
};
