#pragma once

#include "ui/PictureStore.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** Base of the four tab views: one background picture stretched over the whole view (the
    pictures are drawn at twice the view's pixel size, so they land at half their size). */
class TabView : public juce::Component
{
public:
    /** Decodes the PNG bytes through the shared picture store; no picture for null data or size 0. */
    TabView (const void* pngData, size_t sizeInBytes);
    ~TabView() override;

    void paint (juce::Graphics& g) override;

protected:
    // Held for the view's life, so its pictures and its children's are decoded once.
    const std::shared_ptr<PictureStore> pictureStore = PictureStore::share();

private:
    juce::Image background;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TabView)
};
