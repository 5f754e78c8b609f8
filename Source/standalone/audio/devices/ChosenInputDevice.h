#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

namespace juce::gravlok_standalone
{
/** An open device as the processor player is shown it: everything is the device's own, except
    that exactly the one chosen input channel is active (none when the device has no input), and
    the active outputs are the ones the processor plays. A driver may switch on more or fewer
    channels than were asked for (JACK turns on exactly the ports that have a connection, none
    at first); the player would then ask the processor for a layout it refuses. Lives only for
    the player's audioDeviceAboutToStart. */
class ChosenInputDevice final : public AudioIODevice
{
public:
    /** chosenChannel is the device's input channel index, or -1 for none. */
    ChosenInputDevice (AudioIODevice& device, int chosenChannel, const BigInteger& playedOutputs);

    /** The outputs the processor plays of those the driver activated: the lowest maxOutputs of
        them, or with none active the first maxOutputs, as if they all had a connection. */
    static BigInteger findPlayedOutputs (const BigInteger& activeOutputs, int maxOutputs);

    /** Where the channel's samples lie among the channels the driver delivers (its active ones,
        in order): the number of active channels below it, or -1 when it is not active. */
    static int findSlot (const BigInteger& activeInputs, int channel);

    StringArray getOutputChannelNames() override                { return device.getOutputChannelNames(); }
    StringArray getInputChannelNames() override                 { return device.getInputChannelNames(); }
    Array<double> getAvailableSampleRates() override            { return device.getAvailableSampleRates(); }
    Array<int> getAvailableBufferSizes() override               { return device.getAvailableBufferSizes(); }
    int getDefaultBufferSize() override                         { return device.getDefaultBufferSize(); }
    String open (const BigInteger&, const BigInteger&, double, int) override { return "Not a device to open"; }
    void close() override                                       {}
    bool isOpen() override                                      { return device.isOpen(); }
    void start (AudioIODeviceCallback*) override                {}
    void stop() override                                        {}
    bool isPlaying() override                                   { return device.isPlaying(); }
    String getLastError() override                              { return device.getLastError(); }
    int getCurrentBufferSizeSamples() override                  { return device.getCurrentBufferSizeSamples(); }
    double getCurrentSampleRate() override                      { return device.getCurrentSampleRate(); }
    int getCurrentBitDepth() override                           { return device.getCurrentBitDepth(); }
    BigInteger getActiveOutputChannels() const override         { return outputs; }
    BigInteger getActiveInputChannels() const override          { return activeInputs; }
    int getOutputLatencyInSamples() override                    { return device.getOutputLatencyInSamples(); }
    int getInputLatencyInSamples() override                     { return device.getInputLatencyInSamples(); }

private:
    AudioIODevice& device;
    BigInteger activeInputs, outputs;

    JUCE_DECLARE_NON_COPYABLE (ChosenInputDevice)
};
} // namespace juce::gravlok_standalone
