#pragma once

#include "standalone/audio/AlsaPcm.h"

#include <juce_audio_devices/juce_audio_devices.h>

namespace juce::gravlok_standalone
{
/** An ALSA device, by its capture and playback ids, driven by a thread of its own that waits for
    the device in short slices. A device whose sound server stalls or is paused stops calling back
    until it goes on (it never blocks, so closing it always takes a moment, and its thread is never
    killed); one that fails for good (pulled out, a server gone for good) tells its callback through
    audioDeviceError and calls back no more. It calls back only after real input or output moved, so
    a device that no longer plays never looks as if it did. */
class AlsaDevice : public AudioIODevice,
                   private Thread
{
public:
    AlsaDevice (const String& deviceName, const String& typeName, const String& inputId, const String& outputId);
    ~AlsaDevice() override;

    const String& getInputId() const noexcept  { return inputId; }
    const String& getOutputId() const noexcept { return outputId; }

    /** Whether its streams go through a sound server's ALSA plug-in (PulseAudio's or PipeWire's,
        by name or as ALSA's configured default), which keeps up only with larger buffers. */
    bool goesThroughSoundServer() const;

    StringArray getOutputChannelNames() override     { return outputNames; }
    StringArray getInputChannelNames() override      { return inputNames; }
    Array<double> getAvailableSampleRates() override { return sampleRates; }
    Array<int> getAvailableBufferSizes() override;
    int getDefaultBufferSize() override              { return 512; }

    String open (const BigInteger& inputChannels, const BigInteger& outputChannels,
                 double sampleRate, int bufferSizeSamples) override;
    void close() override;
    bool isOpen() override                           { return opened; }
    void start (AudioIODeviceCallback* callback) override;
    void stop() override;
    bool isPlaying() override                        { return started && ! failed.load(); }
    String getLastError() override;

    int getCurrentBufferSizeSamples() override       { return bufferSize; }
    double getCurrentSampleRate() override           { return sampleRate; }
    int getCurrentBitDepth() override;
    BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    BigInteger getActiveInputChannels() const override  { return activeInputs; }
    int getOutputLatencyInSamples() override         { return output != nullptr ? output->getLatency() : 0; }
    int getInputLatencyInSamples() override          { return input != nullptr ? input->getLatency() : 0; }
    int getXRunCount() const noexcept override;

private:
    void run() override;
    bool pass();
    bool carriesOn (const AlsaPcm& pcm, AlsaPcm::Outcome outcome);
    void fail (const String& message);
    String openStreams (const BigInteger& inputChannels, BigInteger outputChannels);

    const String inputId, outputId;
    StringArray inputNames, outputNames;
    Array<double> sampleRates;
    unsigned int minInputs = 0, maxInputs = 0, minOutputs = 0, maxOutputs = 0;

    std::unique_ptr<AlsaPcm> input, output;
    AudioBuffer<float> inputBuffer, outputBuffer;
    Array<const float*> inputsForCallback;
    Array<float*> outputsForCallback;
    BigInteger activeInputs, activeOutputs;
    double sampleRate = 0.0;
    int bufferSize = 0;
    bool opened = false, started = false;

    std::atomic<bool> keepGoing { false }, failed { false };
    CriticalSection callbackLock;
    AudioIODeviceCallback* callback = nullptr;
    String failure, openError;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AlsaDevice)
};
} // namespace juce::gravlok_standalone
