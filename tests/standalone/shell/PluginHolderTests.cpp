#include "standalone/audio/alsa/AlsaDevice.h"
#include "standalone/audio/alsa/AlsaDeviceType.h"
#include "standalone/audio/alsa/HeldAlsaHints.h"
#include "standalone/shell/HolderTestSupport.h"
#include "standalone/shell/StandaloneSettings.h"
#include "standalone/shell/StandaloneSettingsFile.h"
#include "processor/TemporaryHome.h"
#include "processor/ProcessorTestSupport.h"
#include "ui/UiTestSupport.h"

namespace
{
using namespace standalonetest;

std::vector<float> noise (int numSamples, int seed)
{
    juce::Random random (seed);
    std::vector<float> samples ((size_t) numSamples);

    for (auto& s : samples)
        s = random.nextFloat() - 0.5f;

    return samples;
}

double rms (const std::vector<float>& samples)
{
    double sum = 0.0;

    for (auto s : samples)
        sum += (double) s * s;

    return samples.empty() ? 0.0 : std::sqrt (sum / (double) samples.size());
}

/** The log lines written while it exists (from any thread); a framework assertion among them
    fails the test, as the suite's own logger makes it. */
class CapturedLog final : public juce::Logger
{
public:
    CapturedLog() : previous (juce::Logger::getCurrentLogger()) { juce::Logger::setCurrentLogger (this); }
    ~CapturedLog() override { juce::Logger::setCurrentLogger (previous); }

    int count (const juce::String& line) const
    {
        const juce::ScopedLock sl (lock);
        return (int) std::count (lines.begin(), lines.end(), line);
    }

private:
    void logMessage (const juce::String& message) override
    {
        if (message.startsWith ("JUCE Assertion failure"))
            ADD_FAILURE() << message;

        const juce::ScopedLock sl (lock);
        lines.add (message);
    }

    juce::Logger* previous;
    juce::CriticalSection lock;
    juce::StringArray lines;
};

constexpr int numTestBlocks = 40;

struct Outputs { std::vector<float> left, right; };

/** Plays two holders block by block, each with its own input. */
std::pair<Outputs, Outputs> playSideBySide (HolderHarness& a, const std::vector<float>& inputA,
                                            HolderHarness& b, const std::vector<float>& inputB)
{
    std::pair<Outputs, Outputs> out;

    for (size_t offset = 0; offset + testBlockSize <= inputA.size(); offset += testBlockSize)
    {
        a.process (inputA.data() + offset, testBlockSize, out.first.left, out.first.right);
        b.process (inputB.data() + offset, testBlockSize, out.second.left, out.second.right);
    }

    return out;
}

TEST (PluginHolder, OpensTheDeviceMutedWithOneInputAndTwoOutputs)
{
    HolderHarness h;

    EXPECT_TRUE ((bool) h.holder->shouldMuteInput.getValue());
    EXPECT_TRUE (h.holder->potentialFeedbackLoop);
    EXPECT_EQ (h.device().getCurrentBufferSizeSamples(), testBlockSize);
    EXPECT_EQ (h.device().getActiveInputChannels().countNumberOfSetBits(), 1);
    EXPECT_EQ (h.device().getActiveOutputChannels().countNumberOfSetBits(), 2);
    EXPECT_EQ (h.holder->processor->wrapperType, juce::AudioProcessor::wrapperType_Standalone);
}

TEST (PluginHolder, MutedOutputIsTheProcessorsResponseToSilence)
{
    HolderHarness muted, reference;
    reference.goLive();
    const auto input = noise (testBlockSize * numTestBlocks, 7);
    const auto [mutedOut, silentOut] = playSideBySide (muted, input, reference, std::vector<float> (input.size()));

    EXPECT_EQ (mutedOut.left, silentOut.left);
    EXPECT_EQ (mutedOut.right, silentOut.right);
    EXPECT_EQ (muted.processor().processedSamples.load(), (juce::int64) input.size());
}

TEST (PluginHolder, LiveInputReachesTheProcessor)
{
    HolderHarness live, reference;
    live.goLive();
    reference.goLive();
    const auto input = exactSine (testBlockSize * numTestBlocks, 220.0);
    const auto [liveOut, silentOut] = playSideBySide (live, input, reference, std::vector<float> (input.size()));

    EXPECT_GT (rms (liveOut.left), rms (silentOut.left) + 1.0e-3);
    EXPECT_GT (rms (liveOut.right), rms (silentOut.right) + 1.0e-3);
}

/** A device that grows its period behind the holder's back: one 1024-sample cycle after being
    started at 128 must play exactly like eight 128-sample cycles, read nothing past any buffer
    and allocate nothing, muted or live, while a take records it. */
class LongerBlockThanPrepared : public ::testing::TestWithParam<bool> {};

TEST_P (LongerBlockThanPrepared, IsPlayedInPiecesWithoutAllocating)
{
    const auto live = GetParam();
    constexpr int longBlock = 1024;
    HolderHarness grown, steady;
    ScopedFolder takes;

    if (live)
    {
        grown.goLive();
        steady.goLive();
        ASSERT_EQ (grown.holder->startRecording (takes.folder), juce::String());
    }

    const auto input = exactSine (testBlockSize + longBlock, 110.0);
    std::vector<float> grownL, grownR, steadyL, steadyR;
    grown.process (input.data(), testBlockSize, grownL, grownR);

    for (int offset = 0; offset < testBlockSize + longBlock; offset += testBlockSize)
        steady.process (input.data() + offset, testBlockSize, steadyL, steadyR);

    std::vector<float> l (longBlock), r (longBlock);
    EXPECT_EQ (grown.allocationsOfOneCallback (input.data() + testBlockSize, l.data(), r.data(), longBlock), 0);
    grownL.insert (grownL.end(), l.begin(), l.end());
    grownR.insert (grownR.end(), r.begin(), r.end());
    EXPECT_EQ (grownL, steadyL);
    EXPECT_EQ (grownR, steadyR);

    if (live)
    {
        ASSERT_TRUE (stopTake (*grown.holder));
        const auto di = readWav (takes.folder.getChildFile ("GRAVLOK Rec 1 DI.wav"));
        ASSERT_EQ (di.samples.getNumSamples(), (int) input.size());
        EXPECT_TRUE (std::equal (input.begin(), input.end(), di.samples.getReadPointer (0)));
    }
}

INSTANTIATE_TEST_SUITE_P (MutedAndLive, LongerBlockThanPrepared, ::testing::Bool());

TEST (PluginHolder, StoredStateIsBackBeforeTheProcessorsStartupTick)
{
    juce::PropertySet settings;

    {
        HolderHarness first (&settings);
        first.setParameter ("amp7170Gain", 8.25f);
        first.holder->savePluginState();
        first.holder->shouldMuteInput = false;
    }

    EXPECT_TRUE (settings.containsKey ("filterState"));
    EXPECT_NE (settings.getXmlValue ("audioSetup"), nullptr);
    EXPECT_FALSE (settings.getBoolValue ("shouldMuteInput", true));

    HolderHarness second (&settings);
    EXPECT_FLOAT_EQ (second.parameter ("amp7170Gain"), 8.25f);
    EXPECT_FALSE ((bool) second.holder->shouldMuteInput.getValue());

    ASSERT_TRUE (uitest::pumpUntil ([&second] { return GravlokAudioProcessorTestAccess::startupDone (second.processor()); }));
    EXPECT_FLOAT_EQ (second.parameter ("amp7170Gain"), 8.25f);
}

/** A driver that makes the connections asked for only after its open returned, as PipeWire's JACK
    does: the channels that played are what the end saves, and the next start opens them. */
TEST (PluginHolder, SavesTheChannelsThatPlayedThoughTheyWereConnectedAfterTheOpen)
{
    juce::PropertySet settings;
    juce::BigInteger secondChannel;
    secondChannel.setBit (1);

    {
        FakeDeviceSetup connectsLate;
        connectsLate.activeOutputsOnOpen = 0;
        HolderHarness h (&settings, connectsLate);
        auto setup = h.holder->deviceManager.getAudioDeviceSetup();
        setup.inputChannels = setup.outputChannels = secondChannel;
        setup.useDefaultInputChannels = setup.useDefaultOutputChannels = false;
        ASSERT_EQ (h.holder->deviceManager.setAudioDeviceSetup (setup, true), juce::String());
        juce::gravlok_standalone::rememberInputChannel (h.holder->deviceManager, &settings, "In 2");   // as SETTINGS does
        h.device().switchPortsLikeJack (secondChannel, secondChannel);
    }

    const auto saved = settings.getXmlValue ("audioSetup");
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (saved->getStringAttribute ("audioDeviceInChans"), "10");
    EXPECT_EQ (saved->getStringAttribute ("audioDeviceOutChans"), "10");
    EXPECT_EQ (saved->getDoubleAttribute ("audioDeviceRate"), testSampleRate);
    EXPECT_EQ (saved->getIntAttribute ("audioDeviceBufferSize"), testBlockSize);

    HolderHarness next (&settings);
    EXPECT_EQ (next.device().getActiveInputChannels(), secondChannel);
    EXPECT_EQ (next.device().getActiveOutputChannels(), secondChannel);
}

TEST (PluginHolder, KeepsItsStateInTheSettingsFileUnderTheConfigFolder)
{
    const testsupport::ScopedTemporaryHome home;
    const auto expectedFile = home.getFolder().getChildFile (".config/GRAVLOK/GRAVLOK.settings");
    ASSERT_EQ (juce::gravlok_standalone::getStandaloneSettingsFile(), expectedFile);

    {
        juce::gravlok_standalone::StandaloneSettingsFile file (expectedFile);
        HolderHarness h (&file);
        h.setParameter ("amp7170Gain", 2.5f);
        h.holder->savePluginState();
        h.holder.reset();
        ASSERT_TRUE (file.saveIfNeeded());
    }

    const auto xml = juce::parseXML (expectedFile);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("PROPERTIES"));

    juce::gravlok_standalone::StandaloneSettingsFile reopened (expectedFile);
    HolderHarness h (&reopened);
    EXPECT_FLOAT_EQ (h.parameter ("amp7170Gain"), 2.5f);
    EXPECT_NE (reopened.getXmlValue ("audioSetup"), nullptr);
}

TEST (PluginHolder, UnusableStoredStateLeavesTheProcessorsOwn)
{
    juce::PropertySet settings;
    settings.setValue ("filterState", "%%% not base64 %%%");
    settings.setValue ("audioSetup", "not xml");

    HolderHarness h (&settings);

    EXPECT_FLOAT_EQ (h.parameter ("cab2Index"), 7.0f) << "the default preset it starts on";
    EXPECT_FALSE (h.processor().isPresetModified());
    EXPECT_NE (h.holder->deviceManager.getCurrentAudioDevice(), nullptr);
    EXPECT_TRUE ((bool) h.holder->shouldMuteInput.getValue());
}

/** A saved sound whose size the framework would allocate before reading a character (it threw
    out of the start, every start): not read, and said. */
TEST (PluginHolder, ASavedSoundOfAnImpossibleSizeIsNotReadAndSaid)
{
    for (const auto* text : { "-1.A", "-5.A", "4294967295.A" })
    {
        const CapturedLog log;
        juce::PropertySet settings;
        settings.setValue ("filterState", text);

        HolderHarness h (&settings);
        EXPECT_FLOAT_EQ (h.parameter ("cab2Index"), 7.0f) << text << ": the default preset it starts on";
        EXPECT_EQ (log.count ("The saved sound could not be read: GRAVLOK starts on its default preset."), 1) << text;
    }
}

TEST (StandaloneSettings, BooleansReadOnlyAsTrueFalseOneOrZero)
{
    using juce::gravlok_standalone::readBoolSetting;

    const struct { const char* stored; int expected; } cases[] = {
        { "1", 1 }, { "0", 0 }, { "true", 1 }, { "false", 0 }, { "TRUE", 1 }, { "False", 0 }, { " 1 ", 1 }, { "\tfalse\n", 0 },
        // -1: not a boolean, the default holds
        { "banana", -1 }, { "", -1 }, { "   ", -1 }, { "yes", -1 }, { "2", -1 }, { "10", -1 }, { "1.0", -1 }, { "0x1", -1 },
        { "-1", -1 }, { "truee", -1 }, { "on", -1 },
    };

    for (const auto& c : cases)
    {
        juce::PropertySet settings;
        settings.setValue ("flag", c.stored);

        for (const auto defaultValue : { false, true })
            EXPECT_EQ (readBoolSetting (settings, "flag", defaultValue), c.expected < 0 ? defaultValue : c.expected == 1)
                << "\"" << c.stored << "\", default " << defaultValue;
    }

    juce::PropertySet settings;
    EXPECT_TRUE (readBoolSetting (settings, "absent", true));
    EXPECT_FALSE (readBoolSetting (settings, "absent", false));

    settings.setValue ("written", false);   // what the program writes reads back
    EXPECT_FALSE (readBoolSetting (settings, "written", true));
    settings.setValue ("written", true);
    EXPECT_TRUE (readBoolSetting (settings, "written", false));
}

TEST (PluginHolder, AMuteValueThatIsNoBooleanStartsMuted)
{
    const auto input = noise (testBlockSize * numTestBlocks, 11);

    for (const auto* stored : { "banana", "", "yes", "2" })
    {
        juce::PropertySet settings;
        settings.setValue ("shouldMuteInput", stored);
        HolderHarness h (&settings), reference;
        reference.goLive();
        EXPECT_TRUE ((bool) h.holder->shouldMuteInput.getValue()) << stored;

        const auto [out, silentOut] = playSideBySide (h, input, reference, std::vector<float> (input.size()));
        EXPECT_EQ (out.left, silentOut.left) << "the processor heard the input: " << stored;
    }

    juce::PropertySet live;
    live.setValue ("shouldMuteInput", "0");
    HolderHarness h (&live);
    EXPECT_FALSE ((bool) h.holder->shouldMuteInput.getValue());
}

TEST (PluginHolder, RunsWithoutSettings)
{
    HolderHarness h;
    h.holder->savePluginState();
    std::vector<float> l, r;
    const std::vector<float> input (testBlockSize, 0.25f);
    h.process (input.data(), testBlockSize, l, r);

    EXPECT_TRUE ((bool) h.holder->shouldMuteInput.getValue());
    EXPECT_EQ (h.processor().processedSamples.load(), testBlockSize);
}
//==============================================================================
juce::String savedOutput (juce::PropertySet& settings)
{
    const auto saved = settings.getXmlValue ("audioSetup");
    return saved != nullptr ? saved->getStringAttribute ("audioOutputDeviceName") : juce::String ("(none)");
}

// The device the settings name missing at start, with another device to play through or none: the
// program says so, and its end keeps the saved choice; plugged in, the program plays through it on
// its own, and its end saves it.
TEST (PluginHolder, PlaysTheSavedDeviceOnceItIsThereAndKeepsTheChoiceMeanwhile)
{
    const std::tuple<bool, const char*> cases[] = {
        { true, "Interface is not connected: playing through Fake Device." },
        { false, "Interface is not connected: nothing to play through." },
    };

    for (const auto& [withStandIn, status] : cases)
    {
        const CapturedLog log;
        juce::PropertySet settings;
        juce::XmlElement chosen ("DEVICESETUP");
        chosen.setAttribute ("deviceType", "Fake");
        chosen.setAttribute ("audioOutputDeviceName", "Interface");
        chosen.setAttribute ("audioInputDeviceName", "Interface");
        chosen.setAttribute ("audioDeviceInChans", "1");
        chosen.setAttribute ("audioDeviceOutChans", "11");
        settings.setValue ("audioSetup", &chosen);

        HolderHarness h (&settings, {}, withStandIn);
        auto& devices = h.holder->deviceManager;
        auto& follower = h.holder->getDeviceListFollower();
        std::atomic<int> probes { 0 };
        follower.setProbe ([&probes] (juce::AudioIODevice&, const juce::AudioDeviceManager::AudioDeviceSetup&, const std::atomic<bool>&)
        {
            ++probes;
            return true;
        });

        ASSERT_TRUE (pumpMessagesUntil ([&] { return follower.getMissingDeviceStatus() == status; }))
            << "status: " << follower.getMissingDeviceStatus();
        EXPECT_EQ (devices.getCurrentAudioDevice() != nullptr, withStandIn);
        h.holder->saveAudioDeviceState();
        EXPECT_EQ (savedOutput (settings), "Interface") << "the saved choice was overwritten";
        EXPECT_EQ (probes.load(), 0) << "a device that is not listed was probed";

        auto* type = dynamic_cast<FakeAudioDeviceType*> (devices.getAvailableDeviceTypes().getFirst());
        ASSERT_NE (type, nullptr);
        FakeAudioDeviceType::Devices plugged { { "Interface", {} } };

        if (withStandIn)
            plugged.push_back ({ "Fake Device", {} });

        type->setDevices (plugged);

        ASSERT_TRUE (pumpMessagesUntil ([&] { return devices.getCurrentAudioDevice() != nullptr
                                                && devices.getCurrentAudioDevice()->getName() == "Interface"; }))
            << "the program does not play through the saved device once it is there";
        EXPECT_EQ (probes.load(), 1);
        EXPECT_EQ (devices.getCurrentAudioDevice()->getActiveOutputChannels().countNumberOfSetBits(), 2);
        EXPECT_TRUE (uitest::pumpUntil ([&] { return follower.getMissingDeviceStatus().isEmpty(); }));
        h.holder->saveAudioDeviceState();
        EXPECT_EQ (savedOutput (settings), "Interface");
        EXPECT_EQ (log.count ("Interface is connected: playing through it."), 1) << "its return, told once";
    }
}

// A saved device that is listed but does not answer the probe (ALSA lists a device its
// configuration names whether it is there or not) is not switched to: what plays goes on.
TEST (PluginHolder, KeepsPlayingInThePlaceOfASavedDeviceThatDoesNotAnswer)
{
    juce::PropertySet settings;
    juce::XmlElement chosen ("DEVICESETUP");
    chosen.setAttribute ("deviceType", "Fake");
    chosen.setAttribute ("audioOutputDeviceName", "Interface");
    chosen.setAttribute ("audioInputDeviceName", "Interface");
    settings.setValue ("audioSetup", &chosen);

    FakeDeviceSetup pulledOut;
    pulledOut.openError = "No such device";
    HolderHarness h (&settings, {}, true, { { "Interface", pulledOut } });
    std::atomic<int> probes { 0 };
    h.holder->getDeviceListFollower().setProbe ([&probes] (juce::AudioIODevice& device, const juce::AudioDeviceManager::AudioDeviceSetup& setup,
                                                           const std::atomic<bool>&)
    {
        ++probes;
        return device.open (setup.inputChannels, setup.outputChannels, 48000.0, 128).isEmpty();
    });

    ASSERT_TRUE (pumpMessagesUntil ([&] { return probes.load() >= 2; })) << "the saved device is not asked again";
    ASSERT_NE (h.holder->deviceManager.getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (h.holder->deviceManager.getCurrentAudioDevice()->getName(), "Fake Device");
    EXPECT_EQ (h.holder->getDeviceListFollower().getMissingDeviceStatus(), "Interface is not connected: playing through Fake Device.");
}
} // namespace

//==============================================================================
/** The player's choice of an ALSA device for input and output, at 48 kHz. */
void saveAlsaChoice (juce::PropertySet& settings, const juce::String& device, int bufferSize)
{
    juce::XmlElement chosen ("DEVICESETUP");
    chosen.setAttribute ("deviceType", "ALSA");
    chosen.setAttribute ("audioOutputDeviceName", device);
    chosen.setAttribute ("audioInputDeviceName", device);
    chosen.setAttribute ("audioDeviceRate", 48000.0);
    chosen.setAttribute ("audioDeviceBufferSize", bufferSize);
    chosen.setAttribute ("audioDeviceInChans", "1");
    chosen.setAttribute ("audioDeviceOutChans", "11");
    settings.setValue ("audioSetup", &chosen);
}

/** A holder on the program's own ALSA driver alone, which reads ALSA's names with readHints. */
std::unique_ptr<OrvStandalonePluginHolder> makeAlsaHolder (juce::PropertySet& settings,
                                                           const juce::AudioDeviceManager::AudioDeviceSetup* preferred = nullptr,
                                                           std::function<juce::gravlok_standalone::AlsaDeviceType::Hints()> readHints
                                                               = juce::gravlok_standalone::AlsaDeviceType::readAlsaHints)
{
    std::vector<std::unique_ptr<juce::AudioIODeviceType>> types;
    types.push_back (std::make_unique<juce::gravlok_standalone::AlsaDeviceType> (std::move (readHints)));
    return std::make_unique<OrvStandalonePluginHolder> (&settings, false, juce::String(), preferred,
                                                        juce::Array<OrvStandalonePluginHolder::PluginInOuts> (OrvStandalonePluginHolder::PluginInOuts { 1, 2 }),
                                                        std::move (types));
}

/** A card of the suite's ALSA fixture with the ALSA id given, there while home's file "present"
    is, its frames written to home's file of its id; listed by ALSA under description, if any. */
juce::String fixtureCard (const juce::File& home, const juce::String& id, const juce::String& description, const juce::String& extra = {})
{
    return "pcm." + id + " { type gravlok_vanishing presence \"" + home.getChildFile ("present").getFullPathName()
         + "\" status \"" + home.getChildFile (id).getFullPathName() + "\" " + extra
         + (description.isNotEmpty() ? " hint { show on description \"" + description + "\" }" : juce::String()) + " }\n";
}

/** The frames a fixture card played, as its file says. */
juce::int64 framesPlayed (const juce::File& status)
{
    return status.loadFileAsString().upToFirstOccurrenceOf (" ", false, false).getLargeIntValue();
}

// The saved device on the suite's ALSA fixture, each open of its streams taking 3 s, beside ALSA's
// null device: the program says that it opens, never that it is not connected, plays nothing in
// its place meanwhile, and plays through it once it has opened (it is not closed to be tried
// again); pulled out and plugged in again, the device watch takes it back the same way.
namespace
{
TEST (PluginHolder, ASlowSavedDeviceIsSaidToOpenAndPlaysOnceItHasAtStartAndAfterAPullOut)
{
    const FixtureAlsaHome fixture ([] (const juce::File& home)
    {
        return "pcm.!default { type null }\n" + fixtureCard (home, "slow", "A slow device", "open_delay 3");
    });
    const auto present = fixture.home.getChildFile ("present"), status = fixture.home.getChildFile ("slow");
    present.create();

    {
        const CapturedLog log;
        juce::PropertySet settings;
        saveAlsaChoice (settings, "A slow device", 256);

        const auto made = makeAlsaHolder (settings);
        auto& holder = *made;
        auto& follower = holder.getDeviceListFollower();
        juce::StringArray statuses;
        follower.onStatusChanged = [&] { statuses.add (follower.getMissingDeviceStatus()); };

        const auto frames = [&status] { return framesPlayed (status); };
        const auto opened = [&]
        {
            auto* device = holder.deviceManager.getCurrentAudioDevice();
            return device != nullptr && device->getName() == "A slow device"
                && ! juce::gravlok_standalone::AlsaDevice::isStillOpening (*device) && follower.getMissingDeviceStatus().isEmpty();
        };

        for (const auto end = juce::Time::getMillisecondCounter() + 90000; ! opened() && juce::Time::getMillisecondCounter() < end;)
            pumpMessages (10);

        ASSERT_TRUE (opened()) << "never opened the slow device: " << statuses.joinIntoString (" | ");
        const auto before = frames();
        EXPECT_TRUE (pumpMessagesUntil ([&] { return frames() > before + 48000; })) << "opened, but does not play";
        EXPECT_EQ (statuses[0], "A slow device is opening; it plays once it has.") << statuses.joinIntoString (" | ");

        for (const auto& text : statuses)
        {
            EXPECT_FALSE (text.contains ("not connected")) << text;
            EXPECT_FALSE (text.contains ("playing through")) << text;
        }

        ASSERT_TRUE (present.deleteFile());
        ASSERT_TRUE (pumpMessagesUntil ([&] { return holder.getDeviceWatch().isDeviceGone(); })) << "the pull-out was not noticed";
        ASSERT_TRUE (present.create());

        for (const auto end = juce::Time::getMillisecondCounter() + 90000; ! opened() && juce::Time::getMillisecondCounter() < end;)
            pumpMessages (10);

        ASSERT_TRUE (opened()) << "never opened the slow device again after it was plugged in";
        const auto again = frames();
        EXPECT_TRUE (pumpMessagesUntil ([&] { return frames() > again + 48000; })) << "opened again, but does not play";
        EXPECT_EQ (log.count ("A slow device is connected: playing through it."), 0) << "said connected, though never missing";

        follower.onStatusChanged = nullptr;
    }
}
} // namespace

// The saved device alone, each open of its streams taking 3 s, nothing in its place: while it
// opens, the device watch says neither that it delivers nothing nor that it went away (that
// closed it and opened it again, a slow device playing after many opens).
namespace
{
TEST (PluginHolder, ASlowDeviceAloneIsNotJudgedWhileItOpensAndPlaysOnceItHas)
{
    const FixtureAlsaHome fixture ([] (const juce::File& home)
    {
        return "pcm.!default { type gravlok_vanishing presence \"" + home.getChildFile ("present").getFullPathName() + "\" status \""
               + home.getChildFile ("status").getFullPathName() + "\" open_delay 3 }\n";
    });
    const auto status = fixture.home.getChildFile ("status");
    fixture.home.getChildFile ("present").create();

    {
        juce::PropertySet settings;
        saveAlsaChoice (settings, "default", 256);

        const auto made = makeAlsaHolder (settings);
        auto& holder = *made;
        auto& watch = holder.getDeviceWatch();
        const auto frames = [&status] { return framesPlayed (status); };
        auto saidSilent = false, saidGone = false;
        const auto plays = [&]
        {
            saidSilent = saidSilent || watch.isSilent();
            saidGone = saidGone || watch.isDeviceGone();
            return frames() > 48000;
        };

        for (const auto end = juce::Time::getMillisecondCounter() + 90000; ! plays() && juce::Time::getMillisecondCounter() < end;)
            pumpMessages (10);

        EXPECT_TRUE (plays()) << "never played through the slow device";
        EXPECT_FALSE (saidSilent) << "said to deliver nothing while it opened";
        EXPECT_FALSE (saidGone) << "taken for gone while it opened";
    }
}
} // namespace

//==============================================================================
// The saved device is the system's default, whose properties come a moment after the start: it
// runs the rate and period the player chose, not the defaults the framework fell back on while it
// had not answered.
namespace
{
TEST (PluginHolder, ASavedDefaultDeviceRunsTheSavedBufferSizeThoughItAnsweredAfterTheStart)
{
    const FixtureAlsaHome fixture ([] (const juce::File& home)
    {
        return "pcm.!default { type gravlok_vanishing presence \"" + home.getChildFile ("present").getFullPathName()
               + "\" period_file \"" + home.getChildFile ("period").getFullPathName() + "\" }\n";
    });
    const auto period = fixture.home.getChildFile ("period");
    fixture.home.getChildFile ("present").create();

    {
        juce::PropertySet settings;
        saveAlsaChoice (settings, "default", 64);

        // As the program starts it: its preferred setup, then the device rules.
        juce::AudioDeviceManager::AudioDeviceSetup preferred;
        preferred.bufferSize = 128;
        const auto made = makeAlsaHolder (settings, &preferred);
        auto& holder = *made;
        juce::gravlok_standalone::configureStandaloneAudioDevice (holder.getDeviceOwner(), &settings, 1, 2);
        const auto opened = [&]
        {
            auto* device = holder.deviceManager.getCurrentAudioDevice();
            return device != nullptr && ! juce::gravlok_standalone::AlsaDevice::isStillOpening (*device);
        };

        for (const auto end = juce::Time::getMillisecondCounter() + 90000; ! (opened() && period.existsAsFile()) && juce::Time::getMillisecondCounter() < end;)
            pumpMessages (10);

        ASSERT_TRUE (opened()) << "never opened the saved device";
        auto* device = holder.deviceManager.getCurrentAudioDevice();
        EXPECT_EQ (device->getName(), "default");
        EXPECT_EQ (device->getCurrentBufferSizeSamples(), 64);
        EXPECT_EQ (holder.deviceManager.getAudioDeviceSetup().bufferSize, 64);
        EXPECT_EQ (period.loadFileAsString().trim(), "64") << "the streams run another period";
        holder.saveAudioDeviceState();
        const auto saved = settings.getXmlValue ("audioSetup");
        ASSERT_NE (saved, nullptr);
        EXPECT_EQ (saved->getIntAttribute ("audioDeviceBufferSize"), 64);
    }
}
} // namespace

//==============================================================================
// A pair saved on two cards of the fixture, the second slow to answer and to open, so that the
// first plays in their place at every start: each start ends up playing through the pair as
// saved, both ways round, and never calls a card that is there "not connected" (a probe of the
// pair waited for good beside what played through its other card).
namespace
{
void saveAlsaPair (juce::PropertySet& settings, const juce::String& input, const juce::String& output)
{
    juce::XmlElement chosen ("DEVICESETUP");
    chosen.setAttribute ("deviceType", "ALSA");
    chosen.setAttribute ("audioOutputDeviceName", output);
    chosen.setAttribute ("audioInputDeviceName", input);
    chosen.setAttribute ("audioDeviceRate", 48000.0);
    chosen.setAttribute ("audioDeviceBufferSize", 256);
    chosen.setAttribute ("audioDeviceInChans", "1");
    chosen.setAttribute ("audioDeviceOutChans", "11");
    settings.setValue ("audioSetup", &chosen);
}

TEST (PluginHolder, APairSavedOnTwoCardsOpensAsSavedAtEveryStartBothWaysRound)
{
    const FixtureAlsaHome fixture ([] (const juce::File& home)
    {
        return "pcm.!default { type gravlok_vanishing presence \"" + home.getChildFile ("absent").getFullPathName() + "\" }\n"
             + fixtureCard (home, "quick", "Quick card") + fixtureCard (home, "slow", "Slow card", "open_delay 2");
    });
    fixture.home.getChildFile ("present").create();

    struct Pair { const char* input; const char* output; const char* played; };

    for (const auto& pair : { Pair { "Quick card", "Slow card", "slow" }, Pair { "Slow card", "Quick card", "quick" } })
    {
        for (int start = 0; start < 3; ++start)
        {
            SCOPED_TRACE (juce::String (pair.input) + " in, " + pair.output + " out, start " + juce::String (start + 1));
            const auto status = fixture.home.getChildFile (pair.played);
            status.deleteFile();
            juce::PropertySet settings;
            saveAlsaPair (settings, pair.input, pair.output);

            juce::AudioDeviceManager::AudioDeviceSetup preferred;
            preferred.bufferSize = 128;
            const auto made = makeAlsaHolder (settings, &preferred);
            auto& holder = *made;
            juce::gravlok_standalone::configureStandaloneAudioDevice (holder.getDeviceOwner(), &settings, 1, 2);
            auto& follower = holder.getDeviceListFollower();
            juce::StringArray statuses;
            follower.onStatusChanged = [&] { statuses.add (follower.getMissingDeviceStatus()); };

            const auto frames = [&status] { return framesPlayed (status); };
            const auto playsAsSaved = [&]
            {
                const auto setup = holder.deviceManager.getAudioDeviceSetup();
                auto* device = holder.deviceManager.getCurrentAudioDevice();
                return device != nullptr && setup.inputDeviceName == pair.input && setup.outputDeviceName == pair.output
                    && ! juce::gravlok_standalone::AlsaDevice::isStillOpening (*device) && follower.getMissingDeviceStatus().isEmpty()
                    && frames() > 24000;
            };

            for (const auto end = juce::Time::getMillisecondCounter() + 60000; ! playsAsSaved() && juce::Time::getMillisecondCounter() < end;)
                pumpMessages (10);

            EXPECT_TRUE (playsAsSaved()) << "does not play through the pair as saved: " << statuses.joinIntoString (" | ");

            for (const auto& text : statuses)
                EXPECT_FALSE (text.contains ("not connected")) << text;

            follower.onStatusChanged = nullptr;
        }
    }
}
} // namespace

//==============================================================================
// The saved pair's names come from ALSA only after the start's first scan stopped waiting for
// them, ALSA's null device listed all the while: nothing plays in the pair's place meanwhile, and
// it opens as saved once they have come, never said to be missing nor played through another card.
namespace
{
TEST (PluginHolder, ASavedPairWhoseNamesComeLateOpensWithNoOtherCardFirst)
{
    const FixtureAlsaHome fixture ([] (const juce::File& home)
    {
        return "pcm.!default { type null }\n" + fixtureCard (home, "card", {});
    });
    const auto status = fixture.home.getChildFile ("card");
    fixture.home.getChildFile ("present").create();

    {
        const CapturedLog log;
        juce::PropertySet settings;
        saveAlsaChoice (settings, "A card", 256);
        auto names = std::make_shared<HeldHints>();

        // As the program starts it: its preferred setup, then the device rules.
        juce::AudioDeviceManager::AudioDeviceSetup preferred;
        preferred.bufferSize = 128;
        const auto made = makeAlsaHolder (settings, &preferred, [names] { return names->read(); });
        auto& holder = *made;
        juce::gravlok_standalone::configureStandaloneAudioDevice (holder.getDeviceOwner(), &settings, 1, 2);
        auto& follower = holder.getDeviceListFollower();
        juce::StringArray statuses;
        follower.onStatusChanged = [&] { statuses.add (follower.getMissingDeviceStatus()); };

        ASSERT_TRUE (pumpMessagesUntil ([&] { return follower.getMissingDeviceStatus().isNotEmpty(); })) << "the start says nothing";
        EXPECT_EQ (follower.getMissingDeviceStatus(), "A card is opening; it plays once it has.");
        EXPECT_EQ (holder.deviceManager.getCurrentAudioDevice(), nullptr) << "another card plays while ALSA's names are read";
        names->give ({ { "A card", "card", true, true } });

        const auto frames = [&status] { return framesPlayed (status); };
        const auto playsAsSaved = [&]
        {
            const auto setup = holder.deviceManager.getAudioDeviceSetup();
            auto* device = holder.deviceManager.getCurrentAudioDevice();
            return device != nullptr && setup.inputDeviceName == "A card" && setup.outputDeviceName == "A card"
                && ! juce::gravlok_standalone::AlsaDevice::isStillOpening (*device) && follower.getMissingDeviceStatus().isEmpty()
                && frames() > 24000;
        };

        EXPECT_TRUE (pumpMessagesUntil (playsAsSaved)) << "does not play through the pair as saved: " << statuses.joinIntoString (" | ");

        for (const auto& text : statuses)
        {
            EXPECT_FALSE (text.contains ("not connected")) << text;
            EXPECT_FALSE (text.contains ("playing through")) << text;
        }

        EXPECT_EQ (log.count ("A card is connected: playing through it."), 0) << "said connected, though never missing";
        follower.onStatusChanged = nullptr;
    }
}
} // namespace

namespace
{
using standalonetest::FakeAudioDeviceType;

/** A driver that announces a list without the open device in it: a JACK server gone (its device
    closed by it), an ALSA card pulled out. */
struct GoneCase
{
    const char* gone;
    const char* other;
};

void PrintTo (const GoneCase& c, std::ostream* os) { *os << c.gone; }

class DeviceGoneFromItsList : public ::testing::TestWithParam<GoneCase> {};

// The framework, told of such a list, closes the device and opens any driver's default: the
// program waits for the device instead (the watch's), and stays on the driver the player chose.
TEST_P (DeviceGoneFromItsList, OpensNoOtherDevice)
{
    const auto& c = GetParam();
    juce::PropertySet settings;
    saveChosenDevice (settings, c.gone, "Card", "1", "11");
    std::vector<std::unique_ptr<juce::AudioIODeviceType>> types;
    types.push_back (std::make_unique<FakeAudioDeviceType> (c.other, FakeAudioDeviceType::Devices { { "Other Card", {} } }));
    types.push_back (std::make_unique<FakeAudioDeviceType> (c.gone, FakeAudioDeviceType::Devices { { "Card", {} } }));
    auto* goneType = dynamic_cast<FakeAudioDeviceType*> (types.back().get());
    auto holder = makeHolder (&settings, std::move (types));
    auto& devices = holder->deviceManager;
    ASSERT_EQ (devices.getCurrentAudioDeviceType(), c.gone);
    ASSERT_TRUE (deliverPeriod (currentFakeDevice (devices)));

    goneType->setDevices ({});
    goneType->notifyChannelsChanged();

    EXPECT_EQ (devices.getCurrentAudioDeviceType(), c.gone);
    auto* device = devices.getCurrentAudioDevice();
    EXPECT_TRUE (device == nullptr || device->getName() == "Card") << device->getName();
    EXPECT_EQ (juce::gravlok_standalone::readChosenDevice (settings.getXmlValue ("audioSetup").get()).output, "Card");
}

INSTANTIATE_TEST_SUITE_P (Drivers, DeviceGoneFromItsList, ::testing::Values (GoneCase { "JACK", "ALSA" }, GoneCase { "ALSA", "JACK" }),
                          [] (const auto& info) { return std::string (info.param.gone); });

// A list change that leaves the open device listed still reaches the framework: it takes a JACK
// device's connections as its channels from it.
TEST (PluginHolder, AListChangeKeepingTheDeviceStillUpdatesItsChannels)
{
    juce::PropertySet settings;
    saveChosenDevice (settings, "JACK", "system", "1", "11");
    auto jack = std::make_unique<FakeAudioDeviceType> ("JACK", FakeAudioDeviceType::Devices { { "system", {} } });
    auto* jackType = jack.get();
    auto holder = standalonetest::makeHolder (&settings, standalonetest::alsaAndJack (std::move (jack)));
    auto& devices = holder->deviceManager;
    ASSERT_EQ (devices.getCurrentAudioDeviceType(), "JACK");
    auto* device = currentFakeDevice (devices);
    ASSERT_NE (device, nullptr);

    device->switchPortsLikeJack (device->getActiveInputChannels(), juce::BigInteger (1));
    jackType->notifyChannelsChanged();

    EXPECT_EQ (devices.getAudioDeviceSetup().outputChannels, juce::BigInteger (1));
    EXPECT_EQ (devices.getCurrentAudioDevice(), device);
}
} // namespace
