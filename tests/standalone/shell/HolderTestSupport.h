#pragma once

#include "processor/GravlokAudioProcessor.h"
#include "standalone/audio/FakeAudioDevice.h"
#include "standalone/audio/alsa/AlsaDevice.h"
#include "standalone/audio/devices/StandaloneDeviceRules.h"
#include "standalone/shell/OrvStandalonePluginHolder.h"
#include "support/AllocationCounter.h"
#include "ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace standalonetest
{
using juce::gravlok_standalone::OrvStandalonePluginHolder;

constexpr int testBlockSize = 128;
constexpr double testSampleRate = 48000.0;

/** Writes a device choice into the settings, as the program saves it. */
inline void saveChosenDevice (juce::PropertySet& settings, const juce::String& type, const juce::String& device,
                              const juce::String& inputChannels, const juce::String& outputChannels)
{
    juce::XmlElement chosen ("DEVICESETUP");
    chosen.setAttribute ("deviceType", type);
    chosen.setAttribute ("audioOutputDeviceName", device);
    chosen.setAttribute ("audioInputDeviceName", device);
    chosen.setAttribute ("audioDeviceInChans", inputChannels);
    chosen.setAttribute ("audioDeviceOutChans", outputChannels);
    settings.setValue ("audioSetup", &chosen);
}

/** The program's preferred setup: 128 samples, input channel 0, default outputs. */
inline juce::AudioDeviceManager::AudioDeviceSetup preferredSetup()
{
    juce::AudioDeviceManager::AudioDeviceSetup setup;
    setup.bufferSize = testBlockSize;
    setup.inputChannels.setBit (0);
    setup.useDefaultInputChannels = false;
    return setup;
}

/** A holder on the given drivers with the settings it is given (not owned), built the way the
    program builds it: the preferred setup, one input and two outputs, the device rules applied. */
inline std::unique_ptr<OrvStandalonePluginHolder> makeHolder (juce::PropertySet* settings,
                                                             std::vector<std::unique_ptr<juce::AudioIODeviceType>> types)
{
    const auto setup = preferredSetup();
    auto holder = std::make_unique<OrvStandalonePluginHolder> (settings, false, juce::String(), &setup,
                                                               juce::Array<OrvStandalonePluginHolder::PluginInOuts> (OrvStandalonePluginHolder::PluginInOuts { 1, 2 }),
                                                               std::move (types));
    juce::gravlok_standalone::configureStandaloneAudioDevice (holder->getDeviceOwner(), settings, 1, 2);
    return holder;
}

/** Waits for the takes that ended to be closed by the recorder's closer, then delivers what
    their ends tell to the message thread. */
inline bool closeEndedTakes (OrvStandalonePluginHolder& holder)
{
    return holder.getRecorder().waitUntilClosed (30000) && uitest::runPostedMessages();
}

/** Ends the holder's take as STOP does, and waits until its files are closed and its end told. */
inline bool stopTake (OrvStandalonePluginHolder& holder)
{
    holder.stopRecording (true, {});
    return closeEndedTakes (holder);
}

/** The drivers of a machine with one ALSA card, "Fake Device", and the given JACK driver. */
inline std::vector<std::unique_ptr<juce::AudioIODeviceType>> alsaAndJack (std::unique_ptr<juce::AudioIODeviceType> jack)
{
    std::vector<std::unique_ptr<juce::AudioIODeviceType>> types;
    types.push_back (std::make_unique<FakeAudioDeviceType> ("ALSA", FakeAudioDeviceType::Devices { { "Fake Device", {} } }));
    types.push_back (std::move (jack));
    return types;
}

/** A holder on one fake device with the settings it is given (not owned), built the way the
    program builds it (device rules applied) and driven by hand: process() is one device cycle
    with a mono input and a stereo output. */
class HolderHarness
{
public:
    explicit HolderHarness (juce::PropertySet* settings = nullptr, FakeDeviceSetup device = {},
                            bool withDevice = true, FakeAudioDeviceType::Devices otherDevices = {})
    {
        const auto setup = preferredSetup();
        FakeAudioDeviceType::Devices devices;

        if (withDevice)
            devices.push_back ({ "Fake Device", device });

        devices.insert (devices.end(), otherDevices.begin(), otherDevices.end());

        holder = std::make_unique<OrvStandalonePluginHolder> (settings, false, juce::String(), &setup,
                                                              juce::Array<OrvStandalonePluginHolder::PluginInOuts> (OrvStandalonePluginHolder::PluginInOuts { 1, 2 }),
                                                              fakeTypes (std::move (devices)));
        juce::gravlok_standalone::configureStandaloneAudioDevice (holder->getDeviceOwner(), settings, 1, 2);
    }

    FakeAudioDevice& device() const
    {
        auto* fake = currentFakeDevice (holder->deviceManager);
        jassert (fake != nullptr);
        return *fake;
    }

    /** Switches the input live at once (the value's listener otherwise waits for the message loop). */
    void goLive()
    {
        holder->shouldMuteInput = false;
        holder->valueChanged (holder->shouldMuteInput);
    }

    /** One cycle through the device; the outputs are appended to left and right. */
    void process (const float* input, int numSamples, std::vector<float>& left, std::vector<float>& right)
    {
        std::vector<float> l ((size_t) numSamples), r ((size_t) numSamples);
        const float* ins[] = { input };
        float* outs[] = { l.data(), r.data() };
        EXPECT_TRUE (device().process (ins, 1, outs, 2, numSamples));
        left.insert (left.end(), l.begin(), l.end());
        right.insert (right.end(), r.begin(), r.end());
    }

    /** One cycle straight into the holder's callback; returns the heap allocations it made. */
    std::int64_t allocationsOfOneCallback (const float* input, float* left, float* right, int numSamples)
    {
        const float* ins[] = { input };
        float* outs[] = { left, right };
        const testsupport::ScopedAllocationCount count;
        holder->audioDeviceIOCallbackWithContext (ins, 1, outs, 2, numSamples, {});
        return count.allocations();
    }

    GravlokAudioProcessor& processor() const { return *dynamic_cast<GravlokAudioProcessor*> (holder->processor.get()); }

    float parameter (const juce::String& id) const
    {
        return processor().parameters.getRawParameterValue (id)->load();
    }

    void setParameter (const juce::String& id, float plainValue) const
    {
        auto* p = processor().parameters.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (plainValue));
    }

    std::unique_ptr<OrvStandalonePluginHolder> holder;
};

/** A HOME of the test's own for its scope, whose .asoundrc adds the suite's ALSA fixture to the
    devices given. */
struct FixtureAlsaHome
{
    explicit FixtureAlsaHome (const std::function<juce::String (const juce::File& home)>& devices)
    {
        home.createDirectory();
        home.getChildFile (".asoundrc").replaceWithText ("pcm_type.gravlok_vanishing { lib \"" GRAVLOK_VANISHING_ALSA_DEVICE "\" }\n"
                                                         + devices (home));
        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        snd_config_update_free_global();   // read again, with this HOME's .asoundrc
    }

    ~FixtureAlsaHome()
    {
        ::setenv ("HOME", previousHome.toRawUTF8(), 1);
        snd_config_update_free_global();
    }

    const juce::TemporaryFile folder;
    const juce::File home = folder.getFile();
    const juce::String previousHome = juce::SystemStats::getEnvironmentVariable ("HOME", {});
};

/** A sine whose samples are exact 24-bit values, so a 24-bit file holds them unchanged. */
inline std::vector<float> exactSine (int numSamples, double frequency, int startSample = 0, float amplitude = 0.5f)
{
    std::vector<float> samples ((size_t) numSamples);

    for (int i = 0; i < numSamples; ++i)
    {
        const auto x = amplitude * std::sin (juce::MathConstants<double>::twoPi * frequency * (startSample + i) / testSampleRate);
        samples[(size_t) i] = (float) (std::round (x * 8388608.0) / 8388608.0);
    }

    return samples;
}

/** A folder of its own under the temporary HOME, deleted afterwards. */
struct ScopedFolder
{
    ScopedFolder() : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                                 .getChildFile ("gravlok-takes-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64())))
    {
        folder.createDirectory();
    }

    ~ScopedFolder() { folder.deleteRecursively(); }

    juce::File folder;
};

/** The whole file, or an empty buffer when it cannot be read. */
struct WavContents
{
    juce::AudioBuffer<float> samples;
    double sampleRate = 0.0;
    int bitsPerSample = 0;
};

inline WavContents readWav (const juce::File& file)
{
    WavContents contents;
    juce::WavAudioFormat format;
    auto stream = file.createInputStream();

    if (stream == nullptr)
        return contents;

    if (std::unique_ptr<juce::AudioFormatReader> reader { format.createReaderFor (stream.release(), true) })
    {
        contents.samples.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&contents.samples, 0, (int) reader->lengthInSamples, 0, true, true);
        contents.sampleRate = reader->sampleRate;
        contents.bitsPerSample = (int) reader->bitsPerSample;
    }

    return contents;
}
} // namespace standalonetest
