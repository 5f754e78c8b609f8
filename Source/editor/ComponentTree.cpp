#include "ComponentTree.h"

juce::ComboBox* findFirstComboBox (juce::Component& root)
{
    for (auto* child : root.getChildren())
    {
        if (auto* combo = dynamic_cast<juce::ComboBox*> (child))
            return combo;

        if (auto* found = findFirstComboBox (*child))
            return found;
    }

    return nullptr;
}

void collectComponentTree (juce::Array<juce::Component*>& tree, juce::Component& component)
{
    tree.addIfNotAlreadyThere (&component);

    for (auto* child : component.getChildren())
        collectComponentTree (tree, *child);
}

void hideComponentsOutside (const juce::Array<juce::Component*>& keep, juce::Component& component)
{
    for (auto* child : component.getChildren())
    {
        if (keep.contains (child))
        {
            hideComponentsOutside (keep, *child);
            continue;
        }

        child->setEnabled (false);
        child->setVisible (false);
        child->setInterceptsMouseClicks (false, false);
        child->setBounds (0, 0, 0, 0);

        if (auto* button = dynamic_cast<juce::Button*> (child))
            button->setButtonText ({});
    }
}

void resetLookAndFeelRecursive (juce::Component& component)
{
    // Setting none where none is set changes nothing, so no test for an own look-and-feel is needed.
    component.setLookAndFeel (nullptr);

    // The change notice may add or remove children: re-read the count on every step.
    for (int i = 0; i < component.getNumChildComponents(); ++i)
        if (auto* child = component.getChildComponent (i))
            resetLookAndFeelRecursive (*child);
}
