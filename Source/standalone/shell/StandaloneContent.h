#pragma once

#include "standalone/look/BrandedOkDialog.h"
#include "standalone/shell/StandaloneBanner.h"
#include "standalone/shell/StandaloneSettingsHost.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace juce::gravlok_standalone
{
class OrvStandaloneWindow;

/** The main window's content: the banner over the processor's editor, and on request the audio
    settings page and message dialogs over everything (the dialog on top). Overlays are deleted
    later, never inside their own handlers. */
class StandaloneContent : public Component,
                          private ComponentListener,
                          private ChangeListener
{
public:
    using Banner = StandaloneBanner;

    explicit StandaloneContent (OrvStandaloneWindow& window);
    ~StandaloneContent() override;

    void showMessage (const String& title, const String& message);
    void showAudioSettings();

    /** Removes the settings page; the window's end uses it, the page's own dismiss posts it. */
    void closeAudioSettings();

    /** Gives the keyboard focus to the topmost of message, settings page and editor, unless it
        or something inside it has it already: the editor's shortcuts work whenever the window
        is active and no overlay is open. */
    void restoreKeyboardFocus();

    void resized() override;

    Banner& getBanner() noexcept                        { return banner; }
    AudioProcessorEditor* getEditor() const noexcept    { return editor.get(); }
    StandaloneSettingsHost* getSettingsHost() const noexcept { return settingsHost.get(); }
    orvStandaloneStartup::BrandedOkDialog* getMessageDialog() const noexcept { return messageDialog.get(); }

private:
    void componentMovedOrResized (Component&, bool wasMoved, bool wasResized) override;
    void changeListenerCallback (ChangeBroadcaster*) override;
    void fitToEditor();
    void showOverlay (Component& overlay);
    static void focus (Component& overlay);

    OrvStandaloneWindow& window;
    Banner banner;
    std::unique_ptr<AudioProcessorEditor> editor;
    std::unique_ptr<StandaloneSettingsHost> settingsHost;
    std::unique_ptr<orvStandaloneStartup::BrandedOkDialog> messageDialog;
    bool suppressEditorResize = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandaloneContent)
};
} // namespace juce::gravlok_standalone
