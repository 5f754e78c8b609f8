/*
 * Moves the calling thread into or out of real-time scheduling. The way in first tries the
 * scheduler directly, with the priority cut to the process's limit. If that is refused, it opens a
 * short-lived connection to the system bus, reads RealtimeKit's two limits, fits the process and
 * the request to them, and asks for the grant. The reason for a refusal travels back as text,
 * where an empty string means success, and reaches the log once per process.
 */
#include "standalone/audio/threads/RealtimeThread.h"

#include <dbus/dbus.h>

#include <cstring>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace juce::gravlok_standalone
{
namespace
{
constexpr int busTimeoutMs = 500;
constexpr const char* kitName = "org.freedesktop.RealtimeKit1";
constexpr const char* kitPath = "/org/freedesktop/RealtimeKit1";

bool setFifo (int priority)
{
    sched_param parameters {};
    parameters.sched_priority = priority;
    return pthread_setschedparam (pthread_self(), SCHED_FIFO, &parameters) == 0;
}

/** The priority the limit grants, or the one asked when it grants none (a capability may). */
int allowedPriority (int priority)
{
    rlimit limit {};

    // Infinity is tested before the cast below, since as an int it would turn negative and win the
    // jmin. Zero passes the asked priority through, leaving the scheduler to decide.
    if (getrlimit (RLIMIT_RTPRIO, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur == 0)
        return priority;

    // Asked for 70 under a limit of 20, this gives 20; asked for 10, it stays 10.
    return jmin (priority, (int) limit.rlim_cur);
}

/** A private connection to the system bus, which never ends the program when the bus goes. */
class SystemBus
{
public:
    SystemBus()
    {
        dbus_error_init (&error);
        // A shared connection would belong to the whole process, and could be neither closed here
        // nor have its exit setting changed without affecting other users.
        connection = dbus_bus_get_private (DBUS_BUS_SYSTEM, &error);

        if (connection != nullptr)
            dbus_connection_set_exit_on_disconnect (connection, false);
    }

    ~SystemBus()
    {
        if (connection != nullptr)
        {
            // A private connection must be closed before its last reference is dropped; libdbus
            // does not close it by itself.
            dbus_connection_close (connection);
            dbus_connection_unref (connection);
        }

        dbus_error_free (&error);
    }

    /** Sends the call (consumed) and returns its reply, or null; getError says why. */
    DBusMessage* call (DBusMessage* message)
    {
        if (connection == nullptr || message == nullptr)
            return nullptr;

        // Clears what an earlier call left, since libdbus expects an unset error; getError
        // therefore describes the latest call only.
        dbus_error_free (&error);
        // Blocks the calling thread for up to half a second.
        auto* reply = dbus_connection_send_with_reply_and_block (connection, message, busTimeoutMs, &error);
        dbus_message_unref (message);
        return reply;
    }

    /** A RealtimeKit property (an integer of either width), or fallback. */
    int64 getProperty (const char* name, int64 fallback)
    {
        auto* message = dbus_message_new_method_call (kitName, kitPath, "org.freedesktop.DBus.Properties", "Get");
        // String arguments are passed by the address of a pointer, so the name needs a variable of
        // its own.
        const char* interface = kitName;

        if (message == nullptr || ! dbus_message_append_args (message, DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID))
            return fallback;

        auto* reply = call (message);

        if (reply == nullptr)
            return fallback;

        DBusMessageIter iterator, variant;
        auto value = fallback;

        // Properties.Get wraps its value in a variant, which has to be entered before the integer
        // can be read. A value of another type leaves the fallback in place.
        if (dbus_message_iter_init (reply, &iterator) && dbus_message_iter_get_arg_type (&iterator) == DBUS_TYPE_VARIANT)
        {
            dbus_message_iter_recurse (&iterator, &variant);

            if (dbus_message_iter_get_arg_type (&variant) == DBUS_TYPE_INT32)
            {
                dbus_int32_t small = 0;
                dbus_message_iter_get_basic (&variant, &small);
                value = small;
            }
            else if (dbus_message_iter_get_arg_type (&variant) == DBUS_TYPE_INT64)
            {
                dbus_int64_t large = 0;
                dbus_message_iter_get_basic (&variant, &large);
                value = large;
            }
        }

        dbus_message_unref (reply);
        return value;
    }

    String getError() const
    {
        return dbus_error_is_set (&error) ? String::fromUTF8 (error.message) : String ("no reply");
    }

private:
    DBusError error;
    DBusConnection* connection = nullptr;
};

/** Asks RealtimeKit; returns why it did not, or nothing. */
String askRealtimeKit (int priority)
{
    SystemBus bus;
    const auto maxPriority = bus.getProperty ("MaxRealtimePriority", 0);
    const auto maxRunMicroseconds = bus.getProperty ("RTTimeUSecMax", 0);

    // Zero is the fallback of both reads, so a missing service, a timeout and an unusable limit
    // all end here.
    if (maxPriority <= 0 || maxRunMicroseconds <= 0)
        return "RealtimeKit: " + bus.getError();

    // RealtimeKit grants only a process whose real-time threads the kernel stops should they spin.
    rlimit limit {};

    if (getrlimit (RLIMIT_RTTIME, &limit) != 0)
        return "RLIMIT_RTTIME unreadable";

    // Lowers the hard limit too, for the whole process, and an unprivileged process cannot raise
    // it again. With a maximum of 200000, an unlimited process gets 200000 for both limits, while
    // a hard limit of 100000 is left as it is.
    if (limit.rlim_max == RLIM_INFINITY || limit.rlim_max > (rlim_t) maxRunMicroseconds)
    {
        limit.rlim_cur = limit.rlim_max = (rlim_t) maxRunMicroseconds;

        if (setrlimit (RLIMIT_RTTIME, &limit) != 0)
            return "RLIMIT_RTTIME not set";
    }

    auto* message = dbus_message_new_method_call (kitName, kitPath, kitName, "MakeThreadRealtime");
    // RealtimeKit identifies a thread by its kernel id, not by its pthread handle.
    dbus_uint64_t thread = (dbus_uint64_t) syscall (SYS_gettid);
    // Asking for 70 where the maximum is 20 sends 20.
    dbus_uint32_t granted = (dbus_uint32_t) jmin ((int64) priority, maxPriority);

    if (message == nullptr || ! dbus_message_append_args (message, DBUS_TYPE_UINT64, &thread, DBUS_TYPE_UINT32, &granted, DBUS_TYPE_INVALID))
        return "RealtimeKit: no message";

    auto* reply = bus.call (message);

    if (reply == nullptr)
        return "RealtimeKit: " + bus.getError();

    dbus_message_unref (reply);
    return {};
}
} // namespace

RealtimeGrant makeThisThreadRealtime (int priority)
{
    if (setFifo (allowedPriority (priority)))
        return RealtimeGrant::scheduler;

    // Makes up to three blocking calls, so a slow bus can hold the thread for about 1.5 seconds
    // besides connecting.
    const auto whyNot = askRealtimeKit (priority);

    if (whyNot.isEmpty())
        return RealtimeGrant::realtimeKit;

    static std::atomic<bool> told { false };

    // The exchange returns the old value, so among several threads failing at once just one writes
    // the message.
    if (! told.exchange (true))
        Logger::writeToLog ("The audio thread runs at ordinary priority: neither RLIMIT_RTPRIO nor RealtimeKit grants real-time ("
                            + whyNot + "). Audio may break up under load.");

    return RealtimeGrant::none;
}

bool makeThisThreadOrdinary()
{
    // Through pthread, so that the library's own note of the policy stays true.
    sched_param parameter {};
    // SCHED_OTHER accepts only priority 0, which the empty braces above supply.
    const auto result = pthread_setschedparam (pthread_self(), SCHED_OTHER | SCHED_RESET_ON_FORK, &parameter);

    if (result == 0)
        return true;

    static std::atomic<bool> told { false };

    if (! told.exchange (true))
        Logger::writeToLog ("The audio thread could not leave real-time scheduling: " + String (strerror (result)));

    return false;
}
} // namespace juce::gravlok_standalone
