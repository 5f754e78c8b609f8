#include "standalone/audio/CountingCallback.h"
#include "standalone/audio/FakeAudioDevice.h"
#include "standalone/audio/devices/JackDeviceType.h"
#include "standalone/shell/HolderTestSupport.h"
#include "standalone/shell/OrvStandalonePluginHolder.h"
#include "ui/UiTestSupport.h"

#include "standalone/audio/threads/BoundedCall.h"

#include <gtest/gtest.h>

#include <memory>
#include <tuple>

// The JACK type's devices outlive a server that went away: libjack keeps calling the framework's
// device through the client it forgot, so deleting that device is a use after free. The type learns
// of the loss from the device's stop on the server's thread. Making, opening and closing a device
// are requests answered as messages: a server that hangs holds no call on the message thread.
namespace
{
using namespace standalonetest;
using juce::gravlok_standalone::BoundedCall;
using juce::gravlok_standalone::JackDeviceType;
using juce::gravlok_standalone::JackServerRead;
using standalonetest::FakeDeviceSetup;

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

    /** Made on the type's call, off the message thread. */
    std::atomic<FakeAudioDevice*> last { nullptr };
};

bool isOpening (juce::AudioIODevice& device) { return JackDeviceType::isStillOpening (device); }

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
        ASSERT_TRUE (uitest::pumpUntil ([&] { return made.last.load() != nullptr; })) << c.what;

        if (c.life == Life::serverGoneBeforeOpen)
            made.last.load()->loseServerLikeJack();

        juce::AudioSourcePlayer player;   // a callback, as the device manager starts its devices with

        if (c.life != Life::neverOpened)
        {
            EXPECT_EQ (device->open (1, 3, 48000.0, 256), juce::String()) << c.what;
            device->start (&player);
            ASSERT_TRUE (uitest::pumpUntil ([&] { return ! isOpening (*device); })) << c.what;
            EXPECT_EQ (device->isPlaying(), c.life != Life::serverGoneBeforeOpen) << c.what;
        }

        if (c.life == Life::lostWhileOpen)
            made.last.load()->loseServerLikeJack();

        device = nullptr;
        EXPECT_EQ (type.getNumKeptDevices(), c.kept) << c.what;
    }
}

/** Tells how often a type's device list was told changed. */
struct ListCounter : public juce::AudioIODeviceType::Listener
{
    void audioDeviceListChanged() override { ++changes; }
    int changes = 0;
};

/** A fake JACK driver whose server hangs on request: its devices' opens and closes, and the
    making of a device (which opens a libjack client), wait until the test lets them go. Its
    devices run 1024-frame blocks whatever is asked, as a JACK server does. */
class HangingType : public FakeAudioDeviceType
{
public:
    enum class Hang { none, make, open, close };

    explicit HangingType (Hang h) : FakeAudioDeviceType ("JACK", { { "system", {} } }), hang (h) {}
    ~HangingType() override { letGo(); }

    juce::AudioIODevice* createDevice (const juce::String&, const juce::String&) override
    {
        if (hang == Hang::make)
            wait();

        ++made;
        last = new Device (*this);
        return last;
    }

    void letGo() { server->signal(); }

    /** Calls the server holds now. */
    int getNumWaiting() const { return *waiting; }

    /** A fake device whose calls into the hung server wait. */
    class Device : public FakeAudioDevice
    {
    public:
        explicit Device (HangingType& type)
            : FakeAudioDevice ("system", "JACK", serverSetup()), hang (type.hang), driver (type) {}

        juce::String open (const juce::BigInteger& inputs, const juce::BigInteger& outputs, double rate, int size) override
        {
            if (hang == Hang::open)
                driver.wait();

            return FakeAudioDevice::open (inputs, outputs, rate, size);
        }

        void close() override
        {
            if (hang == Hang::close && isOpen())
                driver.wait();

            FakeAudioDevice::close();
        }

    private:
        static FakeDeviceSetup serverSetup()
        {
            FakeDeviceSetup setup;
            setup.fixedBufferSize = serverBlock;
            return setup;
        }

        const Hang hang;
        HangingType& driver;
    };

    static constexpr int serverBlock = 1024;

    const Hang hang;
    std::atomic<int> made { 0 };
    std::atomic<Device*> last { nullptr };

private:
    void wait()
    {
        ++*waiting;
        server->wait();
        --*waiting;
    }

    std::shared_ptr<juce::WaitableEvent> server = std::make_shared<juce::WaitableEvent> (true);
    std::shared_ptr<std::atomic<int>> waiting = std::make_shared<std::atomic<int>> (0);
};

/** Milliseconds the call took. */
template <typename Call>
juce::uint32 timed (Call&& call)
{
    const auto start = juce::Time::getMillisecondCounter();
    call();
    return juce::Time::getMillisecondCounter() - start;
}

/** One server block through the device's callback, as the server's thread would run it. */
bool runBlock (HangingType& driver)
{
    auto* device = driver.last.load();
    const float* inputs[] = { nullptr };
    return device != nullptr && device->process (inputs, 0, nullptr, 0, HangingType::serverBlock);
}

// The message thread asks and returns while the server holds the call; the device says it is
// opening, and plays once the server answers, prepared for the server's block, not the one asked.
// A close the server holds stops the callbacks at once.
TEST (JackDeviceType, ARequestReturnsWhileTheServerHoldsItAndTheDevicePlaysOnceItAnswers)
{
    struct Case { const char* what; HangingType::Hang hang; };
    const Case cases[] = {
        { "the client's open as the device is made", HangingType::Hang::make },
        { "the device's open", HangingType::Hang::open },
        { "the device's close, playing", HangingType::Hang::close },
    };

    for (const auto& c : cases)
    {
        auto hanging = std::make_unique<HangingType> (c.hang);
        auto& driver = *hanging;
        JackServerRead server (systemPorts);
        JackDeviceType type (std::move (hanging), server);
        type.scanForDevices();
        ASSERT_TRUE (uitest::pumpUntil ([&] { return type.getDeviceNames (false).contains ("system"); })) << c.what;
        const auto callsBefore = BoundedCall::getNumSetAside();
        CountingCallback callback;

        std::unique_ptr<juce::AudioIODevice> device (type.createDevice ("system", "system"));
        ASSERT_NE (device, nullptr) << c.what;
        EXPECT_EQ (device->getOutputChannelNames(), juce::StringArray ("playback_1")) << c.what << ": the server's last answer";
        EXPECT_EQ (device->open (1, 1, 48000.0, 256), juce::String()) << c.what;
        device->start (&callback);

        if (c.hang != HangingType::Hang::close)
        {
            ASSERT_TRUE (uitest::pumpUntil ([&] { return driver.getNumWaiting() == 1; })) << c.what;
            EXPECT_TRUE (isOpening (*device)) << c.what;
            EXPECT_TRUE (device->isPlaying()) << c.what << ": it plays once it has opened";
            EXPECT_EQ (callback.starts.load(), 0) << c.what << ": prepared before the server said its block";
            driver.letGo();
        }

        ASSERT_TRUE (uitest::pumpUntil ([&] { return callback.starts.load() == 1; })) << c.what;
        EXPECT_FALSE (isOpening (*device)) << c.what;
        EXPECT_EQ (callback.preparedFor.load(), HangingType::serverBlock) << c.what;
        EXPECT_EQ (device->getCurrentBufferSizeSamples(), HangingType::serverBlock) << c.what;
        EXPECT_TRUE (runBlock (driver)) << c.what;
        EXPECT_EQ (callback.blocks.load(), 1) << c.what;
        EXPECT_EQ (callback.mismatched.load(), 0) << c.what;

        device = nullptr;
        EXPECT_EQ (callback.stops.load(), 1) << c.what;
        EXPECT_FALSE (runBlock (driver)) << c.what << ": it still calls back";

        if (c.hang == HangingType::Hang::close)
        {
            ASSERT_TRUE (uitest::pumpUntil ([&] { return driver.getNumWaiting() == 1; })) << c.what;
            driver.letGo();
        }

        ASSERT_TRUE (uitest::pumpUntil ([&] { return BoundedCall::getNumSetAside() == callsBefore; })) << c.what;
    }
}

// While the server holds a call, what the player asks waits behind it on the same thread: any
// number of requests hold one thread, and once the server answers only the newest device is made.
TEST (JackDeviceType, RequestsWhileTheServerHoldsACallWaitOnOneThreadAndOnlyTheNewestIsMade)
{
    auto hanging = std::make_unique<HangingType> (HangingType::Hang::make);
    auto& driver = *hanging;
    JackServerRead server (systemPorts);
    JackDeviceType type (std::move (hanging), server);
    const auto callsBefore = BoundedCall::getNumSetAside();
    const auto threadsBefore = countThreads();
    CountingCallback callback;
    std::unique_ptr<juce::AudioIODevice> device;

    for (int i = 0; i < 40; ++i)
    {
        device.reset (type.createDevice ("system", "system"));
        EXPECT_EQ (device->open (1, 1, 48000.0, 256), juce::String()) << "request " << i;
        device->start (&callback);
        EXPECT_TRUE (uitest::runPostedMessages());
    }

    ASSERT_TRUE (uitest::pumpUntil ([&] { return driver.getNumWaiting() == 1; }));
    EXPECT_EQ (BoundedCall::getNumSetAside(), callsBefore + 1);
    EXPECT_LE (countThreads(), threadsBefore + 2) << "the calls' one, and one a sanitizer may start: never one a request";
    EXPECT_TRUE (isOpening (*device));

    driver.letGo();
    ASSERT_TRUE (uitest::pumpUntil ([&] { return callback.starts.load() == 1; }));
    EXPECT_EQ (driver.made.load(), 2) << "the one the server held, and the newest";
    EXPECT_TRUE (runBlock (driver));
    device = nullptr;
    ASSERT_TRUE (uitest::pumpUntil ([&] { return BoundedCall::getNumSetAside() == callsBefore; }));
    EXPECT_EQ (callback.starts.load(), callback.stops.load());
}

// A failure the server answers late is the device's word: it does not play, says why, and tells
// its type's listeners so the page and the status read it.
TEST (JackDeviceType, AnOpenThatFailsLateSaysWhy)
{
    JackServerRead server (systemPorts);
    FakeDeviceSetup refusing;
    refusing.openError = "Cannot connect to server socket";
    JackDeviceType type (std::make_unique<FakeAudioDeviceType> ("JACK", FakeAudioDeviceType::Devices { { "system", refusing } }), server);
    ListCounter listener;
    type.addListener (&listener);
    CountingCallback callback;
    std::unique_ptr<juce::AudioIODevice> device (type.createDevice ("system", "system"));
    EXPECT_EQ (device->open (1, 1, 48000.0, 256), juce::String());
    device->start (&callback);

    ASSERT_TRUE (uitest::pumpUntil ([&] { return ! isOpening (*device); }));
    EXPECT_EQ (JackDeviceType::getOpenFailure (*device), "Cannot connect to server socket");
    EXPECT_EQ (device->getLastError(), "Cannot connect to server socket");
    EXPECT_FALSE (device->isPlaying());
    EXPECT_EQ (callback.starts.load(), 0);
    EXPECT_GE (listener.changes, 1);
    type.removeListener (&listener);
}

/** A fake JACK driver whose devices, as the framework's do, post an update of their ports to the
    message thread (which runs it on the device) when their client is deactivated in close(): the
    update must never be pending as the device is deleted, or it may run during or after that. */
class PortUpdatingType : public FakeAudioDeviceType
{
public:
    PortUpdatingType() : FakeAudioDeviceType ("JACK", { { "system", {} } }) {}

    juce::AudioIODevice* createDevice (const juce::String&, const juce::String&) override { return new Device (*this); }

    std::atomic<int> deleted { 0 }, pendingAtDelete { 0 };

private:
    class Device : public FakeAudioDevice,
                   private juce::AsyncUpdater
    {
    public:
        explicit Device (PortUpdatingType& t) : FakeAudioDevice ("system", "JACK", {}), type (t) {}

        ~Device() override
        {
            if (isUpdatePending())
                ++type.pendingAtDelete;

            cancelPendingUpdate();
            ++type.deleted;
        }

        void close() override
        {
            if (isOpen())
                triggerAsyncUpdate();

            FakeAudioDevice::close();
        }

    private:
        void handleAsyncUpdate() override {}

        PortUpdatingType& type;
    };
};

// The framework's device is deleted on the type's calls' thread, and only once the message thread
// has handled the port update its close posted: while the message thread handles nothing, the
// device is not deleted with the update pending.
TEST (JackDeviceType, ADeviceIsDeletedOnlyOnceThePortUpdateItsClosePostedWasHandled)
{
    JackServerRead server (systemPorts);
    auto updating = std::make_unique<PortUpdatingType>();
    auto& driver = *updating;
    JackDeviceType type (std::move (updating), server);
    const auto callsBefore = BoundedCall::getNumSetAside();
    CountingCallback callback;
    std::unique_ptr<juce::AudioIODevice> device (type.createDevice ("system", "system"));
    EXPECT_EQ (device->open (1, 1, 48000.0, 256), juce::String());
    device->start (&callback);
    ASSERT_TRUE (uitest::pumpUntil ([&] { return callback.starts.load() == 1; }));

    // A second of the message thread handling nothing: the calls' thread may close and must not
    // delete.
    device = nullptr;

    for (const auto end = juce::Time::getMillisecondCounter() + 1000; driver.deleted.load() == 0 && juce::Time::getMillisecondCounter() < end;)
        juce::Thread::sleep (5);

    ASSERT_TRUE (uitest::pumpUntil ([&] { return driver.deleted.load() == 1 && BoundedCall::getNumSetAside() <= callsBefore; }))
        << driver.deleted.load() << " deleted, " << BoundedCall::getNumSetAside() - callsBefore << " calls out";
    EXPECT_EQ (driver.pendingAtDelete.load(), 0);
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

// The program's own clients are no devices, however the server numbered them: a client of an
// earlier device may still hold the name, and the next is "GRAVLOK-01". Listed, it came and went
// with each device made, and each change of the list made another.
TEST (JackDeviceType, ListsNoneOfTheProgramsOwnClients)
{
    JackServerRead server ([]
    {
        JackServerRead::Ports ports;

        for (const auto* client : { "system", "GRAVLOK", "GRAVLOK-01", "GRAVLOK-12", "GRAVLOK-Tuner", "GRAVLOK-" })
            for (const auto& [port, isOutput] : { std::pair { ":in_1", false }, { ":out_1", true } })
                ports.push_back ({ juce::String (client) + port, isOutput, false, true });

        return JackServerRead::Answer (ports);
    });

    JackDeviceType type (std::make_unique<CountingType>(), server);
    type.scanForDevices();
    ASSERT_TRUE (uitest::pumpUntil ([&] { return ! server.isAsking(); }));

    for (const auto wantInputs : { true, false })
        EXPECT_EQ (type.getDeviceNames (wantInputs), juce::StringArray ("system", "GRAVLOK-Tuner", "GRAVLOK-")) << wantInputs;
}

// An answer that comes after its asker went is dropped; the question's thread ends.
TEST (JackServerRead, AnAnswerAfterTheAskerWentIsDropped)
{
    auto letGo = std::make_shared<juce::WaitableEvent> (true);
    auto answered = std::make_shared<bool> (false);

    {
        JackServerRead server ([letGo] { letGo->wait(); return systemPorts(); });
        server.ask ([answered] (const JackServerRead::Answer&) { *answered = true; });
    }

    // The question's thread holds the read, and with it letGo, until it ends.
    letGo->signal();
    ASSERT_TRUE (uitest::pumpUntil ([&] { return letGo.use_count() == 1; }));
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

// The program's saved JACK device on a server that holds its open: the strip says it is opening
// while the open is out, and nothing once the device plays.
TEST (JackDeviceType, TheStripSaysASavedDeviceIsOpeningUntilItsOpenAnswered)
{
    auto hanging = std::make_unique<HangingType> (HangingType::Hang::open);
    auto& driver = *hanging;
    JackServerRead server (systemPorts);
    auto type = std::make_unique<JackDeviceType> (std::move (hanging), server);
    type->scanForDevices();
    ASSERT_TRUE (uitest::pumpUntil ([&] { return type->getDeviceNames (false).contains ("system"); }));

    juce::PropertySet settings;
    saveChosenDevice (settings, "JACK", "system", "1", "1");

    std::vector<std::unique_ptr<juce::AudioIODeviceType>> types;
    types.push_back (std::move (type));
    using juce::gravlok_standalone::OrvStandalonePluginHolder;
    OrvStandalonePluginHolder holder (&settings, false, {}, nullptr,
                                      juce::Array<OrvStandalonePluginHolder::PluginInOuts> (OrvStandalonePluginHolder::PluginInOuts { 1, 2 }),
                                      std::move (types));
    auto& follower = holder.getDeviceListFollower();
    auto& devices = holder.deviceManager;

    ASSERT_TRUE (uitest::pumpUntil ([&] { return follower.getMissingDeviceStatus() == "system is opening; it plays once it has."; }))
        << "status: " << follower.getMissingDeviceStatus();
    EXPECT_EQ (driver.getNumWaiting(), 1);

    driver.letGo();
    ASSERT_TRUE (uitest::pumpUntil ([&] { return follower.getMissingDeviceStatus().isEmpty(); }))
        << "status: " << follower.getMissingDeviceStatus();
    ASSERT_NE (devices.getCurrentAudioDevice(), nullptr);
    EXPECT_TRUE (devices.getCurrentAudioDevice()->isPlaying());
    EXPECT_FALSE (isOpening (*devices.getCurrentAudioDevice()));
    EXPECT_TRUE (runBlock (driver));
}
} // namespace
