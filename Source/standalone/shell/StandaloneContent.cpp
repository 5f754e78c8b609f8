/*
 * Stacks the banner over the processor's editor and keeps their sizes in step in both directions:
 * fitToEditor() sizes the content after the editor, resized() the editor after the content. Device
 * changes and the holder's callbacks end in changeListenerCallback(), which reads the state afresh
 * and hands it to the banner; a take's loss goes to the banner directly. Clicks on the banner
 * travel the other way, to the holder, the window or the settings page. An overlay's dismissal is
 * posted to the message loop and checked again on arrival.
 */
#include "standalone/shell/StandaloneContent.h"

#include "standalone/shell/OrvStandaloneWindow.h"

namespace juce::gravlok_standalone
{
StandaloneContent::StandaloneContent (OrvStandaloneWindow& owner)
    : window (owner),
      banner (owner.getPluginHolder().shouldMuteInput, owner.getPluginHolder().recordingState)
{
    auto& holder = window.getPluginHolder();
    auto& processor = *holder.processor;
    // A processor without an editor of its own gets the generic one. The content owns either.
    editor.reset (processor.hasEditor() ? processor.createEditorIfNeeded() : new GenericAudioProcessorEditor (processor));

    if (editor != nullptr)
    {
        editor->addComponentListener (this);
        addAndMakeVisible (*editor);
        fitToEditor();
    }

    addAndMakeVisible (banner);

    banner.onMuteToggleRequested = [this] (bool muted)
    {
        auto& h = window.getPluginHolder();

        // Muting ends a running take before the mute value changes, so the take does not run on
        // over a muted input.
        if (muted && h.isRecording())
        {
            h.recordingState = false;
            h.stopRecording (true, {});
        }

        h.shouldMuteInput = muted;
    };

    banner.onRecordClicked = [this]
    {
        auto& h = window.getPluginHolder();

        // One button, three cases: a running take is stopped, a known folder starts a take at
        // once, and otherwise the folder is asked for first.
        if (h.isRecording())
            h.stopRecording (true, {});
        else if (window.hasRecordingsFolder())
            window.startRecordingIfFolderChosen (true);
        else
            window.chooseRecordingsFolder ([safe = Component::SafePointer<OrvStandaloneWindow> (&window)] (bool chosen)
            {
                // The answer may come after the window is gone, so the callback holds it only
                // weakly.
                if (safe != nullptr)
                    safe->startRecordingIfFolderChosen (chosen);
            }, false);
    };

    banner.onSettingsClicked = [this] { showAudioSettings(); };

    holder.deviceManager.addChangeListener (this);
    // These callbacks capture this and are single slots: assigning another function elsewhere
    // would cut the banner off. The destructor has to empty them.
    holder.getDeviceWatch().onDeviceGoneChanged = [this] { changeListenerCallback (nullptr); };
    holder.getDeviceListFollower().onStatusChanged = [this] { changeListenerCallback (nullptr); };
    holder.getDeviceWatch().onClockChanged = [this] { changeListenerCallback (nullptr); };
    holder.onTakeLossChanged = [this] (const TakeRecorder::DeviceLoss& loss) { banner.setTakeLoss (loss); };
    // The callbacks report changes only, so the state at the start is fetched once by hand.
    changeListenerCallback (nullptr);
}

StandaloneContent::~StandaloneContent()
{
    // The window's holder must still exist here. A callback left in place would call into a
    // deleted content.
    window.getPluginHolder().getDeviceWatch().onDeviceGoneChanged = nullptr;
    window.getPluginHolder().getDeviceListFollower().onStatusChanged = nullptr;
    window.getPluginHolder().getDeviceWatch().onClockChanged = nullptr;
    window.getPluginHolder().onTakeLossChanged = nullptr;
    window.getPluginHolder().deviceManager.removeChangeListener (this);
    messageDialog = nullptr;
    settingsHost = nullptr;

    if (editor != nullptr)
    {
        editor->removeComponentListener (this);
        // The processor remembers its active editor, so it has to hear of the end while the
        // pointer is still valid.
        window.getPluginHolder().processor->editorBeingDeleted (editor.get());
        editor = nullptr;
    }
}

//==============================================================================
void StandaloneContent::fitToEditor()
{
    // setSize() calls resized() at once. The flag makes it only place the editor; otherwise it
    // would size the editor again from the content that is just being fitted to it.
    const ScopedValueSetter<bool> suppress (suppressEditorResize, true);
    // The area includes the editor's transform: an editor of 800 x 500 scaled by 1.5 covers 1200 x
    // 750, and the content becomes 1200 x 799.
    const auto area = getLocalArea (editor.get(), editor->getLocalBounds());
    setSize (area.getWidth(), area.getHeight() + Banner::height);
}

// Moves made by resized() arrive here too. The circle ends because setSize() with an unchanged
// size does not call resized() again.
void StandaloneContent::componentMovedOrResized (Component&, bool, bool)
{
    if (editor != nullptr)
        fitToEditor();
}

// The source is not looked at, so the callbacks above may pass nullptr.
void StandaloneContent::changeListenerCallback (ChangeBroadcaster*)
{
    auto& holder = window.getPluginHolder();
    banner.setDeviceAvailable (holder.deviceManager.getCurrentAudioDevice() != nullptr);
    const auto& watch = holder.getDeviceWatch();
    banner.setJackServerGone (watch.isJackServerStopped());
    // A device that is gone together with its JACK server is not reported as a stopped device as
    // well. Silence below is likewise held back while the server is stopped.
    banner.setDeviceStopped (watch.isDeviceGone() && ! watch.isJackServerGone());
    banner.setMissingDevice (holder.getDeviceListFollower().getMissingDeviceStatus());
    banner.setDeviceTiming (watch.getClockVerdict(), watch.getBehindSide());
    banner.setSeparateClocks (watch.runsOnSeparateClocks());
    const auto setup = holder.deviceManager.getAudioDeviceSetup();
    banner.setSilentDevice (watch.isSilent() && ! watch.isJackServerStopped(), setup.inputDeviceName, setup.outputDeviceName);
}

void StandaloneContent::resized()
{
    const auto w = getWidth(), h = getHeight();
    // In a window lower than the banner, the banner takes what there is and the editor's height
    // becomes 0.
    const auto b = jmin (h, Banner::height);
    banner.setBounds (0, 0, w, b);

    if (editor != nullptr)
    {
        // The editor's bounds are set before its transform applies, so the banner's lower edge is
        // converted back: at a scale of 0.5, y = 49 becomes 98.
        const auto position = Point<float> (0.0f, (float) b).transformedBy (editor->getTransform().inverted()).roundToInt();

        // Outside fitToEditor() the editor is asked to fill the rest, within its constrainer's
        // limits. If it takes another size than asked, componentMovedOrResized() fits the content
        // to that.
        if (suppressEditorResize)
            editor->setTopLeftPosition (position);
        else
            editor->setBoundsConstrained (editor->getLocalArea (this, Rectangle<int> (0, b, w, h - b).toFloat())
                                              .withPosition (position.toFloat()).toNearestInt());
    }

    // The order matters: the dialog is raised last and so ends above the settings page.
    for (auto* overlay : { static_cast<Component*> (settingsHost.get()), static_cast<Component*> (messageDialog.get()) })
    {
        if (overlay != nullptr)
        {
            overlay->setBounds (getLocalBounds());
            overlay->toFront (true);
        }
    }
}

void StandaloneContent::focus (Component& overlay)
{
    // Only a window on the screen can take the keyboard focus.
    if (overlay.isShowing())
        overlay.grabKeyboardFocus();
}

void StandaloneContent::showOverlay (Component& overlay)
{
    addAndMakeVisible (overlay);
    overlay.setBounds (getLocalBounds());
    overlay.toFront (true);
}

//==============================================================================
void StandaloneContent::showMessage (const String& title, const String& message)
{
    // The dialog asks from inside its own click or key handler: delete it afterwards.
    messageDialog = std::make_unique<orvStandaloneStartup::BrandedOkDialog> (title, message, [safe = SafePointer<StandaloneContent> (this)]
    {
        if (safe == nullptr || safe->messageDialog == nullptr)
            return;

        // The raw pointer is only compared, not followed. If the dialog was closed or replaced
        // before the message arrives, the comparison fails and a newer dialog stays open.
        MessageManager::callAsync ([safe, dialog = safe->messageDialog.get()]
        {
            if (safe != nullptr && safe->messageDialog.get() == dialog)
            {
                safe->messageDialog = nullptr;
                safe->repaint();
                safe->restoreKeyboardFocus();
            }
        });
    });

    showOverlay (*messageDialog);
    focus (*messageDialog);
}

void StandaloneContent::showAudioSettings()
{
    // A second request raises the open page instead of building another, which keeps its state.
    if (settingsHost != nullptr)
    {
        settingsHost->toFront (true);
        focus (*settingsHost);

        // A message stays above the page it reports on.
        if (messageDialog != nullptr)
            messageDialog->toFront (true);

        return;
    }

    auto& holder = window.getPluginHolder();
    auto* processor = holder.processor.get();
    // The channel configuration is only the fallback: a processor with an output bus overrides it
    // with its main bus's channel count.
    auto maxOutputs = holder.channelConfiguration.isEmpty() ? 0 : (int) holder.channelConfiguration[0].numOuts;

    if (processor != nullptr && processor->getBusCount (false) > 0)
        maxOutputs = processor->getMainBusNumOutputChannels();

    // The selector is offered one input channel at most, whatever the processor takes.
    auto card = std::make_unique<StandaloneSettingsComponent> (holder, 1, jmax (0, maxOutputs));
    card->setSize (StandaloneSettingsComponent::cardWidth,
                   StandaloneSettingsComponent::cardHeightFor (card->getSelector().getHeight()));

    settingsHost = std::make_unique<StandaloneSettingsHost> (std::move (card), [safe = SafePointer<StandaloneContent> (this)]
    {
        // The page asks from inside its own click or key handler: delete it afterwards.
        if (safe == nullptr || safe->settingsHost == nullptr)
            return;

        MessageManager::callAsync ([safe, host = safe->settingsHost.get()]
        {
            if (safe != nullptr && safe->settingsHost.get() == host)
            {
                safe->closeAudioSettings();
                safe->restoreKeyboardFocus();
            }
        });
    });

    showOverlay (*settingsHost);

    // An open message keeps both its place on top and the keyboard when the page opens beneath it.
    if (messageDialog != nullptr)
    {
        messageDialog->toFront (true);
        focus (*messageDialog);
    }
    else
    {
        focus (*settingsHost);
    }
}

void StandaloneContent::closeAudioSettings()
{
    settingsHost = nullptr;
    repaint();
}

void StandaloneContent::restoreKeyboardFocus()
{
    Component* top = editor.get();

    if (messageDialog != nullptr)
        top = messageDialog.get();
    else if (settingsHost != nullptr)
        top = settingsHost.get();

    if (top != nullptr && ! top->hasKeyboardFocus (true))
        focus (*top);
}
} // namespace juce::gravlok_standalone
