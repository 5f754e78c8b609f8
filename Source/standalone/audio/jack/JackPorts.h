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
    device numbers a client's channels in; nothing when no server answers or libjack is missing.
    Blocks for as long as the server does (paused, hung): never on the message thread
    (JackServerRead asks it). */
std::optional<std::vector<JackPort>> readJackServer();

/** Whether a client is the one a program asked to be named ownName, as the server named it: that
    name, or it with the number a server adds when the name is taken ("GRAVLOK-01"). */
bool isClientNamed (const String& clientName, const String& ownName);

/** The clients with sources (a JACK device's inputs), or with sinks (its outputs), in the
    server's order. */
StringArray findJackClients (const std::vector<JackPort>& ports, bool sources);
} // namespace juce::gravlok_standalone
