#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "presets/PresetProvider.h"
#include "presets/PresetStyle.h"

#include <functional>
#include <memory>

namespace orvane::presets
{
class OrvGlobalLNF;

/** The preset system's object inside the editor: owns the preset bar and shows the current
    preset's key. */
class Controller
{
public:
    /** The look of the preset system; the editor passes the defaults. */
    using Style = PresetStyle;

    struct Options
    {
        juce::String extension { ".orv" };
        juce::String separator { "/" };
        std::function<bool (const juce::String&)> isFactoryOverride;
    };

    struct Callbacks
    {
        std::function<void (const juce::String&)> onBeforeLoad, onAfterLoad;
        std::function<void (juce::Component&)> onFlash;
        std::function<void()> onMenuShown, onMenuClosed, onSelectUserIRs, onReloadDefaultIRs;
    };

    /** The strip through which the user steps through presets. */
    class Bar : public juce::Component
    {
    public:
        Bar() = default;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Bar)
    };

    /** Adds the bar to the parent and makes its own look-and-feel the parent's. */
    Controller (Provider* provider, juce::Component* parent, Style style, Options options);
    ~Controller();

    void setCallbacks (Callbacks newCallbacks);
    void setCurrentPreset (const juce::String& key, bool isModified);
    void refresh();
    void updateDisplay();

    Bar& getBar() noexcept { return *bar; }

    juce::String currentKey { "Factory/Default" };
    bool modified = false;

private:
    Provider* provider;
    juce::Component* parent;
    Style style;
    Options options;
    Callbacks callbacks;
    std::unique_ptr<OrvGlobalLNF> lookAndFeel;
    std::unique_ptr<Bar> bar;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Controller)
};
} // namespace orvane::presets
