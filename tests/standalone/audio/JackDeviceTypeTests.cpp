#include "standalone/audio/FakeAudioDevice.h"
#include "standalone/audio/JackDeviceType.h"
#include "standalone/shell/OrvStandalonePluginHolder.h"
#include "ui/UiTestSupport.h"

#include "standalone/audio/BoundedCall.h"

#include <gtest/gtest.h>

#include <memory>
#include <tuple>

// The JACK type's devices outlive a server that went away: libjack keeps calling the framework's
// device through the client it forgot, so deleting that device is a use after free. The type learns
// of the loss from the device's stop on the server's thread.
namespace
{
using namespace standalonetest;
using juce::gravlok_standalone::BoundedCall;
using juce::gravlok_standalone::JackDeviceType;
using juce::gravlok_standalone::JackServerRead;

/** A server with one client, "system", that captures and plays. */
JackServerRead::Answer systemPorts()
{
    return JackServerRead::Ports { { "system:capture_1", true, true, true }, { "system:playback_1", false, true, true } };
}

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
        JackServerRead server (systemPorts);
        JackDeviceType type (std::move (counting), server);
        EXPECT_EQ (type.getTypeName(), "JACK") << c.what;
        type.scanForDevices();
        ASSERT_TRUE (uitest::pumpUntil ([&] { return type.getDeviceNames (false).contains ("system"); })) << c.what;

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

/** A fake JACK driver whose server hangs on request: its devices' opens and closes, and the
    making of a device (which opens a libjack client), wait until the test lets them go. */
class HangingType : public FakeAudioDeviceType
{
public:
    enum class Hang { none, make, open, close };

    explicit HangingType (Hang h) : FakeAudioDeviceType ("JACK", { { "system", {} } }), hang (h) {}
    ~HangingType() override { letGo(); }

    juce::AudioIODevice* createDevice (const juce::String&, const juce::String&) override
    {
        if (hang == Hang::make)
            server->wait();

        last = new Device (*this);
        return last;
    }

    void letGo() { server->signal(); }

    /** A fake device whose calls into the hung server wait. */
    class Device : public FakeAudioDevice
    {
    public:
        explicit Device (HangingType& type)
            : FakeAudioDevice ("system", "JACK", {}), hang (type.hang), server (type.server) {}

        juce::String open (const juce::BigInteger& inputs, const juce::BigInteger& outputs, double rate, int size) override
        {
            if (hang == Hang::open)
                server->wait();

            return FakeAudioDevice::open (inputs, outputs, rate, size);
        }

        void close() override
        {
            if (hang == Hang::close)
                server->wait();

            FakeAudioDevice::close();
        }

    private:
        const Hang hang;
        std::shared_ptr<juce::WaitableEvent> server;
    };

    const Hang hang;
    std::shared_ptr<juce::WaitableEvent> server = std::make_shared<juce::WaitableEvent> (true);
    Device* last = nullptr;
};

/** Counts what reaches the program from a device. */
struct CountingCallback : public juce::AudioIODeviceCallback
{
    void audioDeviceIOCallbackWithContext (const float* const*, int, float* const*, int, int,
                                           const juce::AudioIODeviceCallbackContext&) override { ++blocks; }
    void audioDeviceAboutToStart (juce::AudioIODevice*) override { ++starts; }
    void audioDeviceStopped() override { ++stops; }

    std::atomic<int> blocks { 0 }, starts { 0 }, stops { 0 };
};

/** Milliseconds the call took. */
template <typename Call>
juce::uint32 timed (Call&& call)
{
    const auto start = juce::Time::getMillisecondCounter();
    call();
    return juce::Time::getMillisecondCounter() - start;
}

// A hung server holds the message thread no longer than the wait it is given, and what hangs is
// set aside: never deleted, never calling the program again, even once the server goes on.
TEST (JackDeviceType, ADeviceWhoseServerHangsIsSetAsideInTime)
{
    struct Case { const char* what; HangingType::Hang hang; bool made, opened; int setAside; };
    const Case cases[] = {
        { "the client's open as the device is made", HangingType::Hang::make, false, false, 0 },
        { "the device's open", HangingType::Hang::open, true, false, 1 },
        { "the device's close, playing", HangingType::Hang::close, true, true, 1 },
    };

    for (const auto& c : cases)
    {
        auto hanging = std::make_unique<HangingType> (c.hang);
        auto& driver = *hanging;
        JackDeviceType type (std::move (hanging));
        const auto callsSetAside = BoundedCall::getNumSetAside();
        CountingCallback callback;
        std::unique_ptr<juce::AudioIODevice> device;

        EXPECT_LT (timed ([&] { device.reset (type.createDevice ("system", "system")); }), 3900u) << c.what;
        ASSERT_EQ (device != nullptr, c.made) << c.what;

        if (device != nullptr)
        {
            juce::String error;
            EXPECT_LT (timed ([&] { error = device->open (1, 3, 48000.0, 256); }), 3900u) << c.what;
            EXPECT_EQ (error.isEmpty(), c.opened) << c.what;

            device->start (&callback);
            EXPECT_EQ (callback.starts.load(), c.opened ? 1 : 0) << c.what;
            EXPECT_LT (timed ([&] { device = nullptr; }), 1900u) << c.what;
            EXPECT_EQ (callback.stops.load(), callback.starts.load()) << c.what;
        }

        EXPECT_EQ (type.getNumSetAsideDevices(), c.setAside) << c.what;
        EXPECT_EQ (BoundedCall::getNumSetAside(), callsSetAside + 1) << c.what;

        driver.letGo();
        ASSERT_TRUE (uitest::pumpUntil ([&] { return BoundedCall::getNumSetAside() == callsSetAside; })) << c.what;

        if (c.made)
        {
            const float* inputs[] = { nullptr };
            EXPECT_FALSE (driver.last->process (inputs, 0, nullptr, 0, 256)) << c.what << ": it still calls back";
            EXPECT_EQ (callback.blocks.load(), 0) << c.what;
        }
    }
}

// Once a call was late, the server is asked nothing more until that call comes back: no click
// waits on it again, and it holds one thread, not one a click.
TEST (JackDeviceType, WhileALateCallIsInsideTheServerNothingMoreIsAskedOfIt)
{
    auto hanging = std::make_unique<HangingType> (HangingType::Hang::open);
    auto& driver = *hanging;
    JackDeviceType type (std::move (hanging));
    const auto callsSetAside = BoundedCall::getNumSetAside();
    std::unique_ptr<juce::AudioIODevice> late (type.createDevice ("system", "system"));
    std::unique_ptr<juce::AudioIODevice> other (type.createDevice ("system", "system"));
    ASSERT_NE (late, nullptr);
    ASSERT_NE (other, nullptr);
    EXPECT_TRUE (late->open (1, 3, 48000.0, 256).isNotEmpty());

    juce::String error;
    std::unique_ptr<juce::AudioIODevice> made;
    EXPECT_LT (timed ([&] { error = other->open (1, 3, 48000.0, 256); }), 100u);
    EXPECT_EQ (error, "The JACK server does not answer");
    EXPECT_LT (timed ([&] { made.reset (type.createDevice ("system", "system")); }), 100u);
    EXPECT_EQ (made, nullptr);
    EXPECT_LT (timed ([&] { other = nullptr; late = nullptr; }), 100u);
    EXPECT_EQ (BoundedCall::getNumSetAside(), callsSetAside + 1);

    driver.letGo();
    ASSERT_TRUE (uitest::pumpUntil ([&] { return BoundedCall::getNumSetAside() == callsSetAside; }));
    made.reset (type.createDevice ("system", "system"));
    ASSERT_NE (made, nullptr);
    EXPECT_TRUE (made->open (1, 3, 48000.0, 256).isEmpty());
}

/** A JACK server that answers only once the test lets it, counting the questions it is asked. */
struct HeldServer
{
    HeldServer()
        : read ([this]
          {
              ++questions;
              letGo->wait();
              return answer;
          })
    {
    }

    ~HeldServer() { letGo->signal(); }

    std::shared_ptr<juce::WaitableEvent> letGo = std::make_shared<juce::WaitableEvent> (true);
    std::atomic<int> questions { 0 };
    JackServerRead::Answer answer = systemPorts();
    JackServerRead read;
};

/** Tells how often a type's device list was told changed. */
struct ListCounter : public juce::AudioIODeviceType::Listener
{
    void audioDeviceListChanged() override { ++changes; }
    int changes = 0;
};

// A scan is a question: it returns at once however long the server takes, one question is out at
// a time whoever asks, and its answer, however late, names the devices and tells the listeners.
TEST (JackDeviceType, AScanOfAServerThatDoesNotAnswerReturnsAtOnceAndItsLateAnswerIsUsed)
{
    HeldServer server;
    JackDeviceType type (std::make_unique<CountingType>(), server.read);
    ListCounter listener;
    type.addListener (&listener);
    auto pageAnswers = 0;

    for (int i = 0; i < 5; ++i)
    {
        EXPECT_LT (timed ([&] { type.scanForDevices(); }), 100u) << "scan " << i;
        server.read.ask ([&] (const JackServerRead::Answer& answer) { pageAnswers += answer.has_value() ? 1 : 0; });
    }

    ASSERT_TRUE (uitest::pumpUntil ([&] { return server.questions.load() == 1; }));
    EXPECT_TRUE (server.read.isAsking());
    EXPECT_TRUE (type.getDeviceNames (false).isEmpty());
    EXPECT_EQ (listener.changes, 0);

    // As a paused server answers once it goes on.
    server.letGo->signal();
    ASSERT_TRUE (uitest::pumpUntil ([&] { return ! server.read.isAsking(); }));
    EXPECT_EQ (type.getDeviceNames (false), juce::StringArray ("system"));
    EXPECT_EQ (type.getDeviceNames (true), juce::StringArray ("system"));
    EXPECT_EQ (listener.changes, 1);
    EXPECT_EQ (pageAnswers, 5);
    EXPECT_EQ (server.questions.load(), 1);

    // The same answer again changes nothing; a server gone empties the list.
    for (const auto& [answer, names, changes] : { std::tuple { systemPorts(), 1, 1 }, std::tuple { JackServerRead::Answer(), 0, 2 } })
    {
        server.answer = answer;
        type.scanForDevices();
        ASSERT_TRUE (uitest::pumpUntil ([&] { return ! server.read.isAsking(); }));
        EXPECT_EQ (type.getDeviceNames (false).size(), names);
        EXPECT_EQ (listener.changes, changes);
    }

    type.removeListener (&listener);
}

// An answer that comes after its asker went is dropped; the question's thread ends.
TEST (JackServerRead, AnAnswerAfterTheAskerWentIsDropped)
{
    const auto before = BoundedCall::getNumSetAside();
    auto letGo = std::make_shared<juce::WaitableEvent> (true);
    auto answered = std::make_shared<bool> (false);

    {
        JackServerRead server ([letGo] { letGo->wait(); return systemPorts(); });
        server.ask ([answered] (const JackServerRead::Answer&) { *answered = true; });
    }

    letGo->signal();
    ASSERT_TRUE (uitest::pumpUntil ([&] { return BoundedCall::getNumSetAside() == before; }));
    ASSERT_TRUE (uitest::runPostedMessages());
    EXPECT_FALSE (*answered);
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
