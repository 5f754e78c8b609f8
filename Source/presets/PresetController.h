#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "presets/PresetProvider.h"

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
    struct Style
    {
        juce::uint32 backgroundColour = 0xff383838, outlineColour = 0x00000000;
        float outlineThickness = 0.0f, cornerRadius = 12.0f;
        juce::uint32 textColour = 0xfff2f0e9;
        juce::uint32 extraColour1 = 0, extraColour2 = 0, extraColour3 = 0, extraColour4 = 0, extraColour5 = 0xffffffff;
        juce::uint32 accentColour = 0xff4c4c4c, selectedRowColour = 0xff1c1c1c, hoverRowColour = 0xff8e8e8e,
                     separatorColour = 0xff000000;
        int rowHeight = 28, maxVisibleRows = 15, extraInt = 150, menuReopenDelayMs = 220;
        float flashAlpha = 0.4f;
        int flashInMs = 50, flashOutMs = 300;
        float extraHeight1 = 21.0f, extraHeight2 = 21.0f;
    };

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
