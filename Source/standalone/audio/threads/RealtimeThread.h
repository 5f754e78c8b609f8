#pragma once

#include <juce_core/juce_core.h>

namespace juce::gravlok_standalone
{
/** How the calling thread came to run real-time, if it did. */
enum class RealtimeGrant { scheduler, realtimeKit, none };

/** Makes the calling thread real-time (SCHED_FIFO) at priority, lowered to what the system
    allows: by itself when RLIMIT_RTPRIO (or a capability) grants it, else through the desktop's
    RealtimeKit over the system bus; on neither it runs as before, and the log says so once. A
    sound server's own threads run real-time: an ordinary thread fed by them breaks up under load.
    Call it on the thread itself, before its audio starts (asking RealtimeKit may wait on the bus). */
RealtimeGrant makeThisThreadRealtime (int priority);

/** Puts the calling thread back to ordinary scheduling, keeping reset-on-fork (RealtimeKit grants
    real time with it, and a thread without the privilege may not clear it): whether it did. A
    failure is logged once. */
bool makeThisThreadOrdinary();
} // namespace juce::gravlok_standalone
