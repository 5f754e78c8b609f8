#pragma once

#include "standalone/audio/alsa/AlsaProperties.h"
#include "standalone/audio/alsa/AlsaSession.h"

#include <juce_audio_devices/juce_audio_devices.h>

namespace juce::gravlok_standalone
{
/** An ALSA device, by its capture and playback ids. Nothing here waits on ALSA: its properties
    are read, and each opening of its streams is opened, played and closed, by threads of their
    own (an AlsaSession), none of them waited for. A device plays once it has opened; one whose
    sound server hangs calls back no more and is left to its thread when closed; one that fails
    (pulled out, a server gone, an open that failed) tells its callback through audioDeviceError.
    It calls back only after real input or output moved, so a device that no longer plays never
    looks as if it did. Message thread, but for the callbacks. */
class AlsaDevice : public AudioIODevice
{
public:
    /** Why a device whose properties have not come yet does not open: it is tried again once they
        have (the driver's device list tells). */
    static constexpr const char* notAnsweredMessage = "The device did not answer in time; it is tried again once it does.";

    /** inputName: the listed name of its input, where that is another device than its output. */
    AlsaDevice (const String& deviceName, const String& typeName, const String& inputId, const String& outputId,
                std::shared_ptr<AlsaProperties> knownProperties = std::make_shared<AlsaProperties>(),
                const String& inputName = {});
    ~AlsaDevice() override;

    /** Whether the device is one of these whose properties have not come yet, or whose streams
        are still opening: one that plays once it has, not one that failed. */
    static bool isStillOpening (AudioIODevice& device);

    /** Why its streams did not open, where that came after its open returned (busy by then);
        empty while they open, once they played, or for another driver's device. */
    static String getOpenFailure (AudioIODevice& device);

    /** Whether both are ALSA devices opening a stream of the same id: on a card that takes one
        client at a time, the one does not open while the other plays. */
    static bool sharesAStream (AudioIODevice& first, AudioIODevice& second);

    /** Its name for messages: quoted, with its input's where that is another device. */
    String describe() const;

    const String& getInputId() const noexcept  { return inputId; }
    const String& getOutputId() const noexcept { return outputId; }

    /** Whether its streams go through a sound server's ALSA plug-in (PulseAudio's or PipeWire's,
        by name or as ALSA's configured default), which keeps up only with larger buffers. Read
        with its properties, never waited for: no until they have come (it opens only once they have). */
    bool goesThroughSoundServer();

    StringArray getOutputChannelNames() override     { takeProperties(); return outputNames; }
    StringArray getInputChannelNames() override      { takeProperties(); return inputNames; }
    Array<double> getAvailableSampleRates() override { takeProperties(); return sampleRates; }
    Array<int> getAvailableBufferSizes() override    { takeProperties(); return bufferSizes; }

    /** 512 when the device runs it, else the offered size nearest it. */
    int getDefaultBufferSize() override                { return nearestOfferedBufferSize (512); }

    String open (const BigInteger& inputChannels, const BigInteger& outputChannels,
                 double sampleRate, int bufferSizeSamples) override;
    void close() override;
    bool isOpen() override                           { return session != nullptr; }
    void start (AudioIODeviceCallback* callback) override;
    void stop() override;
    bool isPlaying() override                        { return started && session != nullptr && ! session->hasFailed(); }
    String getLastError() override;

    /** The period the streams run: the offered one nearest the size asked, told before they open. */
    int getCurrentBufferSizeSamples() override       { return bufferSize; }
    /** Before its first open, the rate it would open at (preferredAlsaRate), which the device
        manager takes on a first start where no rate is asked. */
    double getCurrentSampleRate() override           { return sampleRate > 0.0 ? sampleRate : preferredAlsaRate (sampleRates); }
    int getCurrentBitDepth() override;
    BigInteger getActiveOutputChannels() const override;
    BigInteger getActiveInputChannels() const override;
    int getOutputLatencyInSamples() override         { return session != nullptr ? session->getOutputLatency() : 0; }
    int getInputLatencyInSamples() override          { return session != nullptr ? session->getInputLatency() : 0; }
    int getXRunCount() const noexcept override       { return session != nullptr ? session->getXRunCount() : 0; }

    /** Of the xruns, those the program made (AlsaSession::getLateXRunCount). */
    int getLateXRunCount() const noexcept            { return session != nullptr ? session->getLateXRunCount() : 0; }

    /** The output's dropouts (its xruns and each correction of its distance) and whether its
        clock runs apart from the input's (AlsaSession). */
    int getOutputDropoutCount() const noexcept       { return session != nullptr ? session->getOutputDropoutCount() : 0; }
    bool runsOnSeparateClocks() const noexcept       { return session != nullptr && session->runsOnSeparateClocks(); }

private:
    /** The properties as known now, once they have come (not waited for). */
    void takeProperties();
    int nearestOfferedBufferSize (int size);

    const String inputId, outputId, inputName;
    const std::shared_ptr<AlsaProperties> knownProperties;
    StringArray inputNames, outputNames;
    Array<double> sampleRates;
    Array<int> bufferSizes;
    AlsaProperties::Pair properties;
    String unsharedRates;

    std::shared_ptr<AlsaSession> session;
    AlsaSession::Request sessionRequest;   // what the session was started for
    AudioIODeviceCallback* callback = nullptr;
    double sampleRate = 0.0;
    int bufferSize = 0;
    bool started = false;
    String openError;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AlsaDevice)
};
} // namespace juce::gravlok_standalone
