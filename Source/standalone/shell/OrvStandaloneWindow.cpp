#include "standalone/shell/OrvStandaloneWindow.h"

#include "standalone/desktop/DesktopWindowName.h"
#include "standalone/desktop/QuitSignals.h"
#include "standalone/desktop/WindowPlace.h"
#include "standalone/shell/StandaloneContent.h"

namespace juce::gravlok_standalone
{
namespace
{
constexpr int unsetPosition = -100;
constexpr const char* recordingsFolderKey = "recordingsFolderPath";
constexpr const char* recordingsPromptedKey = "recordingsFolderPrompted";

/** A take whose files hold it whole, with a note of what its end tells, is no error: its box is
    named after it ("Take 3"). */
String titleOfRecordingMessage (int savedTake)
{
    return savedTake > 0 ? "Take " + String (savedTake) : String (OrvStandaloneWindow::recordingErrorTitle);
}
} // namespace

OrvStandaloneWindow::OrvStandaloneWindow (const String& title, Colour backgroundColour, std::unique_ptr<OrvStandalonePluginHolder> holder)
    : DocumentWindow (title, backgroundColour, DocumentWindow::minimiseButton | DocumentWindow::closeButton, false),
      pluginHolder (std::move (holder))
{
    setConstrainer (&decoratorConstrainer);
    setUsingNativeTitleBar (true);

    auto* content = new StandaloneContent (*this);
    decoratorConstrainer.setMainContentComponent (content);
    setContentOwned (content, true);

    setBoundsConstrained (computeInitialBounds (pluginHolder->settings.get(), getWidth(), getHeight()));
    // No frame yet: a window manager puts the frame's corner where the window's is asked for.
    askedFrameCorner = getPosition();

    // On the desktop only now that its size and place are known, so it never shows at a default size.
    addToDesktop (getDesktopWindowStyleFlags());

    if (auto* peer = getPeer())
        setDesktopWindowName (*peer, title);

    {
        const ScopedLock lock (pluginHolder->processor->getCallbackLock());

        if (auto* editor = pluginHolder->processor->getActiveEditor())
            setResizable (editor->isResizable(), false);
    }

    keepFixedSize();

    if (auto* peer = getPeer())
        frameWatch = std::make_unique<FrameExtentsWatch> (*peer, [this] (BorderSize<int> frame, Rectangle<int> inner)
        {
            placeFramed (frame, inner);
        });

    // Destroyed by another client, the window is gone for good: quit as its close does.
    if (auto* peer = getPeer())
    {
        destroyWatch = std::make_unique<WindowDestroyWatch> (*peer, &QuitSignals::requestApplicationQuit);
        closeWatch = std::make_unique<CloseRequestWatch> (*peer);
    }

    pluginHolder->onRecordingError = [safe = SafePointer<OrvStandaloneWindow> (this)] (const String& message, int savedTake)
    {
        if (safe != nullptr)
            if (auto* c = safe->getContent())
                c->showMessage (titleOfRecordingMessage (savedTake), message);
    };

    pluginHolder->onRecordingSaved = [safe = SafePointer<OrvStandaloneWindow> (this)] (int takeNumber)
    {
        if (safe != nullptr)
            if (auto* c = safe->getContent())
                c->getBanner().showRecordingSavedNotice (takeNumber);
    };
}

OrvStandaloneWindow::~OrvStandaloneWindow()
{
    if (auto* settings = pluginHolder->settings.get())
    {
        BorderSize<int> frame;

        if (auto* peer = getPeer())
            if (const auto known = peer->getFrameSizeIfPresent())
                frame = *known;

        const auto corner = WindowPlace::frameCorner (getPosition(), frame);
        settings->setValue ("windowX", corner.x);
        settings->setValue ("windowY", corner.y);
    }

    if (auto* content = getContent())
        content->closeAudioSettings();

    pluginHolder->stopPlaying();
    decoratorConstrainer.setMainContentComponent (nullptr);
    clearContentComponent();
    pluginHolder = nullptr;
}

StandaloneContent* OrvStandaloneWindow::getContent() const
{
    return dynamic_cast<StandaloneContent*> (getContentComponent());
}

void OrvStandaloneWindow::closeButtonPressed()
{
    // The application's quit, as a signal's: its deadline starts now, its settings are written first.
    if (auto* app = JUCEApplicationBase::getInstance())
        return app->systemRequestedQuit();

    pluginHolder->savePluginState();
    JUCEApplicationBase::quit();
}

//==============================================================================
std::optional<Rectangle<int>> OrvStandaloneWindow::getFixedSize()
{
    auto* content = getContentComponent();

    if (isResizable() || content == nullptr || isFullScreen())
        return {};

    return getContentComponentBorder().addedTo (content->getBounds()).withZeroOrigin();
}

void OrvStandaloneWindow::keepFixedSize()
{
    const auto size = getFixedSize();
    auto* peer = getPeer();

    if (! size || peer == nullptr)
    {
        sizeHints = nullptr;
        return;
    }

    if (sizeHints == nullptr || ! sizeHints->isFor (*peer))
        sizeHints = std::make_unique<FixedSizeHints> (*peer, size->getWidth(), size->getHeight());
    else
        sizeHints->setSize (size->getWidth(), size->getHeight());

    if (getLocalBounds() == *size || sizeRestorePending)
        return;

    // A window manager that ignored the hints stretched the window: put it back once the
    // framework has finished with this change.
    sizeRestorePending = true;
    MessageManager::callAsync ([safe = SafePointer<OrvStandaloneWindow> (this)]
    {
        if (safe == nullptr)
            return;

        safe->sizeRestorePending = false;

        if (const auto fixed = safe->getFixedSize())
            safe->setSize (fixed->getWidth(), fixed->getHeight());
    });
}

void OrvStandaloneWindow::resized()
{
    // The content keeps its size while the window is stretched against its will.
    if (const auto size = getFixedSize(); ! size || getLocalBounds() == *size)
        DocumentWindow::resized();

    keepFixedSize();
}

void OrvStandaloneWindow::moved()
{
    DocumentWindow::moved();
    keepFixedSize();
}

void OrvStandaloneWindow::placeFramed (BorderSize<int> frame, Rectangle<int> inner)
{
    // The place was asked for before the window manager drew a frame around it, and a loaded one
    // may frame the window before it reads that place. Nobody can have moved the window yet: it
    // goes where it asked, now with the whole frame (title bar included) in the user area.
    const auto asked = frame.addedTo (inner).withPosition (askedFrameCorner);

    if (const auto* display = Desktop::getInstance().getDisplays().getDisplayForRect (asked))
        if (const auto place = WindowPlace::innerCornerOnceFramed (askedFrameCorner, inner, frame, display->userArea); place != inner.getPosition())
            frameWatch->moveFrameTo (WindowPlace::frameCorner (place, frame));
}

void OrvStandaloneWindow::focusGained (FocusChangeType)
{
    // The window takes the focus itself when it becomes active with nothing focused inside.
    if (auto* content = getContent())
        content->restoreKeyboardFocus();
}

//==============================================================================
Rectangle<int> OrvStandaloneWindow::computeInitialBounds (PropertySet* settings, int w, int h)
{
    const auto& displays = Desktop::getInstance().getDisplays();
    const auto* main = displays.getPrimaryDisplay();

    if (main == nullptr)
        return { 0, 0, w, h };

    if (settings != nullptr)
    {
        const auto x = WindowPlace::readStoredCoordinate (settings->getValue ("windowX", String (unsetPosition)));
        const auto y = WindowPlace::readStoredCoordinate (settings->getValue ("windowY", String (unsetPosition)));

        if (x != unsetPosition && y != unsetPosition)
            // No frame yet: the window manager puts the frame's corner where this one is asked for.
            return WindowPlace::innerBoundsToRequest ({ x, y }, w, h, {}, displays.getDisplayForRect ({ x, y, w, h })->userArea);
    }

    const auto area = main->userArea;
    return { area.getX() + area.getWidth() / 2 - w / 2, area.getY() + area.getHeight() / 2 - h / 2, w, h };
}

//==============================================================================
File OrvStandaloneWindow::getRecordingsFolder() const
{
    if (auto* settings = pluginHolder->settings.get())
        if (const auto path = settings->getValue (recordingsFolderKey); path.isNotEmpty() && File::isAbsolutePath (path))
            return File (path);

    return {};
}

bool OrvStandaloneWindow::hasRecordingsFolder() const
{
    const auto folder = getRecordingsFolder();
    return folder != File() && folder.isDirectory();
}

void OrvStandaloneWindow::chooseRecordingsFolder (std::function<void (bool)> followUp, bool isStartupPrompt)
{
    auto start = getRecordingsFolder();

    if (start == File())
        start = File::getSpecialLocation (File::userDocumentsDirectory).getChildFile ("GRAVLOK").getChildFile ("Recordings");

    if (TakeRecorder::makeFolder (start).isNotEmpty())
        start = File::getSpecialLocation (File::userDocumentsDirectory);

    recordingsFolderChooser = std::make_unique<FileChooser> ("Choose GRAVLOK recordings folder", start, String(), true);
    recordingsFolderChooser->launchAsync (FileBrowserComponent::openMode | FileBrowserComponent::canSelectDirectories,
                                          [safe = SafePointer<OrvStandaloneWindow> (this), followUp, isStartupPrompt] (const FileChooser& chooser)
    {
        if (safe != nullptr)
            safe->recordingsFolderChosen (chooser.getResult(), followUp, isStartupPrompt);
    });
}

void OrvStandaloneWindow::recordingsFolderChosen (const File& result, const std::function<void (bool)>& followUp, bool isStartupPrompt)
{
    auto* settings = pluginHolder->settings.get();

    if (settings != nullptr)
        settings->setValue (recordingsPromptedKey, true);

    if (result != File())
    {
        if (const auto error = TakeRecorder::makeFolder (result); error.isNotEmpty())
        {
            if (auto* content = getContent())
                content->showMessage (recordingErrorTitle, error);
        }
        else
        {
            if (settings != nullptr)
                settings->setValue (recordingsFolderKey, result.getFullPathName());

            if (followUp)
                followUp (true);

            return;
        }
    }

    if (followUp && ! isStartupPrompt)
        followUp (false);
}

void OrvStandaloneWindow::startRecordingIfFolderChosen (bool chosen)
{
    if (! chosen)
        return;

    if (const auto error = pluginHolder->startRecording (getRecordingsFolder()); error.isNotEmpty())
        if (auto* content = getContent())
            content->showMessage (recordingErrorTitle, error);
}
} // namespace juce::gravlok_standalone
