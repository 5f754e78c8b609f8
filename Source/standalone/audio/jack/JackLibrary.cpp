/*
 * Fills one table of libjack functions on the first get() and silences the library's messages,
 * then opens clients through that table. The table is const once built, so threads share it
 * without a lock; only the opening of clients is serialised. A library that is missing, or lacks
 * one of the functions, leaves loaded false, and openClient() then answers null without calling
 * into it.
 */
#include "standalone/audio/jack/JackLibrary.h"

#include <dlfcn.h>

#include <mutex>

namespace juce::gravlok_standalone
{
namespace
{
template <typename Function>
bool load (void* handle, Function& function, const char* name)
{
    function = reinterpret_cast<Function> (dlsym (handle, name));
    return function != nullptr;
}

void quiet (const char*) {}

std::mutex& getClientOpenLock()
{
    // Never deleted: a making stuck in a hung server may hold it as the program ends.
    static auto* lock = new std::mutex();
    return *lock;
}
} // namespace

JackLibrary::JackLibrary()
{
    // The handle is never closed, so the function pointers stay valid until the process ends.
    auto* handle = dlopen ("libjack.so.0", RTLD_LAZY | RTLD_LOCAL);

    if (handle == nullptr)
        return;

    // A single & runs every load even after one failed, where && would stop at the first: one
    // missing symbol makes loaded false but the rest are still filled.
    loaded = load (handle, clientOpen, "jack_client_open")
           & load (handle, clientClose, "jack_client_close")
           & load (handle, getPorts, "jack_get_ports")
           & load (handle, portByName, "jack_port_by_name")
           & load (handle, portFlags, "jack_port_flags")
           & load (handle, portType, "jack_port_type")
           & load (handle, portName, "jack_port_name")
           & load (handle, portRegister, "jack_port_register")
           & load (handle, portGetBuffer, "jack_port_get_buffer")
           & load (handle, portConnected, "jack_port_connected")
           & load (handle, portGetLatencyRange, "jack_port_get_latency_range")
           & load (handle, connect, "jack_connect")
           & load (handle, activate, "jack_activate")
           & load (handle, deactivate, "jack_deactivate")
           & load (handle, getBufferSize, "jack_get_buffer_size")
           & load (handle, getSampleRate, "jack_get_sample_rate")
           & load (handle, getClientName, "jack_get_client_name")
           & load (handle, lastFrameTime, "jack_last_frame_time")
           & load (handle, setProcessCallback, "jack_set_process_callback")
           & load (handle, setPortConnectCallback, "jack_set_port_connect_callback")
           & load (handle, setGraphOrderCallback, "jack_set_graph_order_callback")
           & load (handle, setXRunCallback, "jack_set_xrun_callback")
           & load (handle, setBufferSizeCallback, "jack_set_buffer_size_callback")
           & load (handle, onInfoShutdown, "jack_on_info_shutdown")
           & load (handle, freeMemory, "jack_free");

    // libjack reports a missing server in five lines each time; the handlers are the process's.
    decltype (&::jack_set_error_function) setErrorFunction = nullptr;
    decltype (&::jack_set_info_function) setInfoFunction = nullptr;

    // Looked up apart from loaded: a libjack without these two setters still counts as usable.
    if (load (handle, setErrorFunction, "jack_set_error_function"))
        setErrorFunction (quiet);

    if (load (handle, setInfoFunction, "jack_set_info_function"))
        setInfoFunction (quiet);
}

const JackLibrary& JackLibrary::get()
{
    static const JackLibrary library;
    return library;
}

jack_client_t* JackLibrary::openClient (const char* name) const
{
    // clientOpen may be null here.
    if (! loaded)
        return nullptr;

    // Held for as long as the open blocks, so a second caller waits behind a hung server too.
    const std::lock_guard lock (getClientOpenLock());
    jack_status_t status {};
    return clientOpen (name, JackNoStartServer, &status);
}
} // namespace juce::gravlok_standalone
