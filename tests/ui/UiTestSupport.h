#pragma once

#include "ui/AnimationRegistries.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

namespace uitest
{
/** Folder beside the test binary that receives rendered pictures for people to look at. */
inline juce::File snapshotFolder()
{
    auto folder = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("ui-snapshots");
    folder.createDirectory();
    return folder;
}

inline void writePng (const juce::Image& image, const juce::String& name)
{
    juce::FileOutputStream out (snapshotFolder().getChildFile (name));

    if (out.openedOk())
    {
        out.setPosition (0);
        out.truncate();
        juce::PNGImageFormat().writeImageToStream (image, out);
    }
}

inline juce::Image snapshot (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}

inline juce::MouseEvent mouseEvent (juce::Component& component, juce::Point<float> position, juce::ModifierKeys mods,
                                    juce::Point<float> downPosition, bool dragged, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                             &component, &component, now, downPosition, now, clicks, dragged);
}

inline const juce::ModifierKeys leftButton { juce::ModifierKeys::leftButtonModifier };

inline bool interceptsClicks (juce::Component& component)
{
    bool self = false, children = false;
    component.getInterceptsMouseClicks (self, children);
    return self || children;
}

/** Colours equal within the rounding of a premultiplied image read back, channel by channel. */
inline ::testing::AssertionResult coloursNear (juce::Colour actual, juce::uint32 expectedArgb, int tolerance = 2)
{
    const juce::Colour expected (expectedArgb);
    const auto near = [tolerance] (int a, int b) { return std::abs (a - b) <= tolerance; };

    if (near (actual.getAlpha(), expected.getAlpha()) && near (actual.getRed(), expected.getRed())
        && near (actual.getGreen(), expected.getGreen()) && near (actual.getBlue(), expected.getBlue()))
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << actual.toDisplayString (true) << " is not " << expected.toDisplayString (true);
}

/** The same size and format, and every pixel the same. */
inline bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds() || a.getFormat() != b.getFormat())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

/** Runs the registries and the widgets on a clock the test moves by hand. */
class ManualClockTest : public ::testing::Test
{
protected:
    void SetUp() override { setAnimationClock ([this] { return now; }); }
    void TearDown() override { setAnimationClock ({}); }

    void advance (juce::uint32 ms) { now += ms; }

    juce::uint32 now = 100000;
};

/** Holds the registries' and widgets' clock where the test puts it while this lives, so a phase
    the test reads is the one it set off, however slow the machine. */
struct ScopedManualClock
{
    ScopedManualClock() { setAnimationClock ([this] { return now; }); }
    ~ScopedManualClock() { setAnimationClock ({}); }

    juce::uint32 now = 100000;
};

/** Runs the message loop for a while so posted calls and timers run. */
inline void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

/** Runs the message loop until the condition holds or ten seconds pass, for timers that a slow
    machine may fire late. */
template <typename Condition>
bool pumpUntil (Condition condition)
{
    const auto end = juce::Time::getMillisecondCounter() + 10000;

    while (! condition() && juce::Time::getMillisecondCounter() < end)
        pumpMessages (5);

    return condition();
}

/** Runs the message loop until every message posted before the call has been delivered (they
    arrive in order), or ten seconds pass: for checks of what posted calls and value listeners do,
    however late a slow machine runs them. */
inline bool runPostedMessages()
{
    const auto delivered = std::make_shared<bool> (false);
    juce::MessageManager::callAsync ([delivered] { *delivered = true; });
    return pumpUntil ([delivered] { return *delivered; });
}
} // namespace uitest
