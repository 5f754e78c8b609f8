#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// One JUCE start-up for the whole binary: message manager, timers and the default look-and-feel.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    const juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
