/*
 * Checks that a newly constructed, unprepared processor reports its name and two channels each
 * way.
 */
#include "processor/GravlokAudioProcessor.h"

#include <gtest/gtest.h>

TEST (ProcessorSmoke, CreatesWithNameAndStereoBuses)
{
    GravlokAudioProcessor processor;
    EXPECT_EQ (processor.getName(), juce::String ("GRAVLOK"));
    EXPECT_EQ (processor.getTotalNumInputChannels(), 2);
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 2);
}
