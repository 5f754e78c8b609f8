#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Base of the four tab views: one background picture stretched over the whole view (the
    pictures are drawn at twice the view's pixel size, so they land at half their size). */
class TabView : public juce::Component
{
public:
    /** Decodes the PNG bytes through the image cache; no picture for null data or size 0. */
    TabView (const void* pngData, size_t sizeInBytes);
    ~TabView() override;

    void paint (juce::Graphics& g) override;

private:
    juce::Image background;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TabView)
};
