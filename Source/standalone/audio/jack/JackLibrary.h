#pragma once

#include <jack/jack.h>

namespace juce::gravlok_standalone
{
/** libjack, loaded at run time as the framework loads it, so the program starts where it is not
    installed; under pw-jack, LD_LIBRARY_PATH leads it to PipeWire's. Its reports of a missing server
    are kept out of the log. The functions are null when it is missing. */
struct JackLibrary
{
    /** The process's one; never unloaded. */
    static const JackLibrary& get();

    /** Whether every function below is there. */
    bool isLoaded() const noexcept { return loaded; }

    decltype (&::jack_client_open) clientOpen = nullptr;
    decltype (&::jack_client_close) clientClose = nullptr;
    decltype (&::jack_get_ports) getPorts = nullptr;
    decltype (&::jack_port_by_name) portByName = nullptr;
    decltype (&::jack_port_flags) portFlags = nullptr;
    decltype (&::jack_port_type) portType = nullptr;
    decltype (&::jack_port_name) portName = nullptr;
    decltype (&::jack_port_register) portRegister = nullptr;
    decltype (&::jack_port_get_buffer) portGetBuffer = nullptr;
    decltype (&::jack_port_connected) portConnected = nullptr;
    decltype (&::jack_port_get_latency_range) portGetLatencyRange = nullptr;
    decltype (&::jack_connect) connect = nullptr;
    decltype (&::jack_activate) activate = nullptr;
    decltype (&::jack_deactivate) deactivate = nullptr;
    decltype (&::jack_get_buffer_size) getBufferSize = nullptr;
    decltype (&::jack_get_sample_rate) getSampleRate = nullptr;
    decltype (&::jack_get_client_name) getClientName = nullptr;
    decltype (&::jack_last_frame_time) lastFrameTime = nullptr;
    decltype (&::jack_set_process_callback) setProcessCallback = nullptr;
    decltype (&::jack_set_port_connect_callback) setPortConnectCallback = nullptr;
    decltype (&::jack_set_graph_order_callback) setGraphOrderCallback = nullptr;
    decltype (&::jack_set_xrun_callback) setXRunCallback = nullptr;
    decltype (&::jack_set_buffer_size_callback) setBufferSizeCallback = nullptr;
    decltype (&::jack_on_info_shutdown) onInfoShutdown = nullptr;
    decltype (&::jack_free) freeMemory = nullptr;

    /** Opens a client that starts no server; null when no server answers. Blocks for as long as the
        server does. One making at a time: PipeWire's libjack reads the user's name with getpwuid,
        which two threads must not call at once. */
    jack_client_t* openClient (const char* name) const;

private:
    JackLibrary();

    bool loaded = false;
};
} // namespace juce::gravlok_standalone
