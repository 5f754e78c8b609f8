/*
 * Checks the component tree helpers on small trees built by hand. The first test is one chain: the
 * list collected from a subtree becomes the list of components to keep when everything else is
 * hidden.
 */
#include "editor/ComponentTree.h"
#include "ui/UiTestSupport.h"

#include <gtest/gtest.h>

TEST (ComponentTree, FindsCollectsAndHides)
{
    juce::Component root, group, other;
    juce::ComboBox deepCombo, laterCombo;
    juce::TextButton button ("SAVE");
    root.addAndMakeVisible (group);
    group.addAndMakeVisible (deepCombo);
    root.addAndMakeVisible (laterCombo);
    root.addAndMakeVisible (button);
    root.addAndMakeVisible (other);
    button.setBounds (1, 2, 30, 40);

    // deepCombo lies a level below laterCombo but is found first, because its parent was added
    // earlier.
    EXPECT_EQ (findFirstComboBox (root), &deepCombo); // depth first
    EXPECT_EQ (findFirstComboBox (other), nullptr);

    juce::Array<juce::Component*> tree;
    collectComponentTree (tree, group);
    collectComponentTree (tree, group); // nothing twice
    // A combo box has children of its own, so the total is the group, the box and those children.
    EXPECT_EQ (tree.size(), 2 + deepCombo.getNumChildComponents());
    EXPECT_EQ (tree[0], &group);
    EXPECT_EQ (tree[1], &deepCombo);

    hideComponentsOutside (tree, root);
    EXPECT_TRUE (group.isVisible());
    EXPECT_TRUE (deepCombo.isVisible());

    // The casts give the braced list a single element type.
    for (auto* hidden : { (juce::Component*) &laterCombo, (juce::Component*) &button, &other })
    {
        EXPECT_FALSE (hidden->isVisible());
        EXPECT_FALSE (hidden->isEnabled());
        EXPECT_FALSE (uitest::interceptsClicks (*hidden));
        EXPECT_TRUE (hidden->getBounds().isEmpty());
    }

    EXPECT_TRUE (button.getButtonText().isEmpty());
}

TEST (ComponentTree, ResetsEveryOwnLookAndFeel)
{
    juce::LookAndFeel_V4 lookAndFeel;
    juce::Component root, child, grandChild;
    root.addAndMakeVisible (child);
    child.addAndMakeVisible (grandChild);
    root.setLookAndFeel (&lookAndFeel);
    grandChild.setLookAndFeel (&lookAndFeel);

    // The middle component has no look-and-feel of its own, so the reset must go on past it to
    // reach the grandchild.
    resetLookAndFeelRecursive (root);
    EXPECT_NE (&grandChild.getLookAndFeel(), &lookAndFeel);
    EXPECT_NE (&root.getLookAndFeel(), &lookAndFeel);
}
