#include "standalone/shell/StyledAudioDeviceSelector.h"

#include "standalone/audio/devices/DeviceOpening.h"
#include "standalone/audio/devices/StandaloneDeviceRules.h"
#include "standalone/audio/threads/BoundedCall.h"

namespace juce::gravlok_standalone
{
void StyledAudioDeviceSelector::setDeviceWatch (DeviceWatch& watchToUse)
{
    watch = &watchToUse;
    deviceGone = watch->isDeviceGone();
    updateAllControls();
}

void StyledAudioDeviceSelector::timerCallback()
{
    // An answer later than this moves nothing, if it comes at all.
    if (pickBeforeReset.has_value() && Time::getMillisecondCounter() - resetAskedMs > (uint32) jackResetAnswerMs)
        endResetWait();

    judgeChoiceBeside();
    judgeMovedNote();

    if (const auto gone = watch != nullptr && watch->isDeviceGone(); gone != deviceGone)
    {
        deviceGone = gone;
        updateAllControls();
    }
}

//==============================================================================
void StyledAudioDeviceSelector::watchChoiceBeside (const AudioDeviceManager::AudioDeviceSetup& moved, bool isInput,
                                                   const String& other, const String& chosen)
{
    if (watch != nullptr)
        choiceBeside = ChoiceBeside { moved, isInput, other, chosen, choicesMade, watch->getActivity().samples.load(),
                                      Time::getMillisecondCounter() };
}

void StyledAudioDeviceSelector::judgeChoiceBeside()
{
    if (! choiceBeside.has_value() || watch == nullptr)
        return;

    // Another choice since: not this one's to judge.
    if (choiceBeside->choice != choicesMade)
    {
        choiceBeside.reset();
        return;
    }

    // A device that plays (the callbacks count what comes) leaves the other box as it is.
    if (watch->getActivity().samples.load() > choiceBeside->samplesAtChoice)
    {
        choiceBeside.reset();
        return;
    }

    // One still opening (slow to) is judged from its open on.
    if (auto* device = deviceManager.getCurrentAudioDevice(); device != nullptr && isStillOpening (*device))
    {
        choiceBeside->madeMs = Time::getMillisecondCounter();
        return;
    }

    // Stuck beside it (hung, or blocked in a call: it opened and delivers nothing): the pair is
    // opened with the other box moved along, as when the other device had failed to open. The
    // watch's word counts once it has listened to the pair as long as it takes to say so.
    const auto listenedMs = (uint32) (1000.0 * DeviceWatch::silentSeconds) + (uint32) lookIntervalMs;

    if (Time::getMillisecondCounter() - choiceBeside->madeMs < listenedMs || (! watch->isSilent() && ! watch->isDeviceGone()))
        return;

    const auto beside = *std::exchange (choiceBeside, std::nullopt);
    Logger::writeToLog (beside.chosen + " delivers nothing beside " + beside.other + ": " + beside.other + " is left.");
    applySetup (beside.moved, {}, beside.chosen);

    const auto opened = deviceManager.getAudioDeviceSetup();

    if (deviceManager.getCurrentAudioDevice() == nullptr || (beside.isInput ? opened.inputDeviceName : opened.outputDeviceName) != beside.chosen)
        return;

    // The pair taken along is what the player's choice became: the follower works for it, never
    // for the pair that played nothing.
    choose();
    noteMovedDevice (beside.isInput, beside.other, beside.isInput ? opened.outputDeviceName : opened.inputDeviceName);
}

//==============================================================================
void StyledAudioDeviceSelector::noteMovedDevice (bool isInput, const String& from, const String& to)
{
    const auto text = describeMovedDevice (isInput ? "output" : "input", from, to);
    setChoiceNote (text);
    stoppedNote.clear();
    cancelNoteProbe();
    movedNote = MovedNote { text, from, ! isInput };
    lastNoteProbeMs = Time::getMillisecondCounter();
}

void StyledAudioDeviceSelector::judgeMovedNote()
{
    if (! movedNote.has_value())
        return;

    // Another line replaced it.
    if (choiceNote.getText() != movedNote->text)
    {
        movedNote.reset();
        cancelNoteProbe();
        return;
    }

    if (noteProbe != nullptr)
    {
        if (! noteProbe->done.load())
            return;

        const auto plays = std::exchange (noteProbe, nullptr)->plays.load();
        lastNoteProbeMs = Time::getMillisecondCounter();

        // It plays again: the line no longer holds.
        if (plays)
        {
            movedNote.reset();
            setChoiceNote ({});
        }

        return;
    }

    if (Time::getMillisecondCounter() - lastNoteProbeMs >= (uint32) probeIntervalMs)
        startNoteProbe();
}

void StyledAudioDeviceSelector::startNoteProbe()
{
    auto* type = deviceManager.getCurrentDeviceTypeObject();

    if (type == nullptr)
        return;

    lastNoteProbeMs = Time::getMillisecondCounter();

    // The device on its side alone, as the pair played: there again, and delivering.
    auto setup = deviceManager.getAudioDeviceSetup();
    (movedNote->isInput ? setup.inputDeviceName : setup.outputDeviceName) = movedNote->device;
    (movedNote->isInput ? setup.outputDeviceName : setup.inputDeviceName) = {};
    (movedNote->isInput ? setup.outputChannels : setup.inputChannels).clear();

    if (setup.inputChannels.isZero() && movedNote->isInput)
        setup.inputChannels.setBit (0);

    if (setup.outputChannels.isZero() && ! movedNote->isInput)
        setup.outputChannels.setRange (0, maxOutputChannels, true);

    std::shared_ptr<AudioIODevice> device = DeviceWatch::findDevice (*type, setup);

    if (device == nullptr)
        return;

    noteProbe = std::make_shared<NoteProbe>();
    BoundedCall::inBackground ([running = noteProbe, device, setup, listener = probe]() mutable
    {
        running->plays = listener ? listener (*device, setup, running->cancelled)
                                  : DeviceWatch::playsAsSetUp (*device, setup, running->cancelled);
        device.reset();
        running->done = true;
    });
}

void StyledAudioDeviceSelector::cancelNoteProbe()
{
    if (auto cancelled = std::exchange (noteProbe, nullptr))
        cancelled->cancelled = true;
}

//==============================================================================
String StyledAudioDeviceSelector::describeStoppedDevice() const
{
    const auto setup = deviceManager.getAudioDeviceSetup();
    const auto& output = setup.outputDeviceName;
    const auto& input = setup.inputDeviceName;
    const auto name = output.isEmpty() || output == input ? input : input.isEmpty() ? output : output + " with the input " + input;
    return name.isEmpty() ? String() : name + " has stopped: waiting for it to return.";
}

void StyledAudioDeviceSelector::showStoppedDevice()
{
    // The strip's word on the page: a card pulled out or hung is named as stopped until it plays.
    const auto text = deviceGone ? describeStoppedDevice() : String();

    if (text == stoppedNote)
        return;

    // Another line (a device taken along) says more.
    if (choiceNote.isVisible() && choiceNote.getText() != stoppedNote)
    {
        stoppedNote.clear();
        return;
    }

    stoppedNote = text;
    setChoiceNote (text);
}
} // namespace juce::gravlok_standalone
