#pragma once

#include <cstdint>
#include <vector>

namespace resources
{

/** One speaker cabinet: the box resonance and the speakers' voice, as a magnitude curve. */
struct CabinetVoice
{
    double resonanceHz, resonanceQ;   // closed-box low resonance, a second-order high-pass
    double ventHz;                    // extra first-order low cut; higher for open backs
    double bodyHz, bodyDb;            // low-mid box thump
    double midHz, midDb, midOctaves;  // mid hump or scoop
    double presenceHz, presenceDb, presenceOctaves;
    double lowPassHz;                 // where the cone stops radiating
    int lowPassOrder;
    std::uint32_t coneSeed;           // places the cone-breakup peaks and notches
};

/** Where the microphone sits in front of the speaker. */
struct MicPosition
{
    double proximityDb;     // bass lift of a close directional microphone
    double presenceScale;   // on-axis hears the whole presence peak, off-axis less
    double lowPassScale;    // off-axis darkens the top
    double breakupScale;    // the cone edge exposes more breakup
    double tiltDbPerOctave; // slope above 1 kHz
};

/** A room reflection: a delayed, darker copy of the direct sound. */
struct Reflection
{
    double delayMs, gain, lowPassHz;
};

/** One factory response file and how it is made. */
struct CabinetResponse
{
    const char* fileName;
    int sampleRate;
    int bitsPerSample;
    int length;                         // samples
    CabinetVoice voice;
    MicPosition mic;
    std::vector<Reflection> reflections;
    bool omitPadByte = false;           // writes a broken file that a strict RIFF walk refuses
};

/** The 25 factory responses in file-name order. */
const std::vector<CabinetResponse>& factoryCabinetResponses();

/** The finished impulse response: minimum phase, reflections added, faded out to its length and
    peak-normalised to -1 dBFS. */
std::vector<double> designImpulseResponse (const CabinetResponse& response);

} // namespace resources
