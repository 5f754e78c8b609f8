#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace juce::gravlok_standalone
{
class StandaloneContent;

/** Lets the editor's own constrainer decide the window's size: the window's frame, title bar and
    the banner are taken off before asking it and put back after. (The framework of this version
    has no bordered constrainer of its own.) */
class DecoratorConstrainer : public ComponentBoundsConstrainer
{
public:
    explicit DecoratorConstrainer (DocumentWindow& window) : window (window) {}

    void setMainContentComponent (StandaloneContent* content) noexcept { contentComponent = content; }

    ComponentBoundsConstrainer* getWrappedConstrainer() const;
    BorderSize<int> getAdditionalBorder() const;

    void checkBounds (Rectangle<int>& bounds, const Rectangle<int>& previousBounds, const Rectangle<int>& limits,
                      bool isStretchingTop, bool isStretchingLeft, bool isStretchingBottom, bool isStretchingRight) override;

private:
    DocumentWindow& window;
    StandaloneContent* contentComponent = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DecoratorConstrainer)
};
} // namespace juce::gravlok_standalone
