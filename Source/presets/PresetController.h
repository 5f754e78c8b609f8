#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "presets/PresetMenuRows.h"
#include "presets/PresetNavigator.h"
#include "presets/PresetProvider.h"
#include "ui/PresetStyle.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace orvane::presets
{
class OrvGlobalLNF;

/** The preset system's object inside the editor: owns the preset bar, keeps the listing and
    the current key, loads and steps through presets, shows the preset menu and runs the save
    and delete flows. Reaches files and the plug-in state only through the provider. Message
    thread only. */
class Controller : private juce::Timer
{
public:
    /** The look of the preset system; the editor passes the defaults. */
    using Style = PresetStyle;

    /** How the folder is read: extension, key separator, optional factory test. */
    using Options = PresetListOptions;

    struct Callbacks
    {
        std::function<void (const juce::String&)> onBeforeLoad, onAfterLoad;
        std::function<void (juce::Component&)> onFlash;
        std::function<void()> onMenuShown, onMenuClosed, onSelectUserIRs, onReloadDefaultIRs;
    };

    class Bar;
    class FlashOverlay;
    class Popup;

    /** A save attempt: the key and the file it maps to. */
    struct PendingWrite
    {
        juce::String key;
        juce::File file;
    };

    /** Adds the bar to the parent, makes its own look-and-feel the parent's and scans. */
    Controller (Provider* provider, juce::Component* parent, Style style, Options options);
    ~Controller() override;

    void setCallbacks (Callbacks newCallbacks);

    /** The processor's key and modified mark; loads nothing. */
    void setCurrentPreset (const juce::String& key, bool isModified);

    /** Rescans the folder and shows the current key and mark again. */
    void refresh();

    bool tryLoad (const juce::String& key);
    void loadWithFallback (const juce::String& key);

    /** A preset picked in the menu: loaded, or a message names it and the rig stays as it is. */
    void loadChosen (const juce::String& key);

    void selectPrevious();
    void selectNext();
    void updateDisplay();

    /** Arms the load flash over the name (or runs onFlash instead). */
    void flash();

    //==============================================================================
    /** Opens the preset menu under the bar, or closes it when it is open. */
    void showPresetMenu();

    /** The menu's rows for the current listing and key. */
    std::vector<PresetMenuRow> makeMenuRows() const;

    //==============================================================================
    /** The save flow: name prompt, then overwrite confirmation or a message when needed. */
    void promptSave();
    void saveWithName (const juce::String& typedText);
    void writePreset (const PendingWrite& pending, bool overwrite);

    /** The delete flow for the current preset. */
    void confirmDelete();
    void deleteCurrent (const juce::String& key);

    //==============================================================================
    Bar& getBar() noexcept { return *bar; }
    FlashOverlay* getFlashOverlay() const noexcept;
    juce::CallOutBox* getMenuCallout() const noexcept { return menuCallout.getComponent(); }

    const juce::String& getCurrentKey() const noexcept { return navigator.getCurrentKey(); }
    bool isModified() const noexcept { return navigator.isModified(); }
    const std::vector<PresetEntry>& getPresetList() const noexcept { return navigator.getListing().list; }
    bool isFactoryKey (const juce::String& key) const;

    /** Expanded state of each category header; absent means expanded. Outlives the menu. */
    std::map<juce::String, bool> categoryExpanded;

private:
    void timerCallback() override;
    void presetLoaded (const juce::String& key);

    /** Shows a dialog made by show and keeps its overlay so it never outlives the controller. */
    template <typename ShowDialog>
    void openDialog (ShowDialog&& show);

    Provider* provider;
    juce::Component* parent;
    Style style;
    Options options;
    Callbacks callbacks;
    PresetNavigator navigator;
    std::unique_ptr<OrvGlobalLNF> lookAndFeel;
    std::unique_ptr<Bar> bar;
    std::unique_ptr<FlashOverlay> flashOverlay;
    juce::Component::SafePointer<juce::CallOutBox> menuCallout;
    juce::uint32 menuReopenTime = 0;
    std::vector<juce::Component::SafePointer<juce::Component>> dialogOverlays;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Controller)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Controller)
};
} // namespace orvane::presets

// The bar is part of the controller's interface: the editor places it.
#include "presets/PresetBar.h"
