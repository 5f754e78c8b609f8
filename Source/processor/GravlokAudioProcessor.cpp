#include "processor/GravlokAudioProcessor.h"

GravlokAudioProcessor::GravlokAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "GravlokParameters", {})
{
}

GravlokAudioProcessor::~GravlokAudioProcessor() = default;

void GravlokAudioProcessor::prepareToPlay (double, int) {}

void GravlokAudioProcessor::releaseResources() {}

void GravlokAudioProcessor::processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) {}

bool GravlokAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();

    if (out != juce::AudioChannelSet::mono() && out != juce::AudioChannelSet::stereo())
        return false;

    return in == out || (in == juce::AudioChannelSet::mono() && out == juce::AudioChannelSet::stereo());
}

juce::AudioProcessorEditor* GravlokAudioProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new GravlokAudioProcessor();
}
