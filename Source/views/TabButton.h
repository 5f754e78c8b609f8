#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** One tab of the strip: shows its bypassed or active icon, glows softly under the mouse, and
    reports presses (plain, secondary = right button or Ctrl, double). */
class TabButton : public juce::Component
{
public:
    explicit TabButton (const juce::String& tabName);
    ~TabButton() override;

    /** The icon shown while bypassed, then the one shown otherwise. */
    void setIcons (const juce::Image& bypassedIcon, const juce::Image& activeIcon);
    void setSelected (bool shouldBeSelected);
    void setBypassed (bool shouldBeBypassed);

    bool isSelected() const noexcept { return selected; }
    bool isBypassed() const noexcept { return bypassed; }

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    std::function<void()> onClick;
    std::function<void()> onDoubleClick;
    std::function<void()> onSecondaryClick;

private:
    juce::String name;
    bool selected = false;
    bool bypassed = false;
    juce::Image bypassedIcon, activeIcon;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TabButton)
};
