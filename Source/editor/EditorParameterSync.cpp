/*
 * Keeps the editor's views in step with the processor along three paths. A parameter change is
 * posted to the message thread and refreshes just the views that show it. A change message from
 * the processor updates the preset label and the cabinet view. The editor's timer polls what it
 * has to watch, such as the preset name, channel counts and meters, and drives the animations.
 */
#include "editor/GravlokAudioProcessorEditor.h"

#include "editor/EditorParameterIds.h"
#include "editor/PresetImpl.h"
#include "presets/PresetController.h"
#include "processor/GravlokAudioProcessor.h"
#include "ui/AnimationRegistries.h"
#include "views/AmpView.h"
#include "views/CabView.h"
#include "views/PedalsView.h"
#include "views/SFXView.h"

#include <cmath>

void GravlokAudioProcessorEditor::parameterChanged (const juce::String& parameterID, float)
{
    if (isBeingDestroyed)
        return;

    // Posting allocates, and automation of these arrives on the audio thread for nothing.
    for (const auto* id : EditorParameterIds::withoutRefresh)
        if (parameterID == id)
            return;

    juce::Component::SafePointer<GravlokAudioProcessorEditor> safeThis (this);

    // Parameter callbacks may come from a thread that must not touch components, so the work is
    // posted to the message thread. The editor can be deleted before the message runs, hence the
    // safe pointer and the second test.
    juce::MessageManager::callAsync ([safeThis, parameterID]
    {
        if (safeThis != nullptr && ! safeThis->isBeingDestroyed)
            safeThis->runPostedRefresh (parameterID);
    });
}

void GravlokAudioProcessorEditor::runPostedRefresh (const juce::String& id)
{
    // An id without a branch here falls through and does nothing, so a newly listened parameter
    // needs its own branch to have a visible effect.
    if (id == "channelSwitch")
    {
        syncChannelSwitch();
    }
    else if (id == "kleanPowerAmp6L6" || id == "amp7170PowerAmp6L6")
    {
        refreshPowerAmpLabel();
    }
    else if (id == "chorusRackPrePost")
    {
        if (sfxView != nullptr)
            sfxView->repaint (sfxView->getChorusPrePostBounds());
    }
    else if (id == "tabBypassPedals" || id == "tabBypassAmp" || id == "tabBypassCab" || id == "tabBypassSfx")
    {
        refreshTabBypassIndicators();

        // The amp view is redrawn for its own bypass as well as the tab indicators.
        if (id == "tabBypassAmp" && ampView != nullptr)
            ampView->repaint();
    }
    else if (id == "cab1On" || id == "cab2On")
    {
        if (cabView != nullptr)
        {
            cabView->syncBlendWithCabEnables();
            cabView->updateBlendSlider();
        }
    }
    else if (id == "cabEqBypass" || id == "unmudOn")
    {
        if (cabView != nullptr)
        {
            cabView->syncEqBypassButton();
            cabView->repaint (cabView->getEqButtonBounds());
            cabView->refreshEqCard();
            cabView->repaint (cabView->getEqButtonBounds());
            cabView->repaint (cabView->getUnmudButtonBounds());
        }
    }
    else if (id == "delayRackStereoMode")
    {
        if (sfxView != nullptr)
            sfxView->refreshStereoModeButton();
    }
    else if (id == "monoStereoMode")
    {
        refreshMonoStereoButton();
    }
    else if (id == "delayRackSync" || id == "delayRackTime" || id == "delayRackDivision")
    {
        if (sfxView != nullptr)
            sfxView->refreshDelayTimeKnob();
    }
    else if (id == "overdrivePedalVintageMode")
    {
        if (pedalsView != nullptr)
            pedalsView->repaint();
    }
}

void GravlokAudioProcessorEditor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Messages from other broadcasters are ignored.
    if (source != &processor)
        return;

    refreshPresetLabel();

    if (cabView != nullptr)
    {
        cabView->refreshEqCard();
        cabView->repaint();
    }
}

//==============================================================================
void GravlokAudioProcessorEditor::refreshPresetLabel()
{
    if (presetController == nullptr)
        return;

    auto key = processor.getCurrentPresetPath().trim();

    // An empty path is shown as the factory default preset.
    if (key.isEmpty())
        key = "Factory/Default";

    const auto modified = processor.isPresetModified();

    // The timer calls this on every tick, so the bar is only touched when the key or the modified
    // mark differs from what was last pushed.
    if (key == shownPresetKey && modified == shownPresetModified)
        return;

    shownPresetKey = key;
    shownPresetModified = modified;
    presetController->setCurrentPreset (key, modified);
}

void GravlokAudioProcessorEditor::stampPresetFlash()
{
    // Zero in this field means that no flash has been started; timerCallback tests for it.
    presetFlashStartMs = juce::Time::getMillisecondCounter();

    if (auto* bar = presetBar())
        repaint (bar->getBounds());
}

void GravlokAudioProcessorEditor::refreshAfterPresetLoad()
{
    // Redoes in one pass much of what runPostedRefresh does for single parameters, then repaints
    // the whole window.
    processor.markCabEqDirty();
    refreshTabBypassIndicators();
    syncChannelSwitch();

    if (ampView != nullptr)
    {
        ampView->updatePowerAmpButtonText();
        ampView->repaint();
    }

    if (sfxView != nullptr)
        sfxView->refreshDelayTimeKnob();

    if (cabView != nullptr)
    {
        cabView->syncBlendWithCabEnables();
        cabView->updateBlendSlider();
        cabView->syncEqBypassButton();
        cabView->repaint (cabView->getEqButtonBounds());
        cabView->refreshEqCard();
    }

    repaint();
}

void GravlokAudioProcessorEditor::checkChannelLayout()
{
    const auto ins = processor.getTotalNumInputChannels();
    const auto outs = processor.getTotalNumOutputChannels();

    if (ins == lastNumInputChannels && outs == lastNumOutputChannels)
        return;

    lastNumInputChannels = ins;
    lastNumOutputChannels = outs;

    if (sfxView != nullptr)
    {
        sfxView->refreshStereoModeButton();
        // Called directly because the view's size has not changed, so JUCE would not lay it out
        // again by itself.
        sfxView->resized();
    }

    refreshMonoStereoButton();
}

//==============================================================================
void GravlokAudioProcessorEditor::timerCallback()
{
    processor.idleTick();
    refreshPresetLabel();

    const auto now = juce::Time::getMillisecondCounter();
    checkChannelLayout();

    // The unsigned subtraction survives the wrap of the millisecond counter: from 4294967290 to 5
    // it gives 11 ms. The first tick has no predecessor and assumes 1/60 s, and the limit of 0.1 s
    // keeps animations from leaping after a stall.
    const auto dt = lastAnimationTickMs == 0 ? 1.0f / 60.0f
                                             : juce::jlimit (0.0f, 0.1f, (float) (juce::int32) (now - lastAnimationTickMs) / 1000.0f);
    lastAnimationTickMs = now;
    tickHoverAnimations (dt);
    tickFlashes();
    sweepTimedFlashes();

    for (auto* label : { inputValueLabel.get(), gateValueLabel.get(), outputValueLabel.get() })
        if (label != nullptr)
            label->tick (now);

    if (sfxView != nullptr && sfxView->isVisible())
        sfxView->tickValueOverlays (now);

    // Polls on each tick until the default preset file exists, then rescans once and clears the
    // flag. The provider is used without a null test, so it must exist whenever the controller
    // does.
    if (factoryRefreshPending && presetController != nullptr
        && presetProvider->getPresetRoot().getChildFile ("Factory").getChildFile ("Default.orv").existsAsFile())
    {
        presetController->refresh();
        // The rescan resets the bar's key and mark; push the processor's again even though the
        // editor's last pushed values did not change.
        shownPresetKey.clear();
        refreshPresetLabel();
        factoryRefreshPending = false;
    }

    stepMeters();

    // Once a flash is stamped, the bar is redrawn on every tick for as long as the stamp is
    // nonzero.
    if (auto* bar = presetBar(); bar != nullptr && presetFlashStartMs != 0)
        repaint (bar->getBounds());

    // A relaxed load is enough, since the indicator is read on its own and no other data depends
    // on it.
    if (cabView != nullptr && cabView->isVisible())
        cabView->tick (now, processor.unmudIndicator.load (std::memory_order_relaxed));
}

void GravlokAudioProcessorEditor::stepMeters()
{
    const auto now = juce::Time::getMillisecondCounter();
    auto dt = (float) (juce::int32) (now - lastMeterTickMs) * 0.001f;
    // The meters keep their own timestamp, apart from the animations' one, with a longer limit:
    // after a one-second stall they advance by 0.25 s.
    dt = (lastMeterTickMs == 0 || ! std::isfinite (dt)) ? 1.0f / 60.0f : juce::jlimit (0.0f, 0.25f, dt);
    lastMeterTickMs = now;

    // Level and hold are taken by reference, so each call advances the stored state of one meter.
    const auto step = [this, dt] (float& level, float& hold, const std::atomic<float>& measured, juce::Rectangle<int> area)
    {
        const auto shown = level;
        level = smoothMeterLevel (level, measured.load (std::memory_order_relaxed), hold, dt);

        // Each area alone rather than their union, which would span the knobs and the preset bar;
        // a meter standing still is not drawn again, so an idle window draws nothing.
        if (level != shown && ! area.isEmpty())
            repaint (area);
    };

    step (inputMeterLevel, inputMeterHold, processor.inputMeter, inputMeterBounds);
    step (outputMeterLevel, outputMeterHold, processor.outputMeter, outputMeterBounds);
}
