#pragma once

#include "ui/SharedMenu.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include "views/UserIRScan.h"

#include <functional>
#include <memory>

class GravlokAudioProcessor;
class UserIRScanner;

/** One cabinet's impulse-response picker: "<", a combo box showing the choice, ">". The combo
    box holds the factory catalogue and is bound to the cabinet-index parameter; user mode shows
    "User: name" over an unselected combo box while the parameter keeps its factory index. A
    click on the combo box opens the shared list menu with "Select User IRs" (file chooser and
    background scan) and "Reload Factory IRs". Message thread. */
class CabSelector : public juce::Component
{
public:
    enum Source { factory = 0, user = 1 };

    CabSelector (GravlokAudioProcessor&, const juce::String& parameterID, const juce::String& title);
    ~CabSelector() override;

    /** Takes the processor's choice for this cabinet: its user response, else the factory index. */
    void syncFromProcessor();

    void selectFactoryCab (int id);
    void selectUserCab (int index);
    void setSource (int newSource);
    int getSource() const noexcept { return source; }
    bool isUserSource() const noexcept { return source == user; }

    /** The 1-based number in the current list: the user index (at least 1) or the factory id. */
    int getSelectedNumber() const;

    void selectNext();
    void selectPrevious();

    void startFlash();
    bool isFlashing (juce::uint32 nowMs) const;

    void showPopupMenu();
    /** The list menu as it would open now: commands, separator, entries, ticks and the row it opens on. */
    orvane::presets::SharedMenuRequest buildMenuRequest();
    void onPopupDismissed();
    bool isMenuOpen() const noexcept { return menuOpen; }

    /** In user mode, puts "User: name" back when the parameter attachment has shown a factory
        entry (the host moved the cabinet index; the user response still plays). */
    void keepUserTextShown();

    /** Another selector published a new user list (previously holding previousPaths): keep this
        cabinet's file if the new list has it, else return to the factory cabinet. */
    void followNewUserList (const juce::StringArray& previousPaths);

    /** Runs after this selector's scan has published a new user list, with the paths before. */
    std::function<void (const juce::StringArray& previousPaths)> onUserListPublished;

    static int factoryCabCount();

    /** "Select User IRs": the framework's own file chooser (files and folders together), then
        the scan of what was chosen. */
    void chooseUserIRs();
    /** What the chooser hands back: collects the candidates and starts the scan, or says why not. */
    void onFilesChosen (const juce::Array<juce::File>& chosen);
    /** A scan's result: publishes a loaded list for both cabinets and selects its preferred entry. */
    void onScanFinished (UserIRScan::Result result);
    /** Cancels the current scan and hands its thread to the processor. */
    void cancelScan();

    void setScanProgress (int fileNumber, int fileCount);
    void clearScanProgress();

    void resized() override;
    void paintOverChildren (juce::Graphics&) override;

    class CabComboBox;
    class CabSelectorLookAndFeel;

    juce::ComboBox& getComboBox() noexcept;
    juce::TextButton& getPreviousButton() noexcept { return previousButton; }
    juce::TextButton& getNextButton() noexcept { return nextButton; }
    int getSlot() const noexcept { return slot; }

private:
    friend struct CabSelectorTestAccess;

    void step (bool forward);
    juce::String userText (int index) const;
    int parameterFactoryIndex() const;
    void showUserIRError (const juce::String& message);

    GravlokAudioProcessor& processor;
    juce::String parameterID;
    juce::uint32 flashStart = 0;
    juce::TextButton previousButton { "<" }, nextButton { ">" };
    std::unique_ptr<CabComboBox> comboBox;
    std::unique_ptr<juce::ComboBoxParameterAttachment> attachment;
    std::unique_ptr<CabSelectorLookAndFeel> lookAndFeel;
    std::unique_ptr<juce::FileChooser> fileChooser;
    std::unique_ptr<UserIRScanner> scanner;
    UserIRScan::Limits scanLimits;
    juce::String title;
    int slot = 1;
    int source = factory;
    int userIndex = 1;
    bool scanProgressShown = false;
    int scanFileNumber = 0, scanFileCount = 0;
    bool menuOpen = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (CabSelector)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CabSelector)
};
