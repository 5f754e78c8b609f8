/*
 * Paints a TabView and a TabButton into images and sends made-up mouse presses to the button, then
 * compares single pixels and recorded callback names with what is expected. Flat one-colour
 * pictures make one pixel enough to tell which picture was drawn. No window or message loop takes
 * part: each test builds its component, sizes it and calls it directly.
 */
#include "editor/EditorTestSupport.h"
#include "views/TabButton.h"
#include "views/TabView.h"

#include <BinaryData.h>

namespace
{
juce::Image paint (juce::Component& c)
{
    return c.createComponentSnapshot (c.getLocalBounds());
}

juce::Image solid (int w, int h, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    image.clear (image.getBounds(), colour);
    return image;
}

TEST (TabView, WithoutAPicturePaintsBlack)
{
    for (const auto size : { (size_t) 0, (size_t) BinaryData::CAB_BG_pngSize })
    {
        // Each round leaves out one half of the pair: first a real pointer with size 0, then a
        // null pointer with a real size.
        TabView view (size == 0 ? BinaryData::CAB_BG_png : nullptr, size);
        view.setSize (40, 30);
        EXPECT_EQ (paint (view).getPixelAt (20, 15), juce::Colours::black);
    }
}

TEST (TabView, PictureIsStretchedOverTheWholeView)
{
    juce::MemoryOutputStream png;
    juce::PNGImageFormat().writeImageToStream (solid (4, 2, juce::Colours::red), png);

    TabView view (png.getData(), png.getDataSize());
    view.setSize (50, 200);   // another aspect ratio: still fully covered
    const auto image = paint (view);

    // Fitting 4 x 2 into 50 x 200 with its ratio kept would give a 50 x 25 band, which misses both
    // corner points.
    for (const auto& p : { juce::Point<int> (1, 1), { 48, 198 }, { 25, 100 } })
        EXPECT_EQ (image.getPixelAt (p.x, p.y), juce::Colours::red) << p.toString();
}

struct PressCase { juce::ModifierKeys mods; const char* expected; };

TEST (TabButton, PressesRunTheMatchingCallbackOnly)
{
    using M = juce::ModifierKeys;
    const PressCase cases[] = {
        { M (M::leftButtonModifier), "click" },
        { M (M::rightButtonModifier), "secondary" },
        { M (M::leftButtonModifier | M::ctrlModifier), "secondary" },
    };

    for (const auto& c : cases)
    {
        TabButton tab ("cabs");
        tab.setSize (48, 32);
        juce::StringArray calls;
        tab.onClick = [&] { calls.add ("click"); };
        tab.onSecondaryClick = [&] { calls.add ("secondary"); };
        tab.onDoubleClick = [&] { calls.add ("double"); };

        tab.mouseDown (editortest::pressOn (tab, c.mods));
        tab.mouseUp (editortest::pressOn (tab, c.mods));
        // Comparing the whole list also fails on an extra callback, such as "double", or on one
        // that ran twice.
        EXPECT_EQ (calls, juce::StringArray (c.expected));
    }

    TabButton empty ("sfx");
    empty.mouseDown (editortest::pressOn (empty, M (M::rightButtonModifier)));   // no callbacks: nothing happens
}

TEST (TabButton, ShowsTheBypassedIconWhileBypassed)
{
    TabButton tab ("amps");
    tab.setSize (20, 10);
    // The bypassed icon comes first and the normal one second, so green is expected until
    // setBypassed.
    tab.setIcons (solid (4, 4, juce::Colours::red), solid (4, 4, juce::Colours::green));
    EXPECT_EQ (paint (tab).getPixelAt (10, 5), juce::Colours::green);

    tab.setBypassed (true);
    EXPECT_EQ (paint (tab).getPixelAt (10, 5), juce::Colours::red);

    tab.setIcons ({}, solid (4, 4, juce::Colours::green));   // no bypassed icon: nothing drawn
    EXPECT_EQ (paint (tab).getPixelAt (10, 5).getAlpha(), 0);

    tab.setSelected (true);   // selection does not change the button's own drawing
    EXPECT_EQ (paint (tab).getPixelAt (10, 5).getAlpha(), 0);
}
} // namespace
