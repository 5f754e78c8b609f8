#pragma once

#include <juce_core/juce_core.h>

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
    installed, and its reports of a missing server are kept out of the log. A server that does not
    answer within a second (paused, hung) counts as none; its question is left to its thread. */
std::optional<std::vector<JackPort>> readJackServer();

/** readJackServer's ports, or none. */
std::vector<JackPort> listJackPorts();
} // namespace juce::gravlok_standalone
