#include "views/CabView.h"

#include <BinaryData.h>

CabView::CabView (GravlokAudioProcessor&, MasterKnobLookAndFeel&)
    : TabView (BinaryData::CAB_BG_png, (size_t) BinaryData::CAB_BG_pngSize)
{
}

CabView::~CabView() = default;

void CabView::refreshEqCard() {}
void CabView::syncEqBypassButton() {}
void CabView::syncBlendWithCabEnables() {}
void CabView::updateBlendSlider() {}
void CabView::tick (juce::uint32, float) {}
