/*
 * Paints a soft card over its whole bounds and stays non-opaque, so the parent shows through
 * around the rounded corners.
 */
#include "OrvGraDialogCard.h"

#include "SoftCard.h"

OrvGraDialogCard::OrvGraDialogCard()
{
    setOpaque (false);
}

void OrvGraDialogCard::paint (juce::Graphics& g)
{
    SoftCardStyle style;
    style.cornerRadius = 12.0f;
    drawSoftCard (g, getLocalBounds().toFloat(), style);
}
