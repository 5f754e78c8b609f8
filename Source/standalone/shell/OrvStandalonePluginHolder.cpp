#include "standalone/shell/OrvStandalonePluginHolder.h"

#include "processor/GravlokAudioProcessor.h"
#include "standalone/audio/alsa/AlsaDeviceType.h"
#include "standalone/audio/jack/JackClientDevice.h"
#include "standalone/audio/jack/JackClientType.h"
#include "standalone/audio/devices/ChosenInputDevice.h"
#include "standalone/audio/devices/DeviceOpening.h"
#include "standalone/audio/devices/JackDeviceType.h"
#include "standalone/audio/devices/StandaloneDeviceRules.h"
#include "standalone/shell/SettingsFileRead.h"
#include "standalone/shell/StandaloneSettings.h"

namespace juce::gravlok_standalone
{
namespace
{
constexpr const char* filterStateKey = "filterState";
constexpr const char* shouldMuteInputKey = "shouldMuteInput";
constexpr const char* safeModeId = "safeMode";

/** Used when a device reports no buffer size of its own. */
constexpr int fallbackBlockSize = 1024;

/** The recorder copies device blocks in pieces of at least this many samples. */
constexpr int minimumRecorderPiece = 4096;

/** How often a running take is checked for lost audio. */
constexpr int lossCheckIntervalMs = 100;

/** The state block with the limiter parameter switched off; unchanged when it has none. */
MemoryBlock withSafeModeOff (const MemoryBlock& state)
{
    auto xml = AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());

    if (xml == nullptr)
        return state;

    for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
        if (param->getStringAttribute ("id") == safeModeId)
            param->setAttribute ("value", 0.0);

    MemoryBlock patched;
    AudioProcessor::copyXmlToBinary (*xml, patched);
    return patched;
}

/** A device type's listeners, which the framework keeps to itself: an explicit instantiation may
    name a private member. */
using TypeListeners = ListenerList<AudioIODeviceType::Listener> AudioIODeviceType::*;
TypeListeners typeListenersMember();

template <TypeListeners member>
struct TypeListenersAccess
{
    friend TypeListeners typeListenersMember() { return member; }
};

template struct TypeListenersAccess<&AudioIODeviceType::listeners>;

bool listsDevice (const AudioIODeviceType& type, const String& name)
{
    return type.getDeviceNames (false).contains (name) || type.getDeviceNames (true).contains (name);
}
} // namespace

//==============================================================================
void OrvStandalonePluginHolder::DeviceManager::createAudioDeviceTypes (OwnedArray<AudioIODeviceType>& types)
{
    AudioDeviceManager::createAudioDeviceTypes (types);

    // The framework's ALSA device blocks in its I/O while a sound server stalls, and has its
    // thread killed by force when closed then.
    for (int i = 0; i < types.size(); ++i)
    {
        if (types[i]->getTypeName() == "JACK")
        {
            // The framework's JACK device calls its type's listeners from the thread it opens on.
            types.remove (i);
            types.insert (i, new JackDeviceType (std::make_unique<JackClientType> (ownJackClient)));
        }
        else if (types[i]->getTypeName() == "ALSA")
        {
            types.remove (i);   // first: its destructor resets ALSA's error handler, which ours sets
            types.insert (i, new AlsaDeviceType());
        }
    }
}

OrvStandalonePluginHolder::DeviceManager::~DeviceManager()
{
    for (auto* type : heardTypes)
        type->removeListener (this);
}

void OrvStandalonePluginHolder::DeviceManager::keepListChangesFromFallingBack()
{
    for (auto* type : getAvailableDeviceTypes())
    {
        if (heardTypes.contains (type))
            continue;

        // Only the framework listens yet: a copy, as each removal changes the list.
        const auto listeners = (type->*typeListenersMember()).getListeners();

        for (auto* listener : listeners)
        {
            frameworkListener = listener;
            type->removeListener (listener);
        }

        type->addListener (this);
        heardTypes.add (type);
    }
}

void OrvStandalonePluginHolder::DeviceManager::audioDeviceListChanged()
{
    auto* device = getCurrentAudioDevice();
    auto listed = device == nullptr;

    for (auto* type : heardTypes)
        listed = listed || (type->getTypeName() == device->getTypeName() && listsDevice (*type, device->getName()));

    if (listed && frameworkListener != nullptr)
        frameworkListener->audioDeviceListChanged();
    else
        sendChangeMessage();   // the settings page draws the new list
}

//==============================================================================
OrvStandalonePluginHolder::OrvStandalonePluginHolder (PropertySet* settingsToUse, bool takeOwnershipOfSettings,
                                                      const String& preferredDefaultDeviceName,
                                                      const AudioDeviceManager::AudioDeviceSetup* preferredSetupOptions,
                                                      const Array<PluginInOuts>& channels,
                                                      std::vector<std::unique_ptr<AudioIODeviceType>> deviceTypes)
    : settings (settingsToUse, takeOwnershipOfSettings),
      channelConfiguration (channels),
      deviceWatch (deviceOwner, settings.get(),
                   channels.isEmpty() ? 1 : (int) channels[0].numIns, channels.isEmpty() ? 2 : (int) channels[0].numOuts),
      activity (deviceWatch.getActivity()),
      deviceListFollower (deviceOwner, settings.get(), deviceWatch,
                          channels.isEmpty() ? 1 : (int) channels[0].numIns, channels.isEmpty() ? 2 : (int) channels[0].numOuts)
{
    // Made here, on the message thread, so threads that post later only copy it.
    const WeakReference<OrvStandalonePluginHolder> firstReference (this);

    shouldMuteInput.addListener (this);
    shouldMuteInput = true;
    recordingState = false;

    deviceWatch.onDeviceLost = [this]
    {
        const auto verdict = deviceWatch.getLossVerdict();
        stopRecording (true, verdict == DeviceClock::Verdict::stopped ? recordingDeviceStoppedMessage
                           : verdict == DeviceClock::Verdict::runsAhead ? recordingRanAheadMessage
                                                                        : recordingDeviceLostMessage);
    };
    deviceWatch.onTakeRanAhead = [this] { stopRecording (true, recordingRanAheadMessage); };
    deviceListFollower.holdsSwitch = [this] { return isRecording(); };
    deviceManager.follower = &deviceListFollower;

    handleCreatePlugin();

    const auto inputChannels = channelConfiguration.isEmpty()
                                   ? processor->getMainBusNumInputChannels()
                                   : (int) channelConfiguration[0].numIns;

    if (preferredSetupOptions != nullptr)
        deviceSetupOptions = std::make_unique<AudioDeviceManager::AudioDeviceSetup> (*preferredSetupOptions);

    for (auto& type : deviceTypes)
        deviceManager.addAudioDeviceType (std::move (type));

    deviceManager.keepListChangesFromFallingBack();

    init (inputChannels > 0, preferredDefaultDeviceName);
    deviceListFollower.startListening();
}

OrvStandalonePluginHolder::~OrvStandalonePluginHolder()
{
    stopRecording (false, {});
    saveAudioDeviceState();

    deviceManager.removeMidiInputDeviceCallback ({}, &player);
    deviceManager.removeAudioCallback (this);

    stopPlaying();
    processor = nullptr;
    shouldMuteInput.removeListener (this);
    masterReference.clear();
}

//==============================================================================
void OrvStandalonePluginHolder::init (bool enableAudioInput, const String& preferredDefaultDeviceName)
{
    deviceManager.addAudioCallback (this);
    deviceManager.addMidiInputDeviceCallback ({}, &player);

    reloadAudioDeviceState (enableAudioInput, preferredDefaultDeviceName, deviceSetupOptions.get());
    reloadPluginState();
    startPlaying();
}

void OrvStandalonePluginHolder::handleCreatePlugin()
{
    processor = nullptr;
    AudioProcessor::setTypeOfNextNewPlugin (AudioProcessor::wrapperType_Standalone);
    processor = std::make_unique<GravlokAudioProcessor>();
    AudioProcessor::setTypeOfNextNewPlugin (AudioProcessor::wrapperType_Undefined);

    processor->disableNonMainBuses();
    processor->setRateAndBufferSizeDetails (44100, 512);

    const auto ins = channelConfiguration.isEmpty() ? processor->getMainBusNumInputChannels()
                                                    : (int) channelConfiguration[0].numIns;
    const auto outs = channelConfiguration.isEmpty() ? processor->getMainBusNumOutputChannels()
                                                     : (int) channelConfiguration[0].numOuts;
    potentialFeedbackLoop = ins > 0 && outs > 0;
}

void OrvStandalonePluginHolder::reloadAudioDeviceState (bool enableAudioInput, const String& preferredDefaultDeviceName,
                                                        const AudioDeviceManager::AudioDeviceSetup* preferredSetupOptions)
{
    std::unique_ptr<XmlElement> savedState;

    if (settings != nullptr)
    {
        // The driver picked keeps its own choice; the latest one is another driver's, never opened
        // in its place: with none saved for it, the driver alone (its rules choose its device).
        const auto picked = settings->getValue (preferredDriverKey);
        savedState = readDriverSetup (settings.get(), picked);

        if (savedState == nullptr && picked.isNotEmpty())
        {
            savedState = std::make_unique<XmlElement> ("DEVICESETUP");
            savedState->setAttribute ("deviceType", picked);
        }

        if (savedState == nullptr)
            savedState = settings->getXmlValue (audioSetupKey);

        shouldMuteInput = readBoolSetting (*settings, shouldMuteInputKey, true);
    }

    const auto config = channelConfiguration.isEmpty() ? PluginInOuts { 1, 2 } : channelConfiguration[0];
    const auto ins = enableAudioInput ? config.numIns : 0;
    const DeviceProposal firstOpen { DeviceProposer::start, DeviceChange::openSetup };

    if (deviceOwner.openFirstDevice (firstOpen, ins, config.numOuts, savedState.get(), false, preferredDefaultDeviceName, preferredSetupOptions).isEmpty()
        || savedState == nullptr || ! savedState->hasTagName ("DEVICESETUP"))
        return;

    // A saved device its driver may still list, or one still opening, is waited for (the list
    // follower opens it once its driver tells): another card playing meanwhile would be heard.
    const auto chosen = readChosenSetup (*savedState);

    if (auto* type = deviceManager.getCurrentDeviceTypeObject();
        type != nullptr && type->getTypeName() == readChosenDevice (savedState.get()).type
        && decideChosenDeviceStep (*type, chosen) == ChosenDeviceStep::wait)
        return;

    // A driver that lists no device (no JACK server) plays nothing until it does, and says why: the
    // framework's default would be another driver's device.
    if (auto* type = deviceManager.getCurrentDeviceTypeObject();
        type == nullptr || (type->getDeviceNames (false).isEmpty() && type->getDeviceNames (true).isEmpty()))
        return;

    // The saved device did not open: the default one plays in its place at the player's rate and
    // period (the framework's own fallback takes its defaults).
    auto fallback = preferredSetupOptions != nullptr ? *preferredSetupOptions : AudioDeviceManager::AudioDeviceSetup();
    fallback.inputDeviceName = fallback.outputDeviceName = {};
    fallback.sampleRate = chosen.sampleRate;
    fallback.bufferSize = chosen.bufferSize;
    deviceOwner.openFirstDevice (firstOpen, ins, config.numOuts, nullptr, false, preferredDefaultDeviceName, &fallback);
}

void OrvStandalonePluginHolder::saveAudioDeviceState()
{
    if (settings == nullptr)
        return;

    deviceListFollower.saveChoiceOncePlayed();

    // A device playing in place of the saved one, which is missing, leaves the player's choice as
    // it was; so do a state that names no device (after failed opens), which would lose it, and a
    // choice that never played: the settings hold the device last chosen that played.
    if (auto xml = deviceManager.createStateXml(); xml != nullptr && ! readChosenDevice (xml.get()).isEmpty()
                                                    && ! deviceListFollower.hasUnplayedChoice()
                                                    && ! keepsSavedState (settings->getXmlValue (audioSetupKey).get(), *xml))
    {
        if (played.has_value())
            describePlayedDevice (*xml, played->type, played->setup);

        writeChosenSetup (*settings, *xml);
    }

    settings->setValue (shouldMuteInputKey, (bool) shouldMuteInput.getValue());
}

DeviceListFollower* OrvStandalonePluginHolder::findFollower (AudioDeviceManager& manager)
{
    auto* owned = dynamic_cast<DeviceManager*> (&manager);
    return owned != nullptr ? owned->follower : nullptr;
}

void OrvStandalonePluginHolder::reloadPluginState()
{
    if (settings == nullptr)
        return;

    const auto saved = settings->getValue (filterStateKey);

    if (const auto data = readSavedBlock (saved); data.has_value() && data->getSize() > 0)
        processor->setStateInformation (data->getData(), (int) data->getSize());
    else if (! data.has_value() && saved.isNotEmpty())
        Logger::writeToLog ("The saved sound could not be read: GRAVLOK starts on its default preset.");
}

void OrvStandalonePluginHolder::savePluginState()
{
    if (settings == nullptr || processor == nullptr)
        return;

    MemoryBlock data;
    processor->getStateInformation (data);

    // The limiter a running take switched on is the take's, not the user's: saved as it was.
    if (const ScopedLock sl (recorderLock); safeModeSetByRecorder)
        data = withSafeModeOff (data);

    settings->setValue (filterStateKey, data.toBase64Encoding());
}

void OrvStandalonePluginHolder::saveInputMute()
{
    if (settings != nullptr)
        settings->setValue (shouldMuteInputKey, muteInput.load());
}

void OrvStandalonePluginHolder::startPlaying()  { player.setProcessor (processor.get()); }
void OrvStandalonePluginHolder::stopPlaying()   { player.setProcessor (nullptr); }

void OrvStandalonePluginHolder::valueChanged (Value& value)
{
    if (value.refersToSameSourceAs (shouldMuteInput))
        muteInput = (bool) value.getValue();
}

//==============================================================================
void OrvStandalonePluginHolder::audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                                                  float* const* outputChannelData, int numOutputChannels,
                                                                  int numSamples, const AudioIODeviceCallbackContext& context)
{
    const auto started = DeviceClock::now();

    // The guitar is the chosen channel alone; whatever else the driver delivers is not heard.
    const auto* input = isPositiveAndBelow (chosenInputSlot, numInputChannels) ? inputChannelData[chosenInputSlot] : nullptr;
    inputLevel.measure (input, numSamples);
    const auto capture = capturesBlock (numSamples, started);

    // The dry take is the input before muting and processing.
    if (capture)
        recorder.captureDi (&input, 1, numSamples);

    playInPieces (input, outputChannelData, numOutputChannels, numSamples, context, capture);

    // Time this callback took beyond its block's is the program's own lateness: the device
    // waited on it, not it on the device.
    const auto ended = DeviceClock::now();
    const auto rate = activity.sampleRate.load (std::memory_order_relaxed);
    programLateBefore = rate > 0.0 ? jmax (0.0, ended - started - numSamples / rate) : 0.0;
    activity.programLate.store (activity.programLate.load (std::memory_order_relaxed) + programLateBefore, std::memory_order_relaxed);
    activity.lastCallbackEnd.store (ended, std::memory_order_relaxed);
}

bool OrvStandalonePluginHolder::capturesBlock (int numSamples, double now) noexcept
{
    const auto total = activity.samples.fetch_add (numSamples, std::memory_order_relaxed) + numSamples;
    activity.lastCallback.store (now, std::memory_order_relaxed);

    // What the program did since the previous callback weighs a gap before this one. The run
    // delay is the calling thread's: a device that calls from another one starts it afresh.
    if (const auto thread = Thread::getCurrentThreadId(); thread != runDelayThread || ! runDelay.has_value())
    {
        runDelay.emplace();
        runDelayThread = thread;
        runDelayBefore = -1.0;
    }

    const auto stopped = ProgramRun::stoppedSeconds (now);
    const auto waited = runDelay->seconds();
    const LossVerdict::Program program { runDelayBefore < 0.0 ? 0.0 : waited - runDelayBefore,
                                         jmax (0.0, stopped - std::exchange (stoppedBefore, stopped)),
                                         jmax (programLateBefore, JackClientDevice::getSecondsOverranBeforeBlock()),
                                         runDelay->isKnown() };
    runDelayBefore = waited;

    auto ranAhead = false;

    if (deviceClockJudged)
    {
        if (! std::exchange (streamClockRunning, true))
            streamClock.restart (now, total - numSamples);

        ranAhead = streamClock.update (now, total, now, activity.sampleRate, activity.bufferSize) == DeviceClock::Verdict::runsAhead;
    }

    if (! recorder.isRecording() || takeInterrupted || activity.takeRanAhead)
        return false;

    // An ALSA device that runs free (its wait fails at once) would fill the take with seconds of
    // silence in a moment: the take holds only what came in real time.
    if (ranAhead)
    {
        activity.takeRanAhead = true;
        return false;
    }

    takeClock.addLeftOut (JackClientDevice::getFramesLeftOutBeforeBlock(), activity.sampleRate, program);
    takeClock.add (now, numSamples, activity.sampleRate, program);
    takeSettledSeconds.store (takeClock.getSettledSeconds(), std::memory_order_relaxed);
    takeLeftOutSeconds.store (takeClock.getLeftOutSeconds(), std::memory_order_relaxed);
    takeStoppedSeconds.store (takeClock.getEvidence().stopped, std::memory_order_relaxed);
    takeSide.store (LossVerdict::judge (takeClock.getEvidence()), std::memory_order_relaxed);
    return true;
}

void OrvStandalonePluginHolder::playInPieces (const float* input, float* const* outputs, int numOutputs,
                                              int numSamples, const AudioIODeviceCallbackContext& context,
                                              bool capture) noexcept
{
    if (pieceLength <= 0)   // before the device announced itself: nothing safe to play
    {
        for (int i = 0; i < numOutputs; ++i)
            FloatVectorOperations::clear (outputs[i], numSamples);

        return;
    }

    const auto ins = chosenInputChannel >= 0 ? 1 : 0;
    const auto silent = muteInput.load() || input == nullptr;
    const auto channels = processed.getNumChannels();
    silentInputBuffer.clear();   // a no-op while it is clear, and the player only reads it

    // A device may deliver more than it announced (JACK can grow its period behind our back):
    // the player and our buffers only ever see the prepared length.
    for (int start = 0; start < numSamples; start += pieceLength)
    {
        const auto length = jmin (pieceLength, numSamples - start);
        const auto* pieceInput = silent ? silentInputBuffer.getReadPointer (0) : input + start;

        // The player copies the input into the buffers it is handed before the processor runs;
        // a driver may read its output buffers before the callback returns (a JACK client late
        // in an xrun), so those are never the ones handed over.
        player.audioDeviceIOCallbackWithContext (&pieceInput, ins, processed.getArrayOfWritePointers(), channels, length, context);

        for (int i = 0; i < numOutputs; ++i)
        {
            const auto source = i < (int) outputSources.size() ? outputSources[(size_t) i] : -1;

            if (isPositiveAndBelow (source, channels))
                FloatVectorOperations::copy (outputs[i] + start, processed.getReadPointer (source), length);
            else
                FloatVectorOperations::clear (outputs[i] + start, length);
        }

        if (capture)
            recorder.captureAmp (processed.getArrayOfReadPointers(), channels, length);
    }
}

void OrvStandalonePluginHolder::audioDeviceAboutToStart (AudioIODevice* device)
{
    deviceClockJudged = DeviceWatch::judgesClockOf (device->getTypeName());
    streamClockRunning = false;
    programLateBefore = 0.0;
    stoppedBefore = ProgramRun::stoppedSeconds (DeviceClock::now());
    activity.sampleRate = device->getCurrentSampleRate();
    activity.bufferSize = device->getCurrentBufferSizeSamples();
    ++activity.starts;
    const auto activeOutputs = device->getActiveOutputChannels();
    const auto maxOutputs = channelConfiguration.isEmpty() ? 2 : jmax (1, (int) channelConfiguration[0].numOuts);
    const auto playedOutputs = ChosenInputDevice::findPlayedOutputs (activeOutputs, maxOutputs);

    if (takeInterrupted && resumesTake (*device))
        takeInterrupted = false;

    if (const auto activeInputs = device->getActiveInputChannels(); ! activeInputs.isZero() || ! activeOutputs.isZero())
    {
        auto setup = deviceManager.getAudioDeviceSetup();
        setup.sampleRate = device->getCurrentSampleRate();
        setup.bufferSize = device->getCurrentBufferSizeSamples();
        setup.inputChannels = activeInputs;
        setup.outputChannels = activeOutputs;
        played = PlayedDevice { device->getTypeName(), setup };
    }

    chosenInputChannel = findChosenInputChannel (*device);
    chosenInputSlot = ChosenInputDevice::findSlot (device->getActiveInputChannels(), chosenInputChannel);

    // JACK stops and starts the device whenever one of its ports gets or loses a connection:
    // coming back as it was, the processor stays prepared and plays on at once.
    if (! startsAsPrepared (*device, playedOutputs))
    {
        releasePlayer();

        const auto bufferSize = device->getCurrentBufferSizeSamples();
        pieceLength = bufferSize > 0 ? bufferSize : fallbackBlockSize;
        silentInputBuffer.setSize (1, pieceLength);
        silentInputBuffer.clear();
        processed.setSize (playedOutputs.countNumberOfSetBits(), pieceLength);
        processed.clear();

        ChosenInputDevice withChosenInput (*device, chosenInputChannel, playedOutputs);
        player.audioDeviceAboutToStart (&withChosenInput);
        prepared = PreparedDevice { device->getName(), device->getTypeName(), device->getCurrentSampleRate(),
                                    bufferSize, chosenInputChannel, playedOutputs };
    }

    // Each output plays the channel it had at the prepare; the ones not connected then are silent.
    outputSources.clear();

    for (auto channel = activeOutputs.findNextSetBit (0); channel >= 0; channel = activeOutputs.findNextSetBit (channel + 1))
        outputSources.push_back (ChosenInputDevice::findSlot (prepared->outputs, channel));

    player.setMidiOutput (deviceManager.getDefaultMidiOutput());
}

bool OrvStandalonePluginHolder::startsAsPrepared (AudioIODevice& device, const BigInteger& playedOutputs) const
{
    if (! prepared.has_value())
        return false;

    for (auto channel = playedOutputs.findNextSetBit (0); channel >= 0; channel = playedOutputs.findNextSetBit (channel + 1))
        if (! prepared->outputs[channel])
            return false;

    return device.getName() == prepared->name && device.getTypeName() == prepared->type
        && device.getCurrentSampleRate() == prepared->sampleRate
        && device.getCurrentBufferSizeSamples() == prepared->bufferSize
        && chosenInputChannel == prepared->chosenInput;
}

void OrvStandalonePluginHolder::releasePlayer()
{
    if (! std::exchange (prepared, std::nullopt).has_value())
        return;

    player.audioDeviceStopped();
    silentInputBuffer.setSize (0, 0);
    processed.setSize (0, 0);
    pieceLength = 0;
}

int OrvStandalonePluginHolder::findChosenInputChannel (AudioIODevice& device)
{
    const auto names = device.getInputChannelNames();

    if (names.isEmpty() || (! channelConfiguration.isEmpty() && channelConfiguration[0].numIns <= 0))
        return -1;

    // The device rules remember the channel chosen for this driver and device; without
    // settings, the one the driver opened, else the first.
    const auto active = device.getActiveInputChannels();
    return chooseInputChannel (names.indexOf (getRememberedInputChannel (deviceManager, settings.get())),
                               active, active, names.size());
}

void OrvStandalonePluginHolder::audioDeviceStopped()
{
    player.setMidiOutput (nullptr);
    chosenInputSlot = -1;

    ++activity.stops;

    // Released only when no start followed: a JACK connection stops and starts the device at once.
    // A device that stops itself does so on a thread of its own (a JACK device whose server
    // went away, on the server's thread).
    MessageManager::callAsync ([holder = WeakReference<OrvStandalonePluginHolder> (this), starts = activity.starts.load(),
                                byItself = ! MessageManager::existsAndIsCurrentThread()]
    {
        if (holder != nullptr && holder->activity.starts.load() == starts)
            holder->releasePlayer();

        if (holder != nullptr)
            holder->deviceWatch.deviceStopped (byItself);
    });

    // A driver also stops and starts again when one of its ports gets a connection (JACK): the
    // take goes on when the same device comes back at its rate, and ends once it is clear that
    // it did not.
    if (recorder.isRecording())
    {
        takeInterrupted = true;
        MessageManager::callAsync ([holder = WeakReference<OrvStandalonePluginHolder> (this)]
        {
            if (holder != nullptr && holder->takeInterrupted)
                holder->stopRecording (true, recordingDeviceLostMessage);
        });
    }
}

void OrvStandalonePluginHolder::audioDeviceError (const String&)
{
    // The device's thread, giving up: the watch reads the reason from the device.
    ++activity.failures;
}

bool OrvStandalonePluginHolder::resumesTake (AudioIODevice& device)
{
    const ScopedLock sl (recorderLock);
    return device.getName() == takeDevice.name && device.getTypeName() == takeDevice.type
        && device.getCurrentSampleRate() == takeDevice.sampleRate;
}

//==============================================================================
String OrvStandalonePluginHolder::startRecording (const File& folder)
{
    const ScopedLock sl (recorderLock);

    if (recorder.isRecording())
        return {};

    if ((bool) shouldMuteInput.getValue())
        return "Input is muted. Switch to LIVE before recording.";

    if (folder.getFullPathName().isEmpty())
        return "Choose a recordings folder first.";

    if (auto error = TakeRecorder::makeFolder (folder); error.isNotEmpty())
        return error;

    auto* device = deviceManager.getCurrentAudioDevice();

    if (device == nullptr)
        return "No active audio device is available.";

    TakeRecorder::Format format;
    format.diChannels = 1;
    format.ampChannels = jmax (1, processed.getNumChannels());   // what the processor plays, connected or not
    format.sampleRate = jmax (1.0, device->getCurrentSampleRate());
    format.maxBlockSize = jmax (minimumRecorderPiece, device->getCurrentBufferSizeSamples());

    if (device->getInputChannelNames().isEmpty())
        return "No usable input channel is active.";

    safeModeSetByRecorder = ! isSafeModeOn();

    if (safeModeSetByRecorder)
        setSafeMode (true);

    const auto number = TakeRecorder::findNextFreeRecordingNumber (folder);

    if (number <= 0)
    {
        abandonStart();
        return "Couldn't allocate a new recording number.";
    }

    if (auto error = recorder.open (folder, number, format); error.isNotEmpty())
    {
        abandonStart();
        return error;
    }

    takeDevice = { device->getName(), device->getTypeName(), device->getCurrentSampleRate() };
    takeInterrupted = false;
    activity.takeRanAhead = false;
    takeLoss = {};
    takeLoss.judged = DeviceWatch::judgesClockOf (device->getTypeName());
    takeSettledSeconds = takeLeftOutSeconds = takeStoppedSeconds = 0.0;
    takeSide = LossVerdict::Side::none;
    takeClock.start (DeviceClock::now(), ! takeLoss.judged);   // the audio thread reads it once the take is published
    recorder.publish();
    postRecordingState (true);
    lossWatch.startTimer (lossCheckIntervalMs);
    return {};
}

void OrvStandalonePluginHolder::LossWatch::timerCallback()
{
    const auto lost = [this]
    {
        const ScopedLock sl (holder.recorderLock);
        return holder.recorder.hasLostAudio();
    };

    if (! holder.recorder.isRecording())
        stopTimer();
    else if (lost())
        holder.stopRecording (true, {});
    else
        holder.updateTakeLoss (false);
}

void OrvStandalonePluginHolder::updateTakeLoss (bool atEnd)
{
    // A JACK server may pause or freewheel its clients on purpose: the wall clock judges only a
    // judged clock's gaps. A JACK client's are the frames its server counted that the take lacks.
    const auto seconds = ! takeLoss.judged ? takeLeftOutSeconds.load() : atEnd ? takeLoss.missingAtEnd : takeSettledSeconds.load();
    const TakeRecorder::DeviceLoss loss { seconds, atEnd ? takeLoss.sideAtEnd : takeSide.load(),
                                          atEnd ? takeLoss.stoppedAtEnd : takeStoppedSeconds.load(), ! takeLoss.judged };

    recorder.setDeviceLoss (loss);

    if (std::exchange (takeLoss.told, loss) != loss && onTakeLossChanged)
        onTakeLossChanged (loss);
}

void OrvStandalonePluginHolder::stopRecording (bool restoreLimiter, const String& message)
{
    // Lock order: the device's callback lock, then ours (the device's thread arrives holding
    // the first). The writers are hidden from the callback before they are released.
    auto& callbackLock = deviceManager.getAudioCallbackLock();
    callbackLock.enter();
    const ScopedLock sl (recorderLock);
    auto take = recorder.unpublish();

    // A take ended by what its device did (it stopped, failed or ran ahead) ends at its last
    // block, and says why.
    if (take.wasRecording)
    {
        const auto stoppedCapturing = message.isNotEmpty() || takeInterrupted || activity.takeRanAhead;
        takeLoss.missingAtEnd = stoppedCapturing ? takeClock.missingAtLastBlock() : takeClock.missingAt (DeviceClock::now());
        takeLoss.sideAtEnd = LossVerdict::judge (takeClock.getEvidence());
        takeLoss.stoppedAtEnd = takeClock.getEvidence().stopped;
    }

    takeInterrupted = false;
    activity.takeRanAhead = false;
    callbackLock.exit();

    if (take.wasRecording && MessageManager::existsAndIsCurrentThread())
        updateTakeLoss (true);

    if (take.wasRecording)
    {
        // Made on this thread, so the closer's thread only copies it.
        recorder.close (std::move (take), [this, holder = WeakReference<OrvStandalonePluginHolder> (this), message]
                                          (const TakeRecorder::Finished& finished)
        {
            if (quitting)
                for (const auto& told : { message, finished.report })
                    if (told.isNotEmpty())
                        Logger::writeToLog (told);

            MessageManager::callAsync ([holder, message, finished]
            {
                if (holder != nullptr)
                    holder->tellTakeEnd (message, finished);
            });
        });
    }

    if (restoreLimiter)
        restoreSafeMode();

    postRecordingState (false);
}

void OrvStandalonePluginHolder::tellTakeEnd (const String& message, const TakeRecorder::Finished& finished)
{
    auto report = message;

    if (finished.report.isNotEmpty())
        report = report.isEmpty() ? finished.report : report + "\n\n" + finished.report;

    if (report.isNotEmpty())
    {
        if (onRecordingError)
            onRecordingError (report, finished.saved ? finished.number : 0);
    }
    else if (finished.number > 0 && onRecordingSaved)
    {
        onRecordingSaved (finished.number);
    }
}

bool OrvStandalonePluginHolder::finishTakeForQuit (int timeoutMs)
{
    quitting = true;
    stopRecording (false, {});

    if (recorder.waitUntilClosed (timeoutMs))
        return true;

    Logger::writeToLog ("A take was still being written to the disk as the program quit: its files may lack their last second.");
    return false;
}

void OrvStandalonePluginHolder::abandonStart()
{
    restoreSafeMode();
    postRecordingState (false);
}

bool OrvStandalonePluginHolder::isSafeModeOn() const
{
    if (auto* gravlok = dynamic_cast<GravlokAudioProcessor*> (processor.get()))
        if (auto* parameter = gravlok->parameters.getParameter (safeModeId))
            return parameter->getValue() > 0.5f;

    return false;
}

void OrvStandalonePluginHolder::setSafeMode (bool on)
{
    if (auto* gravlok = dynamic_cast<GravlokAudioProcessor*> (processor.get()))
    {
        if (auto* parameter = gravlok->parameters.getParameter (safeModeId))
        {
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (on ? 1.0f : 0.0f);
            parameter->endChangeGesture();
        }
    }
}

void OrvStandalonePluginHolder::restoreSafeMode()
{
    if (std::exchange (safeModeSetByRecorder, false))
        setSafeMode (false);
}

void OrvStandalonePluginHolder::postRecordingState (bool value)
{
    MessageManager::callAsync ([holder = WeakReference<OrvStandalonePluginHolder> (this), value]
    {
        if (holder != nullptr)
            holder->recordingState = value;
    });
}
} // namespace juce::gravlok_standalone
