/*
 * Lists the ports of a running JACK server through a libjack found at run time. readJackServer()
 * resolves the library's functions into a LibJack, opens a short-lived client, copies each port's
 * name, flags and type into JackPort values, then closes the client. findJackClients() works on
 * such a list alone and needs no server.
 */
#include "standalone/audio/JackPorts.h"

#include <dlfcn.h>
#include <jack/jack.h>

namespace juce::gravlok_standalone
{
namespace
{
struct LibJack
{
    LibJack()
    {
        // Under pw-jack, LD_LIBRARY_PATH leads this to PipeWire's libjack, as it does the framework.
        handle = dlopen ("libjack.so.0", RTLD_LAZY | RTLD_LOCAL);

        if (handle == nullptr)
            return;

        // The library stays open, as these pointers lead into it.
        load (setErrorFunction, "jack_set_error_function");
        load (setInfoFunction, "jack_set_info_function");
        load (clientOpen, "jack_client_open");
        load (clientClose, "jack_client_close");
        load (getPorts, "jack_get_ports");
        load (portByName, "jack_port_by_name");
        load (portFlags, "jack_port_flags");
        load (portType, "jack_port_type");
        load (freeMemory, "jack_free");
    }

    template <typename Function>
    void load (Function& function, const char* name)
    {
        // A name the library lacks gives null here, which isLoaded() or the caller's own check has
        // to catch.
        function = reinterpret_cast<Function> (dlsym (handle, name));
    }

    bool isLoaded() const
    {
        // The two handler setters are left out: a library without them can still be read.
        return clientOpen != nullptr && clientClose != nullptr && getPorts != nullptr && portByName != nullptr
            && portFlags != nullptr && portType != nullptr && freeMemory != nullptr;
    }

    void* handle = nullptr;
    void (*setErrorFunction) (void (*) (const char*)) = nullptr;
    void (*setInfoFunction) (void (*) (const char*)) = nullptr;
    jack_client_t* (*clientOpen) (const char*, jack_options_t, jack_status_t*, ...) = nullptr;
    int (*clientClose) (jack_client_t*) = nullptr;
    const char** (*getPorts) (jack_client_t*, const char*, const char*, unsigned long) = nullptr;
    jack_port_t* (*portByName) (jack_client_t*, const char*) = nullptr;
    int (*portFlags) (const jack_port_t*) = nullptr;
    const char* (*portType) (const jack_port_t*) = nullptr;
    void (*freeMemory) (void*) = nullptr;
};

void quiet (const char*) {}
} // namespace

std::optional<std::vector<JackPort>> readJackServer()
{
    // Loaded on the first read and shared by later ones; a failed load is not tried again.
    static const LibJack jack;

    if (! jack.isLoaded())
        return std::nullopt;

    // Declared outside the block so that the lock covers the opening alone, not the listing.
    jack_client_t* client = nullptr;

    {
        const std::lock_guard lock (getJackClientOpenLock());

        // libjack reports a missing server in five lines each time; the handlers are the process's,
        // and the framework sets a quiet one of its own for errors whenever it opens a device.
        for (auto* setHandler : { jack.setErrorFunction, jack.setInfoFunction })
            if (setHandler != nullptr)
                setHandler (quiet);

        jack_status_t status {};
        client = jack.clientOpen ("GRAVLOK-ports", JackNoStartServer, &status);
    }

    if (client == nullptr)
        return std::nullopt;

    std::vector<JackPort> ports;

    // A null list means no ports: the result is then an empty vector, not nullopt, which means no
    // answer.
    if (auto** names = jack.getPorts (client, nullptr, nullptr, 0))
    {
        for (auto** name = names; *name != nullptr; ++name)
        {
            // A port can go between the listing and this lookup, so one not found is skipped.
            if (auto* port = jack.portByName (client, *name))
            {
                const auto flags = jack.portFlags (port);
                const auto* type = jack.portType (port);
                ports.push_back ({ CharPointer_UTF8 (*name), (flags & JackPortIsOutput) != 0, (flags & JackPortIsPhysical) != 0,
                                   type != nullptr && String (type) == JACK_DEFAULT_AUDIO_TYPE });
            }
        }

        // The names were copied into Strings above; the array is libjack's to free.
        jack.freeMemory (names);
    }

    jack.clientClose (client);
    return ports;
}

std::mutex& getJackClientOpenLock()
{
    // Never deleted: a making stuck in a hung server may hold it as the program ends.
    static auto* lock = new std::mutex();
    return *lock;
}

// With sources true, "system:capture_1", "system:capture_2" and "synth:out", all outputs, give
// "system" and "synth".
StringArray findJackClients (const std::vector<JackPort>& ports, bool sources)
{
    StringArray clients;

    for (const auto& port : ports)
        if (port.isOutput == sources)
            clients.addIfNotAlreadyThere (port.getClientName());

    return clients;
}
} // namespace juce::gravlok_standalone
