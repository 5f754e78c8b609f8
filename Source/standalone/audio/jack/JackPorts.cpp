/*
 * Takes a snapshot of the server's ports through a client opened and closed within the call, and
 * sorts clients out of port and client names. No client gives nullopt, while a server without
 * ports gives an empty list.
 */
#include "standalone/audio/jack/JackPorts.h"

#include "standalone/audio/jack/JackLibrary.h"

namespace juce::gravlok_standalone
{
std::optional<std::vector<JackPort>> readJackServer()
{
    const auto& jack = JackLibrary::get();
    auto* client = jack.openClient ("GRAVLOK-ports");

    if (client == nullptr)
        return std::nullopt;

    std::vector<JackPort> ports;

    if (auto** names = jack.getPorts (client, nullptr, nullptr, 0))
    {
        for (auto** name = names; *name != nullptr; ++name)
        {
            // A port may go between the listing and this lookup; it is then left out.
            if (auto* port = jack.portByName (client, *name))
            {
                const auto flags = jack.portFlags (port);
                const auto* type = jack.portType (port);
                ports.push_back ({ CharPointer_UTF8 (*name), (flags & JackPortIsOutput) != 0, (flags & JackPortIsPhysical) != 0,
                                   type != nullptr && String (type) == JACK_DEFAULT_AUDIO_TYPE });
            }
        }

        jack.freeMemory (names);
    }

    jack.clientClose (client);
    return ports;
}

bool isClientNamed (const String& clientName, const String& ownName)
{
    if (! clientName.startsWith (ownName))
        return false;

    // For ownName "synth", "synth" and "synth-01" match, while "synth-" (nothing after the dash),
    // "synth-in" and "synth2" do not.
    const auto rest = clientName.substring (ownName.length());
    return rest.isEmpty() || (rest.length() > 1 && rest[0] == '-' && rest.substring (1).containsOnly ("0123456789"));
}

StringArray findJackClients (const std::vector<JackPort>& ports, bool sources)
{
    StringArray clients;

    // A client with both directions appears in both lists, but once in each.
    for (const auto& port : ports)
        if (port.isOutput == sources)
            clients.addIfNotAlreadyThere (port.getClientName());

    return clients;
}
} // namespace juce::gravlok_standalone
