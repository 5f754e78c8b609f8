#include "standalone/audio/devices/JackDeviceType.h"
#include "standalone/shell/HolderTestSupport.h"
#include "standalone/shell/StandaloneSettingsComponent.h"
#include "ui/PictureStore.h"
#include "ui/UiTestSupport.h"

#include <cstdio>

namespace
{
using namespace standalonetest;
using namespace juce::gravlok_standalone;

/** The longest the message thread went without running a 10 ms timer, while it lives. */
struct MessageThreadProbe : private juce::Timer
{
    MessageThreadProbe() { last = juce::Time::getMillisecondCounterHiRes(); startTimer (10); }
    ~MessageThreadProbe() override { stopTimer(); }

    void timerCallback() override
    {
        const auto now = juce::Time::getMillisecondCounterHiRes();
        longestGapMs = juce::jmax (longestGapMs, now - last);
        last = now;
    }

    double last = 0.0, longestGapMs = 0.0;
};

/** Collects what the program writes to its log. */
struct LogLines : public juce::Logger
{
    LogLines() { previous = juce::Logger::getCurrentLogger(); juce::Logger::setCurrentLogger (this); }
    ~LogLines() override { juce::Logger::setCurrentLogger (previous); }
    void logMessage (const juce::String& message) override { const juce::ScopedLock sl (lock); lines.add (message); }

    juce::StringArray get() const { const juce::ScopedLock sl (lock); return lines; }

    juce::Logger* previous = nullptr;
    juce::CriticalSection lock;
    juce::StringArray lines;
};

/** The time the message thread takes to run one call. */
template <typename Call>
double millisecondsOf (Call call)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    call();
    return juce::Time::getMillisecondCounterHiRes() - start;
}

ChosenDevice savedDevice (juce::PropertySet& settings)
{
    return readChosenDevice (settings.getXmlValue (audioSetupKey).get());
}

ChosenDevice alsaDevice (juce::PropertySet& settings)
{
    return readChosenDevice (readDriverSetup (&settings, "ALSA").get());
}

/** The longest the message thread may go unanswered while a choice is followed, on a loaded
    machine (its own work there takes tens of milliseconds): the framework's type switch alone
    sleeps 1.5 s. */
constexpr double longestHoldMs = 500.0;
} // namespace

// The driver box set to JACK while the settings name an ALSA device, with and without a server:
// JACK stays the driver for well over two rounds of the list follower, nothing switches back to
// the ALSA device, the choice is saved beside the ALSA device (kept for a switch back), and no
// switch holds the message thread.
TEST (DeviceChoice, JackChosenInTheDriverBoxIsNotFoughtOverAndHoldsNothing)
{
    for (const auto serverRuns : { false, true })
    {
        JackServerRead server ([serverRuns]
        {
            return serverRuns ? JackServerRead::Answer (JackServerRead::Ports { { "system:capture_1", true, true, true },
                                                                                { "system:playback_1", false, true, true },
                                                                                { "system:playback_2", false, true, true } })
                              : JackServerRead::Answer();
        });
        auto driver = std::make_unique<FakeAudioDeviceType> ("JACK", serverRuns ? FakeAudioDeviceType::Devices { { "system", {} } }
                                                                        : FakeAudioDeviceType::Devices {});
        auto* made = driver.get();
        auto jack = std::make_unique<JackDeviceType> (std::move (driver), server);
        jack->scanForDevices();
        ASSERT_TRUE (uitest::pumpUntil ([&server] { return ! server.isAsking(); }));

        juce::PropertySet settings;
        saveChosenDevice (settings, "ALSA", "Fake Device", "1", "11");
        settings.setValue (preferredDriverKey, "ALSA");
        auto holder = makeHolder (&settings, alsaAndJack (std::move (jack)));
        auto& devices = holder->deviceManager;
        const auto pictures = PictureStore::share();
        auto card = std::make_unique<StandaloneSettingsComponent> (*holder, 1, 2);
        ASSERT_EQ (devices.getCurrentAudioDeviceType(), "ALSA");
        ASSERT_NE (currentFakeDevice (devices), nullptr);
        ASSERT_TRUE (uitest::pumpUntil ([&server] { return ! server.isAsking(); }));

        const LogLines log;
        MessageThreadProbe probe;
        auto& driverBox = card->getSelector().getDriverTypeBox();
        const auto jackId = 2;   // the driver box lists the drivers in their order
        const auto clickMs = millisecondsOf ([&] { driverBox.setSelectedId (jackId, juce::sendNotificationSync); });

        EXPECT_LT (clickMs, longestHoldMs) << "server runs: " << serverRuns;
        EXPECT_EQ (settings.getValue (preferredDriverKey), "JACK");

        // Each round of the follower, and a JACK answer or two, without a switch back.
        const auto watchUntil = juce::Time::getMillisecondCounter() + 3 * DeviceListFollower::checkIntervalMs;
        auto leftJack = false;

        while (juce::Time::getMillisecondCounter() < watchUntil)
        {
            pumpMessages (20);
            leftJack = leftJack || devices.getCurrentAudioDeviceType() != "JACK";
        }

        std::printf ("server runs: %d; the click held the message thread %.0f ms, its longest wait since %.0f ms\n",
                     (int) serverRuns, clickMs, probe.longestGapMs);
        EXPECT_FALSE (leftJack) << "server runs: " << serverRuns;
        EXPECT_LT (probe.longestGapMs, longestHoldMs) << "server runs: " << serverRuns;
        EXPECT_EQ (alsaDevice (settings), (ChosenDevice { "ALSA", "Fake Device", "Fake Device" })) << "server runs: " << serverRuns;

        if (serverRuns)
        {
            // Saved once a server block has gone through it.
            ASSERT_TRUE (uitest::pumpUntil ([&]
            {
                auto* device = devices.getCurrentAudioDevice();
                return device != nullptr && device->isPlaying() && ! JackDeviceType::isStillOpening (*device) && made->lastMade.load() != nullptr;
            }));
            EXPECT_TRUE (deliverPeriod (made->lastMade.load()));
            EXPECT_TRUE (uitest::pumpUntil ([&] { return savedDevice (settings) == ChosenDevice { "JACK", "system", "system" }; }))
                << "saved: " << savedDevice (settings).type << " " << savedDevice (settings).output;
        }

        for (const auto& line : log.get())
        {
            EXPECT_FALSE (line.endsWith ("did not open: ")) << line;
            EXPECT_FALSE (line.contains ("Fake Device")) << line;
        }

        card = nullptr;
        holder->saveAudioDeviceState();   // the quit's
        EXPECT_EQ (settings.getValue (preferredDriverKey), "JACK");
        EXPECT_EQ (alsaDevice (settings), (ChosenDevice { "ALSA", "Fake Device", "Fake Device" }));
        EXPECT_EQ (savedDevice (settings).type, serverRuns ? "JACK" : "ALSA") << "the latest choice that played";
        holder = nullptr;
        EXPECT_TRUE (uitest::pumpUntil ([&server] { return ! server.isAsking(); }));
    }
}

namespace
{
/** A holder on a fake driver of the given name and devices, the settings it is given, and the
    settings card over it, built as the program builds them. */
struct ChoicePage
{
    ChoicePage (juce::PropertySet& settingsToUse, const juce::String& driver, FakeAudioDeviceType::Devices devices)
        : settings (settingsToUse)
    {
        std::vector<std::unique_ptr<juce::AudioIODeviceType>> types;
        types.push_back (std::make_unique<FakeAudioDeviceType> (driver, std::move (devices)));
        type = dynamic_cast<FakeAudioDeviceType*> (types.front().get());
        holder = makeHolder (&settings, std::move (types));
        card = std::make_unique<StandaloneSettingsComponent> (*holder, 1, 2);
    }

    ~ChoicePage()
    {
        card = nullptr;
        holder = nullptr;
    }

    juce::String playing() const
    {
        auto* device = holder->deviceManager.getCurrentAudioDevice();
        return device != nullptr ? device->getName() : juce::String ("none");
    }

    /** One period through the device that plays, as its thread would deliver it. */
    void deliverPeriod() const
    {
        EXPECT_TRUE (standalonetest::deliverPeriod (currentFakeDevice (holder->deviceManager)));
    }

    juce::PropertySet& settings;
    const std::shared_ptr<PictureStore> pictures = PictureStore::share();
    FakeAudioDeviceType* type = nullptr;
    std::unique_ptr<OrvStandalonePluginHolder> holder;
    std::unique_ptr<StandaloneSettingsComponent> card;
};
} // namespace

// A first start, nothing saved, while the driver's default device has not told its rates yet (a
// card behind a slow plug-in) and another card has: the default device opens, not the other.
TEST (DeviceChoice, AFirstStartOpensTheDefaultDeviceBeforeItsRatesAreRead)
{
    for (const auto separate : { false, true })
    {
        FakeDeviceSetup unread;
        unread.ratesUnread = true;
        std::vector<std::unique_ptr<juce::AudioIODeviceType>> types;
        auto alsa = std::make_unique<FakeAudioDeviceType> ("ALSA", FakeAudioDeviceType::Devices { { "Default card", unread }, { "Other card", {} } });
        alsa->setSeparateInputsAndOutputs (separate);
        types.push_back (std::move (alsa));

        juce::PropertySet settings;
        auto holder = makeHolder (&settings, std::move (types));
        const auto setup = holder->deviceManager.getAudioDeviceSetup();
        EXPECT_EQ (setup.outputDeviceName, "Default card") << "separate: " << separate;
        EXPECT_EQ (setup.inputDeviceName, "Default card") << "separate: " << separate;
    }
}

// A device chosen in SETTINGS is saved once it delivers audio, before any quit; one that opens
// but never delivers leaves the device last chosen that played in the settings, quit included.
TEST (DeviceChoice, TheSettingsHoldTheDeviceLastChosenThatPlayed)
{
    for (const auto delivers : { false, true })
    {
        juce::PropertySet settings;
        saveChosenDevice (settings, "Fake", "Fake Device", "1", "11");
        ChoicePage page (settings, "Fake", { { "Fake Device", {} }, { "Silent Card", {} } });
        ASSERT_EQ (page.playing(), "Fake Device");
        page.deliverPeriod();

        page.card->getSelector().getOutputDeviceBox().setSelectedId (2, juce::sendNotificationSync);   // "Silent Card"
        ASSERT_EQ (page.playing(), "Silent Card");

        if (delivers)
        {
            page.deliverPeriod();
            EXPECT_TRUE (pumpMessagesUntil ([&] { return savedDevice (settings).output == "Silent Card"; }))
                << "a choice that plays is not saved until the quit";
        }
        else
        {
            pumpMessages (500);
            EXPECT_EQ (savedDevice (settings).output, "Fake Device") << "a choice that never played was saved";
        }

        page.holder->saveAudioDeviceState();   // the quit's
        EXPECT_EQ (savedDevice (settings).output, delivers ? "Silent Card" : "Fake Device") << "delivers: " << delivers;
        EXPECT_EQ (page.playing(), "Silent Card") << "the player's choice stays what is open";
    }
}

// The saved device missing (its name gone), the program plays through another; RESET AUDIO then
// keeps the saved device as the choice, and the program goes back to it once it is there.
TEST (DeviceChoice, ResetAudioAfterAFallbackGoesBackToTheSavedDeviceWhenItReturns)
{
    juce::PropertySet settings;
    saveChosenDevice (settings, "Fake", "Interface", "1", "11");
    ChoicePage page (settings, "Fake", { { "Fake Device", {} } });
    auto& follower = page.holder->getDeviceListFollower();
    follower.setProbe ([] (juce::AudioIODevice&, const juce::AudioDeviceManager::AudioDeviceSetup&, const std::atomic<bool>&) { return true; });
    ASSERT_TRUE (pumpMessagesUntil ([&] { return follower.getMissingDeviceStatus() == "Interface is not connected: playing through Fake Device."; }))
        << follower.getMissingDeviceStatus();

    page.card->getResetButton().onClick();
    ASSERT_EQ (page.playing(), "Fake Device");
    pumpMessages (300);
    EXPECT_EQ (savedDevice (settings).output, "Interface") << "RESET made the fallback the saved device";

    page.type->setDevices ({ { "Interface", {} }, { "Fake Device", {} } });
    EXPECT_TRUE (pumpMessagesUntil ([&] { return page.playing() == "Interface"; })) << "the program stays on the fallback";
    page.holder->saveAudioDeviceState();   // the quit's
    EXPECT_EQ (savedDevice (settings).output, "Interface");
}

// A choice that has not played yet is still the player's after RESET AUDIO: the program does not
// go back to the device last chosen that played, though it is there and plays.
TEST (DeviceChoice, ResetAudioKeepsAChoiceThatHasNotPlayedYet)
{
    juce::PropertySet settings;
    saveChosenDevice (settings, "Fake", "Fake Device", "1", "11");
    ChoicePage page (settings, "Fake", { { "Fake Device", {} }, { "Silent Card", {} } });
    page.holder->getDeviceListFollower().setProbe ([] (juce::AudioIODevice&, const juce::AudioDeviceManager::AudioDeviceSetup&, const std::atomic<bool>&) { return true; });
    page.deliverPeriod();
    page.card->getSelector().getOutputDeviceBox().setSelectedId (2, juce::sendNotificationSync);   // "Silent Card"

    page.card->getResetButton().onClick();

    // A round of the follower and more.
    for (const auto end = juce::Time::getMillisecondCounter() + DeviceListFollower::checkIntervalMs + 1000; juce::Time::getMillisecondCounter() < end;)
    {
        pumpMessages (20);
        ASSERT_EQ (page.playing(), "Silent Card");
    }

    page.holder->saveAudioDeviceState();   // the quit's
    EXPECT_EQ (savedDevice (settings).output, "Fake Device");
}
