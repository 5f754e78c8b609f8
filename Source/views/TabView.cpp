/*
 * Draws one stored picture stretched over the whole view, or plain black when the store gave no
 * valid image for the PNG bytes.
 */
#include "views/TabView.h"

TabView::TabView (const void* pngData, size_t sizeInBytes)
{
    background = pictureStore->get (pngData, sizeInBytes);
}

TabView::~TabView() = default;

void TabView::paint (juce::Graphics& g)
{
    if (! background.isValid())
    {
        g.fillAll (juce::Colours::black);
        return;
    }

    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImage (background, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
}
