#include "processor/GravlokAudioProcessor.h"

#include "editor/GravlokAudioProcessorEditor.h"
#include "engine/ReverbRackVoicing.h"
#include "engine/TunerEngine.h"
#include "processor/ParameterLayout.h"

namespace
{
constexpr int startupDelayMs = 100;

float plainValue (const juce::AudioProcessorValueTreeState& parameters, const char* id) noexcept
{
    const auto* value = parameters.getRawParameterValue (id);
    return value != nullptr ? value->load (std::memory_order_relaxed) : 0.0f;
}

template <typename Function>
void forEachRangedParameter (juce::AudioProcessor& processor, Function&& function)
{
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            function (*ranged);
}
} // namespace

void GravlokAudioProcessor::MessageThreadHold::hold()
{
    if (auto* manager = juce::MessageManager::getInstanceWithoutCreating(); manager != nullptr && ! manager->isThisTheMessageThread())
        lock = std::make_unique<juce::MessageManagerLock>();
}

GravlokAudioProcessor::GravlokAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "GravlokParameters", createParameterLayout())
{
    userIRs.list = std::make_shared<const AmpCore::UserIRBank::List>();

    forEachRangedParameter (*this, [this] (juce::RangedAudioParameter& parameter)
    {
        parameters.addParameterListener (parameter.getParameterID(), this);
        parameter.addListener (this);
    });

    initCleanSnapshot();

    for (size_t i = 0; i < numRawParams; ++i)
        rawParams[i] = parameters.getRawParameterValue (rawParamIds[i]);

    // The initial state, set before any wrapper listens: no host hears of it and nothing the host
    // sets later is undone by it. Set later on the plug-in's own thread, it would reach the
    // host's listeners while the host restores the state or tears the instance down.
    if (! loadDefaultPreset())
        markPresetClean ("Factory/Default");

    // The first prepare builds everything from the parameters as they are now.
    for (auto* flag : { &changeFlags.general, &changeFlags.tone, &changeFlags.presenceDepth, &changeFlags.cabRoom,
                        &changeFlags.cabEq, &changeFlags.racks, &changeFlags.stageCard })
        flag->store (false);

    startTimer (startupDelayMs);
    messageThreadHold.lock.reset();
}

GravlokAudioProcessor::~GravlokAudioProcessor()
{
    stopTimer();

    // Waits out a tick or async update already running on the thread doing message work, then
    // drops whatever update that job triggered.
    messageWork.closeAndWait();
    cancelPendingUpdate();
    changePending = false;
    suppressModifiedTracking = false;

    shutdownBackgroundJobs();

    forEachRangedParameter (*this, [this] (juce::RangedAudioParameter& parameter)
    {
        parameters.removeParameterListener (parameter.getParameterID(), this);
        parameter.removeListener (this);
    });

    tunerRunning = false;
    destroyTunerEngine();

    // Released once the members are gone. A change message still queued would be delivered to
    // the bases as they go: it is taken now, while nothing listens.
    messageThreadHold.hold();
    dispatchPendingMessages();
}

//==============================================================================
void GravlokAudioProcessor::timerCallback()
{
    const MessageWorkGate::Pass pass (messageWork);

    if (! pass.isOpen())
        return;

    // Later ticks would have nothing left to do. Files only: the parameters and the state are
    // the host's to change from here on.
    stopTimer();

    if (! startupDone.exchange (true))
        prepareShippedPresetsOnStartup();
}

//==============================================================================
void GravlokAudioProcessor::adoptBackgroundJob (std::unique_ptr<std::thread> thread,
                                                std::shared_ptr<std::atomic<bool>> cancelFlag,
                                                std::shared_ptr<std::atomic<bool>> finishedFlag)
{
    if (cancelFlag != nullptr)
        cancelFlag->store (true);

    std::vector<std::unique_ptr<std::thread>> finished;

    {
        const std::lock_guard<std::mutex> lock (jobMutex);

        for (size_t i = jobThreads.size(); i-- > 0;)
        {
            if (jobFinishedFlags[i] != nullptr && jobFinishedFlags[i]->load())
            {
                finished.push_back (std::move (jobThreads[i]));
                jobThreads.erase (jobThreads.begin() + (std::ptrdiff_t) i);
                jobCancelFlags.erase (jobCancelFlags.begin() + (std::ptrdiff_t) i);
                jobFinishedFlags.erase (jobFinishedFlags.begin() + (std::ptrdiff_t) i);
            }
        }

        if (thread != nullptr && thread->joinable())
        {
            jobThreads.push_back (std::move (thread));
            jobCancelFlags.push_back (std::move (cancelFlag));
            jobFinishedFlags.push_back (std::move (finishedFlag));
        }
    }

    // These raised their flag as their last act, so each join returns at once.
    for (auto& job : finished)
        if (job->joinable())
            job->join();
}

void GravlokAudioProcessor::shutdownBackgroundJobs()
{
    std::vector<std::unique_ptr<std::thread>> threads;
    std::vector<std::shared_ptr<std::atomic<bool>>> flags;

    {
        // Taken out under the lock and joined outside it, so a finishing job never waits on us.
        const std::lock_guard<std::mutex> lock (jobMutex);
        threads.swap (jobThreads);
        flags.swap (jobCancelFlags);
        jobFinishedFlags.clear();
    }

    for (auto& flag : flags)
        if (flag != nullptr)
            flag->store (true);

    for (auto& thread : threads)
        if (thread != nullptr && thread->joinable())
            thread->join();
}

//==============================================================================
double GravlokAudioProcessor::getTailLengthSeconds() const
{
    auto tail = plainValue (parameters, "delayRackOn") > 0.5f ? 2.2f : 0.0f;

    if (plainValue (parameters, "reverbRackOn") > 0.5f)
    {
        const auto reverbTail = AmpCore::FloodVoicing::tailSeconds (plainValue (parameters, "reverbRackDecay"),
                                                                   plainValue (parameters, "reverbRackShimmer"),
                                                                   plainValue (parameters, "reverbRackPredelay"));
        tail = std::max (tail, reverbTail);
    }

    if (plainValue (parameters, "shortRoomMix") > 0.0f)
        tail = std::max (tail, 1.0f);

    return tail;
}

bool GravlokAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();

    if (out != juce::AudioChannelSet::mono() && out != juce::AudioChannelSet::stereo())
        return false;

    return in == out || (in == juce::AudioChannelSet::mono() && out == juce::AudioChannelSet::stereo());
}

juce::AudioProcessorEditor* GravlokAudioProcessor::createEditor()
{
    return new GravlokAudioProcessorEditor (*this);
}

//==============================================================================
juce::String GravlokAudioProcessor::getCurrentPresetPath() const
{
    const juce::ScopedLock lock (presetLock);
    return currentPresetPath;
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new GravlokAudioProcessor();
}
