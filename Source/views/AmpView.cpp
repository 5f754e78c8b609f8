#include "views/AmpView.h"

#include <BinaryData.h>

AmpView::AmpView (GravlokAudioProcessor&)
    : TabView (nullptr, 0),
      head7170 (juce::ImageCache::getFromMemory (BinaryData::GRA_AMP_6505_BG_png, BinaryData::GRA_AMP_6505_BG_pngSize)),
      head777 (juce::ImageCache::getFromMemory (BinaryData::GRA_AMP_KLEAN_BG_png, BinaryData::GRA_AMP_KLEAN_BG_pngSize))
{
}

AmpView::~AmpView() = default;

void AmpView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImage (showing7170 ? head7170 : head777, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
}

void AmpView::bindChannelControls (bool is7170)
{
    showing7170 = is7170;
    repaint();
}

void AmpView::updatePowerAmpButtonText() {}

void AmpView::toggleAdvancedCard() {}
