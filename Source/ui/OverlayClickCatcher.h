#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/*  A transparent full-window layer that calls onClick on a mouse press (under the tuner
    overlay). The editor nests it as GravlokAudioProcessorEditor::OverlayClickCatcher.
*/
class OverlayClickCatcher : public juce::Component
{
public:
    explicit OverlayClickCatcher (std::function<void()> onClick);

    void mouseDown (const juce::MouseEvent&) override;

private:
    std::function<void()> onClick;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OverlayClickCatcher)
};
