#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace testsupport
{
/** An editor-sized top-level window for the preset bar, menu and dialogs to open on. */
struct PresetWindow : juce::Component
{
    PresetWindow()
    {
        setSize (992, 720);
        addToDesktop (0);
        setVisible (true);
    }
};
} // namespace testsupport
