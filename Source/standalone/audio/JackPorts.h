#pragma once

#include <juce_core/juce_core.h>

#include <mutex>
#include <optional>
#include <vector>

namespace juce::gravlok_standalone
{
/** One port of a JACK server, as jack_get_ports lists it. */
struct JackPort
{
    String name;             // "client:port"
    bool isOutput = false;   // JackPortIsOutput: a source (capture, monitor, a client's out)
    bool isPhysical = false; // JackPortIsPhysical
    bool isAudio = true;     // of the default audio type, not MIDI

    String getClientName() const { return name.upToFirstOccurrenceOf (":", false, false); }
    String getShortName() const  { return name.fromFirstOccurrenceOf (":", false, false); }
};

/** Every port of the running JACK server in the server's order, the order the framework's JACK
    driver numbers a client's channels in; nothing when no server answers or libjack is missing.
    libjack is loaded at run time, as the framework does, so the program starts where it is not
    installed, and its reports of a missing server are kept out of the log. Blocks for as long as
    the server does (paused, hung): never on the message thread (JackServerRead asks it). */
std::optional<std::vector<JackPort>> readJackServer();

/** Held around each making of a libjack client, in the program's own reads and the framework's
    scans and devices alike: PipeWire's libjack reads the user's name with getpwuid, which two
    threads must not call at once. Taken only on threads that may wait, never the message thread. */
std::mutex& getJackClientOpenLock();

/** The clients with sources (a JACK device's inputs), or with sinks (its outputs), in the
    server's order. */
StringArray findJackClients (const std::vector<JackPort>& ports, bool sources);
} // namespace juce::gravlok_standalone
