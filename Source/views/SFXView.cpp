#include "views/SFXView.h"

#include "editor/RackKnobValueOverlay.h"

#include <BinaryData.h>

SFXView::SFXView (GravlokAudioProcessor&)
    : TabView (BinaryData::GRA_RACK_BG_png, (size_t) BinaryData::GRA_RACK_BG_pngSize)
{
}

SFXView::~SFXView() = default;

void SFXView::refreshStereoModeButton() {}

void SFXView::refreshDelayTimeKnob() {}
