#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace juce::gravlok_standalone
{
/** What the program does when its X server goes away: Xlib's IO error handler, installed over
    the framework's (which stops the message loop and leaves a quit that talks to the lost X
    server and asserts). It runs onLost, which must not touch X, then ends the process with
    status 0. Made once the display is open; the previous handler comes back when it is
    destroyed. One instance at a time. */
class XConnectionLoss
{
public:
    explicit XConnectionLoss (std::function<void()> onLost);
    ~XConnectionLoss();

private:
    using Handler = int (*) (void*);
    Handler previous = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (XConnectionLoss)
};
} // namespace juce::gravlok_standalone
