#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The first combo box among the descendants, depth first, or null. */
juce::ComboBox* findFirstComboBox (juce::Component& root);

/** Appends the component (unless present) and then its whole subtree. */
void collectComponentTree (juce::Array<juce::Component*>& tree, juce::Component& component);

/** Disables, hides, shrinks to nothing and mutes every child that is not kept; descends into kept ones. */
void hideComponentsOutside (const juce::Array<juce::Component*>& keep, juce::Component& component);

/** Clears the own look-and-feel of the component and of all its descendants. */
void resetLookAndFeelRecursive (juce::Component& component);
