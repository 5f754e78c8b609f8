#pragma once

#include "standalone/desktop/CloseRequestWatch.h"
#include "standalone/desktop/FixedSizeHints.h"
#include "standalone/desktop/FrameExtentsWatch.h"
#include "standalone/desktop/WindowDestroyWatch.h"
#include "standalone/shell/DecoratorConstrainer.h"
#include "standalone/shell/OrvStandalonePluginHolder.h"

namespace juce::gravlok_standalone
{
class StandaloneContent;

/** The standalone program's one window: owns the plug-in holder, shows the content (banner over
    the editor), remembers its place, runs the recordings-folder chooser and wires the holder's
    recorder callbacks to the banner and the message dialog. While the editor is not resizable
    the window keeps the content's size whatever the window manager asks, and the keyboard focus
    it receives goes on to the content (the editor's shortcuts). Destroyed by another X client,
    it asks the application to quit. */
class OrvStandaloneWindow : public DocumentWindow
{
public:
    OrvStandaloneWindow (const String& title, Colour backgroundColour, std::unique_ptr<OrvStandalonePluginHolder> holder);
    ~OrvStandaloneWindow() override;

    void closeButtonPressed() override;
    void resized() override;
    void moved() override;
    void focusGained (FocusChangeType) override;

    OrvStandalonePluginHolder& getPluginHolder() noexcept { return *pluginHolder; }
    StandaloneContent* getContent() const;

    /** The stored recordings folder, or none. */
    File getRecordingsFolder() const;
    bool hasRecordingsFolder() const;

    /** Opens the folder chooser; followUp (may be empty) learns whether a folder was chosen. A
        start-up prompt reports no failure to it; a folder that cannot be made is said so in a box. */
    void chooseRecordingsFolder (std::function<void (bool)> followUp, bool isStartupPrompt);

    /** Starts a take in the recordings folder when chosen is true; a failure shows a message. */
    void startRecordingIfFolderChosen (bool chosen);

    /** Where a window of w x h first appears (before it has a frame): its frame's corner at the
        stored place, clamped into its display's user area, else centred on the main display.
        Once the window manager has framed it, the window goes there, wherever it was framed,
        with the whole frame in the user area. */
    static Rectangle<int> computeInitialBounds (PropertySet* settings, int w, int h);

    static constexpr const char* recordingErrorTitle = "Recording error";

private:
    void recordingsFolderChosen (const File& result, const std::function<void (bool)>& followUp, bool isStartupPrompt);
    std::optional<Rectangle<int>> getFixedSize();
    void keepFixedSize();
    void placeFramed (BorderSize<int> frame, Rectangle<int> inner);

    std::unique_ptr<OrvStandalonePluginHolder> pluginHolder;
    DecoratorConstrainer decoratorConstrainer { *this };
    std::unique_ptr<FileChooser> recordingsFolderChooser;
    std::unique_ptr<FixedSizeHints> sizeHints;
    std::unique_ptr<FrameExtentsWatch> frameWatch;
    std::unique_ptr<WindowDestroyWatch> destroyWatch;
    std::unique_ptr<CloseRequestWatch> closeWatch;
    Point<int> askedFrameCorner;
    bool sizeRestorePending = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvStandaloneWindow)
};
} // namespace juce::gravlok_standalone
