/*
 * Gives the hover, flash and menu calls empty bodies, so nothing animates: a hover amount is
 * simply 1 or 0 from the caller's flag, and the look-and-feels are function-local statics.
 */
#include "editor/KitStandIn.h"

void registerHover (juce::Component*, bool) {}
void setHoverForced (juce::Component*, bool) {}
float getHoverAmount (juce::Component*, bool v) { return v ? 1.0f : 0.0f; }
void tickHoverAnimations (float) {}
void tickFlashes() {}
void sweepTimedFlashes() {}
void purgeAnimationRegistries (juce::Component*) {}
juce::Font makeMontserratMediumFont (float height) { return juce::Font (height); }
void dismissSharedMenu() {}
juce::LookAndFeel& sharedPresetSelectorButtonLookAndFeel() { static juce::LookAndFeel_V4 l; return l; }
juce::LookAndFeel& sharedDialogLookAndFeel() { static juce::LookAndFeel_V4 l; return l; }
