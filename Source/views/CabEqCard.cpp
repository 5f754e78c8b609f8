#include "views/CabEqCard.h"

#include "processor/GravlokAudioProcessor.h"

CabEqCard::CabEqCard (GravlokAudioProcessor& p) : processor (p) {}

CabEqCard::~CabEqCard() = default;

void CabEqCard::tick (juce::uint32 nowMs) { lastTick = nowMs; }
void CabEqCard::setEqActive (bool active) { eqTarget = active; }
void CabEqCard::setUnmudActive (bool active) { unmudTarget = active; }
void CabEqCard::paint (juce::Graphics&) {}
void CabEqCard::resized() {}
juce::Rectangle<float> CabEqCard::getThumbBounds (int) const { return {}; }
void CabEqCard::switchSectionOn (bool) {}
void CabEqCard::styleLabels (bool) {}
