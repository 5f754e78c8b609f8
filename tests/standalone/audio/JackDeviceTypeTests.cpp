#include "standalone/audio/FakeAudioDevice.h"
#include "standalone/audio/JackDeviceType.h"
#include "standalone/shell/OrvStandalonePluginHolder.h"

#include <gtest/gtest.h>

// The JACK type's devices outlive a server that went away: libjack keeps calling the framework's
// device through the client it forgot, so deleting that device is a use after free. The type learns
// of the loss from the device's stop on the server's thread.
namespace
{
using namespace standalonetest;
using juce::gravlok_standalone::JackDeviceType;

/** A fake driver that tells which devices it made still exist. */
class CountingType : public FakeAudioDeviceType
{
public:
    CountingType() : FakeAudioDeviceType ("JACK", { { "system", {} } }) {}

    juce::AudioIODevice* createDevice (const juce::String& output, const juce::String& input) override
    {
        auto* device = FakeAudioDeviceType::createDevice (output, input);
        last = dynamic_cast<FakeAudioDevice*> (device);
        return device;
    }

    FakeAudioDevice* last = nullptr;
};

TEST (JackDeviceType, KeepsOnlyADeviceThatLostItsServer)
{
    enum class Life { lostWhileOpen, closedWithServer, neverOpened, serverGoneBeforeOpen };

    struct Case { const char* what; Life life; int kept; };
    const Case cases[] = {
        { "the server went away while it was open", Life::lostWhileOpen, 1 },
        { "closed with its server still there", Life::closedWithServer, 0 },
        { "made and never opened", Life::neverOpened, 0 },
        { "its server was gone before it opened", Life::serverGoneBeforeOpen, 0 },
    };

    for (const auto& c : cases)
    {
        auto counting = std::make_unique<CountingType>();
        auto& made = *counting;
        JackDeviceType type (std::move (counting));
        EXPECT_EQ (type.getTypeName(), "JACK") << c.what;

        std::unique_ptr<juce::AudioIODevice> device (type.createDevice ("system", "system"));
        ASSERT_NE (device, nullptr) << c.what;
        EXPECT_EQ (type.getIndexOfDevice (device.get(), false), 0) << c.what;

        if (c.life == Life::serverGoneBeforeOpen)
            made.last->loseServerLikeJack();

        juce::AudioSourcePlayer player;   // a callback, as the device manager starts its devices with

        if (c.life != Life::neverOpened && device->open (1, 3, 48000.0, 256).isEmpty())
            device->start (&player);

        if (c.life == Life::lostWhileOpen)
            made.last->loseServerLikeJack();

        device = nullptr;
        EXPECT_EQ (type.getNumKeptDevices(), c.kept) << c.what;
    }
}

TEST (JackDeviceType, TheHolderUsesItForThePlatformsJack)
{
    juce::gravlok_standalone::OrvStandalonePluginHolder::DeviceManager manager;
    juce::OwnedArray<juce::AudioIODeviceType> types;
    manager.createAudioDeviceTypes (types);

    int jackTypes = 0;

    for (auto* type : types)
        if (type->getTypeName() == "JACK")
        {
            ++jackTypes;
            EXPECT_NE (dynamic_cast<JackDeviceType*> (type), nullptr);
        }

    EXPECT_EQ (jackTypes, 1) << "the framework was built with JACK";
    EXPECT_GT (types.size(), 1) << "ALSA beside it";
}
} // namespace
