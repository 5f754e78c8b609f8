/*
 * Feeds two tables of cases to static functions, one of error codes and one of device hints,
 * without creating a stream or device object. Each expectation prints its row's text or id, so a
 * failure names the case.
 */
#include "standalone/audio/AlsaDeviceType.h"
#include "standalone/audio/AlsaPcm.h"

#include <gtest/gtest.h>

#include <cerrno>

// What the program's ALSA driver makes of ALSA's answers: which errors a stream waits out,
// recovers from or gives up on, and how ALSA's hints become the listed devices.
namespace
{
using juce::gravlok_standalone::AlsaDeviceType;
using juce::gravlok_standalone::AlsaPcm;

TEST (AlsaPcm, ErrorsAreWaitedOutRecoveredFromOrFatal)
{
    using Kind = AlsaPcm::ErrorKind;
    // ALSA calls report failure as a negated errno value, so the codes are passed in with their
    // minus sign.
    struct Case { int error; Kind kind; const char* what; };

    const Case cases[] = {
        { -EAGAIN, Kind::tryAgain, "nothing to move yet (a stalled server)" },
        { -EPIPE, Kind::recoverable, "an xrun" },
        { -ESTRPIPE, Kind::recoverable, "suspended" },
        { -EINTR, Kind::recoverable, "a signal" },
        { -ENODEV, Kind::fatal, "pulled out" },
        { -EBADFD, Kind::fatal, "a stream in a bad state" },
        { -EIO, Kind::fatal, "an I/O error" },
        { -ENOTTY, Kind::fatal, "the card gone" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (AlsaPcm::classify (c.error), c.kind) << c.what;
}

TEST (AlsaDeviceType, HintsBecomeTheListedDevices)
{
    // An empty ioid stands for both directions, and an empty expected name means the hint is not
    // listed.
    struct Case { const char* id; const char* description; const char* ioid; const char* name; bool input, output; };

    // A line break in a description becomes "; ", and an empty description falls back to the id,
    // as for mic. dmix and dsnoop have an empty ioid too, but end up as output only and input
    // only. The plain default is listed, while default:CARD=PCH is left out.
    const Case cases[] = {
        { "pipewire", "PipeWire Sound Server", "", "PipeWire Sound Server", true, true },
        { "default", "Default ALSA Output (currently PipeWire Media Server)", "", "Default ALSA Output (currently PipeWire Media Server)", true, true },
        { "hw:CARD=PCH,DEV=0", "HDA Intel PCH, ALC887 Analog\nDirect hardware device", "", "HDA Intel PCH, ALC887 Analog; Direct hardware device", true, true },
        { "front:CARD=PCH,DEV=0", "HDA Intel PCH\nFront output", "Output", "HDA Intel PCH; Front output", false, true },
        { "mic", "", "Input", "mic", true, false },
        { "dmix:CARD=PCH,DEV=0", "Mixer", "", "Mixer", false, true },
        { "dsnoop:CARD=PCH,DEV=0", "Snoop", "", "Snoop", true, false },
        { "null", "Discard all samples", "", "", false, false },
        { "default:CARD=PCH", "Default Audio Device", "", "", false, false },
        { "sysdefault:CARD=PCH", "Default Audio Device", "", "", false, false },
        { "plughw:CARD=PCH,DEV=0", "Hardware with conversions", "", "", false, false },
    };

    for (const auto& c : cases)
    {
        const auto listed = AlsaDeviceType::fromHint (c.id, c.description, c.ioid);
        EXPECT_EQ (listed.name, juce::String (c.name)) << c.id;
        EXPECT_EQ (listed.isInput, c.input) << c.id;
        EXPECT_EQ (listed.isOutput, c.output) << c.id;
    }
}
} // namespace
