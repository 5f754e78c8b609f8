#include "views/PedalsView.h"

#include <BinaryData.h>

PedalsView::PedalsView (GravlokAudioProcessor&)
    : TabView (BinaryData::GRA_PEDALS_BG_png, (size_t) BinaryData::GRA_PEDALS_BG_pngSize)
{
}

PedalsView::~PedalsView() = default;
