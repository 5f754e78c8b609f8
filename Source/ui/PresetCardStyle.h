#pragma once

#include "ui/SoftCard.h"

namespace orvane::presets
{
/** The soft-card look of the preset popups, tinted by an accent colour. */
SoftCardStyle makeAccentCardStyle (juce::Colour accent);

/** A white tick stroked inside the rectangle. */
void drawTickMark (juce::Graphics& g, juce::Rectangle<float> area);

/** A white folder outline centred in the rectangle, at the given opacity. */
void drawFolderIcon (juce::Graphics& g, juce::Rectangle<float> area, float alpha);
} // namespace orvane::presets
