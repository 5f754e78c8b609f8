/*
 * Plays a low E sine through a prepared processor in 512-sample blocks with the tuner running,
 * then polls the tuner reading until it settles on that note. This is done at an ordinary and a
 * high sample rate, with a new processor for each.
 */
#include "engine/TunerTestSupport.h"
#include "processor/GravlokAudioProcessor.h"

#include <gtest/gtest.h>

#include <chrono>

namespace
{
using Clock = std::chrono::steady_clock;

double millisecondsSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

TEST (ProcessorTuner, LocksOnTheGuitarInputAtHighRates)
{
    for (double rate : { 44100.0, 192000.0 })
    {
        GravlokAudioProcessor processor;
        processor.prepareToPlay (rate, 512);
        processor.startTuner();

        const auto tone = tunertest::sine (rate, 82.41, 1.0);
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;

        for (size_t position = 0; position + 512 <= tone.size(); position += 512)
        {
            // Refilled for every block, since processBlock writes its output over the input.
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                buffer.copyFrom (ch, 0, tone.data() + position, 512);

            processor.processBlock (buffer, midi);

            // Real time is not needed, but the queue holds only 0.45 s.
            if (position % (size_t) (rate * 0.2) < 512)
                juce::Thread::sleep (30);
        }

        const auto start = Clock::now();
        auto r = processor.getTunerReading();

        // Ends at the first valid reading of note 40; after two seconds it gives up and the
        // expectations below report the last reading.
        while (! (r.valid && r.midiNote == 40) && millisecondsSince (start) < 2000.0)
        {
            juce::Thread::sleep (2);
            r = processor.getTunerReading();
        }

        EXPECT_TRUE (r.valid) << rate;
        EXPECT_EQ (r.midiNote, 40) << rate;
        // 82.41 Hz is about 0.07 cents above note 40 with A at 440 Hz, so the target is computed
        // rather than taken as zero.
        EXPECT_NEAR (r.cents, AmpCore::TunerAnalyser::centsFrom (82.41, 40, 440.0), 2.0) << rate;
        processor.stopTuner();
    }
}
} // namespace
