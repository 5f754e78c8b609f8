#include "standalone/desktop/XConnectionLoss.h"

#include <X11/Xlib.h>
#include <unistd.h>

namespace juce::gravlok_standalone
{
namespace
{
std::function<void()> lostAction;

int connectionLost (Display*)
{
    // Xlib ends the process when this returns; nothing may ask the X server anything now.
    if (lostAction)
        lostAction();

    ::_exit (0);
}
} // namespace

XConnectionLoss::XConnectionLoss (std::function<void()> onLost)
{
    jassert (! lostAction);   // one instance at a time
    lostAction = std::move (onLost);
    previous = reinterpret_cast<Handler> (::XSetIOErrorHandler (connectionLost));
}

XConnectionLoss::~XConnectionLoss()
{
    ::XSetIOErrorHandler (reinterpret_cast<XIOErrorHandler> (previous));
    lostAction = nullptr;
}
} // namespace juce::gravlok_standalone
