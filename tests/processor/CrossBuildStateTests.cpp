#include "processor/CrossBuildState.h"
#include "processor/GravlokAudioProcessor.h"

#include <gtest/gtest.h>

// The state the standalone program saves is the processor's own blob. CTest runs this first and
// hands the bytes to the VST3 load test, which checks that the plug-in build writes the same
// bytes for the same settings and restores these unchanged.
TEST (CrossBuildState, TheProcessorWritesAStableStateForTheOtherBuilds)
{
    GravlokAudioProcessor processor;
    auto& parameters = processor.getParameters();

    for (const auto& change : crossBuildParameterChanges)
        parameters[change.index]->setValueNotifyingHost (change.normalisedValue);

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);

    GravlokAudioProcessor restored;
    restored.setStateInformation (saved.getData(), (int) saved.getSize());
    juce::MemoryBlock savedAgain;
    restored.getStateInformation (savedAgain);
    EXPECT_EQ (saved, savedAgain);

    const auto exchange = juce::SystemStats::getEnvironmentVariable ("GRAVLOK_STATE_EXCHANGE", {});
    if (exchange.isNotEmpty())
    {
        ASSERT_TRUE (juce::File (exchange).replaceWithData (saved.getData(), saved.getSize()));
    }
}
