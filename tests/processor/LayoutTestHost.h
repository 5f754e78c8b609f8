/*
 * Wraps the parameter layout in a do-nothing audio processor, so that tests can read and set its
 * parameters. Constructing the host hands the layout to the value tree state, which registers each
 * parameter with the processor; tests then look parameters up by id. Audio, programs and saved
 * state are stubbed out.
 */
#pragma once

#include "processor/ParameterLayout.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace testsupport
{
/** The bare processor a parameter layout needs to become live parameters, so the layout
    can be tested without the real processor and its engines.
*/
class LayoutTestHost : public juce::AudioProcessor
{
public:
    /** The layout as the processor builds it, sized by the real factory catalogue. */
    LayoutTestHost()
        : state (*this, nullptr, "GravlokParameters", createParameterLayout())
    {
    }

    // Builds the layout for a chosen number of factory cabs, so a test need not depend on the real
    // catalogue's size.
    explicit LayoutTestHost (int factoryCabCount)
        : state (*this, nullptr, "GravlokParameters", createParameterLayout (factoryCabCount))
    {
    }

    // The id must be one the layout declares, since a reference cannot report a missing parameter.
    // The processor owns the result, so it must not outlive this host.
    juce::RangedAudioParameter& parameter (const juce::String& id)
    {
        auto* found = state.getParameter (id);
        jassert (found != nullptr);
        return *found;
    }

    const juce::String getName() const override                      { return "LayoutTestHost"; }
    void prepareToPlay (double, int) override                        {}
    void releaseResources() override                                 {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override                     { return 0.0; }
    bool acceptsMidi() const override                                { return false; }
    bool producesMidi() const override                               { return false; }
    juce::AudioProcessorEditor* createEditor() override              { return nullptr; }
    bool hasEditor() const override                                  { return false; }
    // JUCE expects at least one program, even from a processor that has none to offer.
    int getNumPrograms() override                                    { return 1; }
    int getCurrentProgram() override                                 { return 0; }
    void setCurrentProgram (int) override                            {}
    const juce::String getProgramName (int) override                 { return {}; }
    void changeProgramName (int, const juce::String&) override       {}
    void getStateInformation (juce::MemoryBlock&) override           {}
    void setStateInformation (const void*, int) override             {}

    // Being a member, it is destroyed before the AudioProcessor base that owns the parameters, so
    // it can still detach from them.
    juce::AudioProcessorValueTreeState state;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LayoutTestHost)
};
} // namespace testsupport
