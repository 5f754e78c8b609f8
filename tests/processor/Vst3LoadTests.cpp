/*
 * Runs the built VST3 bundle through JUCE's hosting, and in one test through the bare VST3
 * interfaces. Most tests load their own instance and check one thing a host relies on:
 * description, parameter texts, audio, saved state, program name or editor size. Two tests deal
 * with the plug-in's own message thread, one by overlapping it with random host calls, the other
 * by recording parameter callbacks that arrive from foreign threads. The editor session that ends
 * with the process runs in a child, started by the test after it.
 */
#include "processor/CrossBuildState.h"
#include "processor/HostedPluginSupport.h"
#include "processor/HostedRender.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstunits.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <iterator>
#include <mutex>
#include <thread>

// Loads the built VST3 bundle the way a host does, through the framework's VST3 hosting.
namespace
{
std::unique_ptr<juce::PluginDescription> describeGravlok()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, GRAVLOK_VST3_PATH);
    // Takes the description out of the array, which would otherwise delete it on return. With no
    // type found the result is null.
    return std::unique_ptr<juce::PluginDescription> (types.removeAndReturn (0));
}

std::unique_ptr<juce::AudioPluginInstance> loadGravlok (const juce::PluginDescription& description)
{
    juce::VST3PluginFormat format;
    juce::String error;
    // The error text is dropped, so a failed load shows only as null, which callers must check.
    return format.createInstanceFromDescription (description, 48000.0, 512, error);
}

// Scans the bundle on each call; a test that loads repeatedly should keep the description and use
// the overload above.
std::unique_ptr<juce::AudioPluginInstance> loadGravlok()
{
    const auto description = describeGravlok();
    return description != nullptr ? loadGravlok (*description) : nullptr;
}

using testsupport::startsWith;

using testsupport::restoreVst3ProcessorState;

using testsupport::readExchangedState;
} // namespace

TEST (Vst3Load, DescribesTheBundle)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, GRAVLOK_VST3_PATH);

    // The entries below are read through index 0, so the count has to stop the test first.
    ASSERT_EQ (types.size(), 1);
    EXPECT_EQ (types[0]->name, juce::String ("GRAVLOK"));
    EXPECT_EQ (types[0]->manufacturerName, juce::String ("orvane"));
    EXPECT_EQ (types[0]->version, juce::String ("1.3.4"));
    EXPECT_FALSE (types[0]->isInstrument);
    EXPECT_TRUE (types[0]->category.contains ("Distortion"));
}

TEST (Vst3Load, ExposesEveryParameterWithItsText)
{
    auto plugin = loadGravlok();
    ASSERT_NE (plugin, nullptr);

    // The wrapper may add its own bypass parameter after ours.
    const auto& params = plugin->getParameters();
    ASSERT_GE (params.size(), 102);
    EXPECT_LE (params.size(), 103);

    struct Case { const char* name; const char* text; };
    const Case cases[] = {
        { "Input", "0.0 dB" },
        { "Amp Selected", "7170" },
        { "777 Advanced Power Amp", "6L6" },
        { "Limiter", "Off" },
    };

    for (const auto& c : cases)
    {
        // Looked up by name, so the table does not depend on parameter order. The texts are those
        // of a fresh instance, which makes this a check of the defaults too.
        const auto* p = testsupport::findParameterByName (*plugin, c.name);
        ASSERT_NE (p, nullptr) << c.name;
        EXPECT_EQ (p->getCurrentValueAsText(), juce::String (c.text)) << c.name;
    }
}

TEST (Vst3Load, ProcessesAudioAfterPrepare)
{
    auto plugin = loadGravlok();
    ASSERT_NE (plugin, nullptr);

    plugin->prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;

    for (int block = 0; block < 8; ++block)
    {
        // Refilled for every block, because processBlock overwrites the buffer with its output.
        // The sine starts again at phase zero each time, and both channels carry the same signal.
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (0, i, 0.1f * std::sin ((float) i * 0.05f)), buffer.setSample (1, i, buffer.getSample (0, i));

        plugin->processBlock (buffer, midi);
    }

    // The buffer holds only the output of the last block by now, so that is the one being checked.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            EXPECT_TRUE (std::isfinite (buffer.getSample (ch, i)));

    plugin->releaseResources();
}

TEST (Vst3Load, WritesAndRestoresTheStandaloneStateBytes)
{
    const auto standaloneState = readExchangedState();
    // The bytes come from another program's run, so without them there is nothing to compare with
    // and the test is skipped, not failed.
    if (standaloneState.isEmpty())
        GTEST_SKIP() << "run through ctest, which first writes the processor's state";

    auto plugin = loadGravlok();
    ASSERT_NE (plugin, nullptr);

    // Same settings, same bytes: the plug-in build writes what the standalone writes.
    for (const auto& change : crossBuildParameterChanges)
        plugin->getParameters()[change.index]->setValueNotifyingHost (change.normalisedValue);

    // Only the beginning has to match: the plug-in's state may carry further bytes after the
    // shared ones.
    EXPECT_TRUE (startsWith (testsupport::vst3ProcessorState (*plugin), standaloneState));

    // And the standalone's bytes restore in the plug-in unchanged.
    auto other = loadGravlok();
    ASSERT_NE (other, nullptr);
    // Goes into a fresh instance, so matching values can only have come from these bytes and not
    // from the changes made to the first one.
    restoreVst3ProcessorState (*other, standaloneState);
    EXPECT_TRUE (startsWith (testsupport::vst3ProcessorState (*other), standaloneState));

    // Checks the values as well as the bytes. The indices refer to positions in getParameters(),
    // so reordering parameters breaks this exchange between the builds.
    for (const auto& change : crossBuildParameterChanges)
        EXPECT_FLOAT_EQ (other->getParameters()[change.index]->getValue(), change.normalisedValue) << change.index;
}

TEST (Vst3Load, NamesItsOneProgram)
{
    auto plugin = loadGravlok();
    ASSERT_NE (plugin, nullptr);

    struct ComponentVisitor : juce::ExtensionsVisitor
    {
        // The pointer is borrowed from the plug-in instance, so it must not be released and is
        // valid only while the instance lives.
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        Steinberg::Vst::IComponent* component = nullptr;
    } visitor;

    plugin->getExtensions (visitor);
    ASSERT_NE (visitor.component, nullptr);

    // What a validator's program scan asks: one list, one program, and the program has a name.
    Steinberg::Vst::IUnitInfo* units = nullptr;
    // A successful query adds a reference, which the release at the end of the test gives back.
    ASSERT_EQ (visitor.component->queryInterface (Steinberg::Vst::IUnitInfo::iid, (void**) &units), Steinberg::kResultOk);
    ASSERT_NE (units, nullptr);

    Steinberg::Vst::ProgramListInfo list {};
    Steinberg::Vst::String128 name {};
    EXPECT_EQ (units->getProgramListCount(), 1);
    EXPECT_EQ (units->getProgramListInfo (0, list), Steinberg::kResultTrue);
    EXPECT_EQ (list.programCount, 1);
    // Programs are addressed by the id of their list, not by its index, so the list info has to be
    // fetched first.
    EXPECT_EQ (units->getProgramName (list.id, 0, name), Steinberg::kResultTrue);
    // VST3 names are arrays of UTF-16 units; the cast only changes the pointer to the character
    // type JUCE's wrapper expects.
    EXPECT_EQ (juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (name))),
               juce::String ("Default"));
    units->release();
}

//==============================================================================
namespace
{
/** A host's own thread driving the plug-in while the plug-in's internal message thread (no editor,
    so no host run loop) runs its start-up tick and convolver rebuilds at the same time. */
class OverlapHost
{
public:
    // The seed fixes every random choice, so a printed seed replays the same sequence of calls,
    // though not the same thread timing.
    explicit OverlapHost (juce::int64 seed) : random (seed) {}

    /** One cycle: release, prepare at a new rate and block size, parameters, maybe a state round
        trip, a short run. Returns false when the output went non-finite. */
    bool cycle (juce::AudioPluginInstance& plugin)
    {
        static constexpr double rates[] = { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0 };
        static constexpr int blocks[] = { 16, 64, 128, 256, 441, 512, 1024 };

        // Also the first call on a new instance, so releasing without an earlier prepare is
        // covered too.
        plugin.releaseResources();
        pause();

        const auto rate = rates[random.nextInt ((int) std::size (rates))];
        const auto block = blocks[random.nextInt ((int) std::size (blocks))];
        plugin.prepareToPlay (rate, block);
        pause();

        setRandomParameters (plugin);

        if (random.nextInt (3) == 0)
            roundTripState (plugin);

        // Between one and four blocks, as nextInt (4) gives 0 to 3. Short runs leave more of the
        // time to the prepare and release calls.
        return process (plugin, block, 1 + random.nextInt (4));
    }

private:
    // About half the calls return at once; the others sleep for 1 to 299 microseconds. For
    // example, a draw of 450 sleeps for 150.
    void pause()
    {
        // A few hundred microseconds at most, so the two threads meet at ever different points.
        if (const auto micros = random.nextInt (600); micros > 300)
            std::this_thread::sleep_for (std::chrono::microseconds (micros - 300));
    }

    void setRandomParameters (juce::AudioPluginInstance& plugin)
    {
        // Bypass is left alone, because a bypassed plug-in only passes its input on and the finite
        // check would then say little about the processing.
        const auto* bypass = plugin.getBypassParameter();

        // Each parameter has a one in four chance of moving. The values are normalised, so any
        // number from 0 to 1 is acceptable to each of them.
        for (auto* parameter : plugin.getParameters())
            if (parameter != bypass && random.nextInt (4) == 0)
                parameter->setValue (random.nextFloat());
    }

    void roundTripState (juce::AudioPluginInstance& plugin)
    {
        juce::MemoryBlock state;
        plugin.getStateInformation (state);

        // The first state is always kept, later ones only half the time. The restore below may
        // therefore bring back settings from several cycles ago, saved at another sample rate or
        // by an instance that is already gone.
        if (savedState.isEmpty() || random.nextBool())
            savedState = state;

        plugin.setStateInformation (savedState.getData(), (int) savedState.getSize());
    }

    bool process (juce::AudioPluginInstance& plugin, int blockSize, int numBlocks)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;

        for (int b = 0; b < numBlocks; ++b)
        {
            // Both channels get the same sine, which runs on from block to block because the phase
            // outlives the call.
            for (int i = 0; i < blockSize; ++i)
                for (int ch = 0; ch < 2; ++ch)
                    buffer.setSample (ch, i, 0.2f * std::sin ((float) (phase + i) * 0.031f));

            phase += blockSize;
            plugin.processBlock (buffer, midi);

            // Checked after every block, since the next one overwrites the buffer.
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    if (! std::isfinite (buffer.getSample (ch, i)))
                        return false;
        }

        return true;
    }

    juce::Random random;
    // Belongs to the host and not to a plug-in instance, so it survives the reloads in the test
    // below.
    juce::MemoryBlock savedState;
    int phase = 0;
};

int stressIterations()
{
    // Short by default; GRAVLOK_HOST_STRESS_ITERATIONS asks for a long run.
    const auto value = juce::SystemStats::getEnvironmentVariable ("GRAVLOK_HOST_STRESS_ITERATIONS", {}).getIntValue();
    // An unset or non-numeric variable reads as 0 and gives the default, as does a negative one.
    // The result is at least 1, so the loop that uses it always loads a plug-in.
    return value > 0 ? value : 60;
}
} // namespace

TEST (Vst3Load, StaysWholeWhenHostCallsOverlapItsMessageThread)
{
    const auto iterations = stressIterations();
    // A new seed each run explores new sequences; the failure message prints it so that a run can
    // be repeated.
    const auto seed = juce::Time::currentTimeMillis();
    OverlapHost host (seed);
    const auto description = describeGravlok();
    ASSERT_NE (description, nullptr);

    // Keeps the plug-in's message thread alive between the instances under test.
    const auto keeper = loadGravlok (*description);
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    juce::uint32 loadedAt = 0;

    for (int i = 0; i < iterations; ++i)
    {
        // A fresh instance every quarter second, so its 100 ms start-up tick lands among the calls too.
        if (plugin == nullptr || juce::Time::getMillisecondCounter() - loadedAt > 250)
        {
            // Destroys the old instance before the new one is created. Assigning directly would
            // keep both alive during the load.
            plugin.reset();
            plugin = loadGravlok (*description);
            ASSERT_NE (plugin, nullptr);
            loadedAt = juce::Time::getMillisecondCounter();
        }

        ASSERT_TRUE (host.cycle (*plugin)) << "iteration " << i << ", seed " << seed;
    }

    // Not null, because the loop has run at least once and its assertions stop the test on a
    // failed load.
    plugin->releaseResources();
}

namespace
{
/** The parameter news a host hears on threads other than its own. */
class ForeignThreadCalls : public juce::AudioProcessorListener
{
public:
    // The change and both gesture callbacks go to the same recorder, so a gesture without a value
    // change counts as well.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { note (index); }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { note (index); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { note (index); }
    // Changes that concern no single parameter, such as a new latency, are not recorded.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    juce::StringArray names (juce::AudioProcessor& plugin)
    {
        // Another thread may still be adding an index while the list is read.
        const std::lock_guard<std::mutex> lock (mutex);
        juce::StringArray result;

        // Repeated calls for one parameter are folded into a single name, which keeps the failure
        // message short.
        for (const auto index : indices)
            result.addIfNotAlreadyThere (plugin.getParameters()[index]->getName (64));

        return result;
    }

private:
    void note (int index)
    {
        // Calls on the host's own thread are its own doing and expected; only the others are kept.
        if (std::this_thread::get_id() == hostThread)
            return;

        const std::lock_guard<std::mutex> lock (mutex);
        indices.push_back (index);
    }

    // Taken when the object is built, so it has to be created on the thread that plays the host.
    const std::thread::id hostThread = std::this_thread::get_id();
    std::mutex mutex;
    std::vector<int> indices;
};
} // namespace

// The plug-in's own message thread may be anywhere in a host's restore or teardown when it runs:
// whatever it tells the host about the parameters races those calls.
TEST (Vst3Load, TellsTheHostOfNoParameterChangeFromItsOwnThreadAsItStarts)
{
    const auto vendorFolder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("orvane");
    // Must happen before the plug-in is loaded: the preset list awaited below then proves that
    // this instance's start-up work has run, and not an earlier one's. It removes the current
    // user's whole folder of that name.
    vendorFolder.deleteRecursively();

    auto plugin = loadGravlok();
    ASSERT_NE (plugin, nullptr);
    ForeignThreadCalls calls;
    plugin->addListener (&calls);

    // The start-up tick has run once it has listed the shipped presets, and its state holds the
    // default preset.
    EXPECT_TRUE (testsupport::waitFor ([&]
    {
        const auto state = testsupport::processorState (*plugin);
        const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
        // Both signs are needed, as the state and the preset file are separate results of the
        // start-up tick. A state that can't be read as XML counts as not ready, and the wait goes
        // on.
        return xml != nullptr && xml->hasAttribute ("productVersion")
            && ! vendorFolder.findChildFiles (juce::File::findFiles, true, ".orvane-shipped-presets-v1.txt").isEmpty();
    }));

    // The listener was declared after the plug-in and is destroyed before it, so it has to be
    // detached while both exist.
    plugin->removeListener (&calls);
    // Comparing the joined names with an empty text makes a failure print which parameters were
    // reported.
    EXPECT_EQ (calls.names (*plugin).joinIntoString (", "), juce::String());
}

TEST (Vst3Load, OpensItsOwnEditorAt992By720)
{
    auto plugin = loadGravlok();
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (plugin->hasEditor());

    // The caller owns the returned editor, so the smart pointer takes it over.
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 992);
    EXPECT_EQ (editor->getHeight(), 720);

    // The processor has to forget its active editor before the editor is deleted; JUCE asserts in
    // the editor's destructor otherwise.
    plugin->editorBeingDeleted (editor.get());
    editor.reset();
}

//==============================================================================
// Run only by the test below, in a process of its own: a host session that opens and closes the
// editor and then quits, which unloads the module and shuts the plug-in's framework down.
TEST (Vst3Unload, DISABLED_HostSessionWithAnEditor)
{
    auto plugin = loadGravlok();
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 512);

    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    // Dispatches messages for 400 ms, so that the editor's timers and queued work run while it is
    // open, as they would in a real session.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (400);

    plugin->editorBeingDeleted (editor.get());
    editor.reset();
    // Lets messages left behind by the closed editor run while the plug-in still exists.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    plugin->releaseResources();
    // Ends the instance while the test is still running; what follows is the shutdown of the
    // process itself.
    plugin.reset();
}

TEST (Vst3Unload, AHostQuittingAfterTheEditorLogsNoAssertion)
{
    // A child process is needed because unloading the module and ending the framework happen at
    // process exit, where a test inside that process can no longer check anything.
    const auto session = testsupport::runDisabledTestInChild ("Vst3Unload.DISABLED_HostSessionWithAnEditor", 60000);
    EXPECT_TRUE (session.passedCleanly()) << session.output;
}

TEST (Vst3Load, TellsTheHostItsEditorCannotBeResized)
{
    // Loaded once through the framework first: the module stays loaded and entered.
    auto plugin = loadGravlok();
    ASSERT_NE (plugin, nullptr);

    // Then as a bare host does: the factory's component and controller, connected, and the view.
    juce::DynamicLibrary module;
    // The module is already loaded, so this gives another handle to the same library and its entry
    // function need not be called here. The path inside the bundle is that of 64-bit x86 Linux.
    ASSERT_TRUE (module.open (juce::File (GRAVLOK_VST3_PATH).getChildFile ("Contents/x86_64-linux/GRAVLOK.so").getFullPathName()));
    using GetFactory = Steinberg::IPluginFactory* (PLUGIN_API*) ();
    auto* getFactory = reinterpret_cast<GetFactory> (module.getFunction ("GetPluginFactory"));
    ASSERT_NE (getFactory, nullptr);
    auto* factory = getFactory();
    ASSERT_NE (factory, nullptr);

    Steinberg::Vst::IComponent* component = nullptr;

    // Stops at the first class in the audio effect category. The factory also lists classes of
    // other kinds, so taking index 0 blindly would depend on their order.
    for (Steinberg::int32 i = 0; i < factory->countClasses() && component == nullptr; ++i)
    {
        Steinberg::PClassInfo info;

        if (factory->getClassInfo (i, &info) == Steinberg::kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
            factory->createInstance (info.cid, Steinberg::Vst::IComponent::iid, (void**) &component);
    }

    ASSERT_NE (component, nullptr);
    ASSERT_EQ (component->initialize (nullptr), Steinberg::kResultTrue);

    Steinberg::TUID controllerId {};
    // The component names the class of its controller, which is then created from the same factory
    // as a separate object.
    ASSERT_EQ (component->getControllerClassId (controllerId), Steinberg::kResultTrue);
    Steinberg::Vst::IEditController* controller = nullptr;
    ASSERT_EQ (factory->createInstance (controllerId, Steinberg::Vst::IEditController::iid, (void**) &controller), Steinberg::kResultOk);
    ASSERT_EQ (controller->initialize (nullptr), Steinberg::kResultTrue);

    // Component and controller are separate objects that reach each other through their connection
    // points. Both directions are connected before the view is requested, so that the controller
    // is no longer on its own by then.
    Steinberg::Vst::IConnectionPoint* componentPoint = nullptr;
    Steinberg::Vst::IConnectionPoint* controllerPoint = nullptr;
    component->queryInterface (Steinberg::Vst::IConnectionPoint::iid, (void**) &componentPoint);
    controller->queryInterface (Steinberg::Vst::IConnectionPoint::iid, (void**) &controllerPoint);
    ASSERT_NE (componentPoint, nullptr);
    ASSERT_NE (controllerPoint, nullptr);
    componentPoint->connect (controllerPoint);
    controllerPoint->connect (componentPoint);

    auto* view = controller->createView (Steinberg::Vst::ViewType::kEditor);
    ASSERT_NE (view, nullptr);
    EXPECT_EQ (view->canResize(), Steinberg::kResultFalse);

    Steinberg::ViewRect size;
    ASSERT_EQ (view->getSize (&size), Steinberg::kResultTrue);
    EXPECT_EQ (size.getWidth(), 992);
    EXPECT_EQ (size.getHeight(), 720);

    Steinberg::ViewRect wanted { 0, 0, 1200, 900 };
    // The rectangle is corrected in place, so the checks below read the plug-in's answer from the
    // same variable that held the request.
    view->checkSizeConstraint (&wanted);
    EXPECT_EQ (wanted.getWidth(), 992) << "a host that asks anyway is told the one size";
    EXPECT_EQ (wanted.getHeight(), 720);

    // Taken down in the reverse order: the view goes before its controller, and the two points are
    // disconnected before either side is terminated. Each release matches one reference obtained
    // above, from a query, a creation or the factory call.
    view->release();
    componentPoint->disconnect (controllerPoint);
    controllerPoint->disconnect (componentPoint);
    componentPoint->release();
    controllerPoint->release();
    controller->terminate();
    controller->release();
    component->terminate();
    component->release();
    factory->release();
}
