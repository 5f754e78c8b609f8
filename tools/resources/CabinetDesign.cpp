/*
 * Designs the factory cabinet impulse responses from small tables of numbers. Each response
 * combines a cabinet voice, a microphone position and a list of reflections, which become a
 * magnitude curve in dB, then a minimum-phase impulse, then a trimmed, faded and normalised
 * result. Randomness comes from fixed seeds and file names, so a design repeats from run to run.
 * The FFT serves both directions of the cepstrum step and works on power-of-two sizes.
 */
#include "CabinetDesign.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace resources
{
namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr int fftOrder = 16;   // 65536 points: fine enough that the cepstrum does not alias
constexpr double peakLevel = 0.89125093813374556;   // -1 dBFS

/** A small xorshift generator: the same numbers on every machine, unlike the std distributions. */
class SeededRandom
{
public:
    // Xorshift can never leave a state of zero, so a zero seed is replaced.
    explicit SeededRandom (std::uint32_t seed) : state (seed != 0 ? seed : 0x9e3779b9u) {}

    double next() // 0..1
    {
        // A nonzero state stays nonzero, so the result lies strictly between 0 and 1. Changing the
        // shifts or their order changes every seeded curve.
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return (double) state / 4294967296.0;
    }

    double between (double low, double high) { return low + (high - low) * next(); }

private:
    std::uint32_t state;
};

// 32-bit FNV-1a hash of the characters. It seeds the per-recording ripple, so renaming a response
// file also changes its sound.
std::uint32_t hashName (const char* text)
{
    std::uint32_t h = 2166136261u;
    for (; *text != 0; ++text)
        h = (h ^ (std::uint8_t) *text) * 16777619u;
    return h;
}

// The eleven cabinets, fields in the order of CabinetVoice.
const CabinetVoice aragonite { 88.0,  1.3,  58.0, 180.0, 2.5,  550.0, -3.0, 0.8, 2600.0, 6.0, 0.9, 5600.0, 10, 11u };
const CabinetVoice bronze    { 105.0, 0.9,  80.0, 250.0, 1.0,  700.0, -2.0, 1.0, 2000.0, 4.0, 1.2, 6200.0,  9, 23u };
const CabinetVoice carbide   { 86.0,  1.2,  56.0, 220.0, 2.0, 1300.0,  3.0, 1.0, 3000.0, 3.0, 0.7, 5000.0, 10, 37u };
const CabinetVoice cobalt    { 115.0, 1.0,  75.0, 420.0, 3.0,  900.0, -1.0, 0.6, 2800.0, 5.0, 0.9, 6200.0,  9, 41u };
const CabinetVoice copper    { 95.0,  1.3,  60.0, 200.0, 1.5, 1000.0,  2.0, 0.8, 3200.0, 4.0, 0.8, 5800.0, 10, 53u };
const CabinetVoice graphite  { 100.0, 1.1,  65.0, 300.0, 1.0,  600.0, -4.0, 1.0, 2400.0, 5.0, 1.0, 6100.0,  9, 67u };
const CabinetVoice ivory     { 120.0, 0.8,  85.0, 500.0, 2.5, 1500.0,  3.0, 0.7, 3500.0, 3.0, 0.8, 6000.0,  9, 71u };
const CabinetVoice lithium   { 84.0,  1.2,  58.0, 160.0, 2.0,  500.0, -5.0, 0.9, 3600.0, 6.0, 0.8, 6000.0, 11, 83u };
const CabinetVoice obsidian  { 80.0,  1.2,  60.0, 150.0, 2.5,  800.0, -2.0, 1.0, 2200.0, 4.0, 1.0, 4800.0, 10, 97u };
const CabinetVoice steel     { 90.0,  1.2,  58.0, 260.0, 1.5, 1800.0,  2.0, 0.5, 2900.0, 5.0, 0.6, 6300.0, 10, 101u };
const CabinetVoice tungsten  { 88.0,  1.2,  58.0, 170.0, 2.0,  700.0, -3.0, 0.7, 4000.0, 6.0, 0.7, 6300.0, 12, 113u };

// Microphone positions: close at the dust cap, at the cap's edge, and off-axis on the cone.
const MicPosition capCentre   { 3.0, 1.0, 1.0,  0.8,  0.5 };
const MicPosition capEdge     { 2.0, 0.8, 0.88, 1.3, -0.5 };
const MicPosition coneOffAxis { 0.5, 0.6, 0.78, 1.0, -1.5 };

// Early reflections of the longer responses: a floor bounce, or a small room's first walls.
const std::vector<Reflection> direct {};
const std::vector<Reflection> floorBounce { { 2.2, 0.30, 2500.0 }, { 4.1, 0.16, 1800.0 }, { 6.3, 0.09, 1500.0 } };
const std::vector<Reflection> smallRoom { { 1.4, 0.22, 3000.0 }, { 3.3, 0.25, 2000.0 }, { 5.8, 0.14, 1600.0 }, { 9.5, 0.08, 1200.0 } };

// A Gaussian bump on a logarithmic frequency axis, with octaves as its standard deviation. With a
// centre of 550 Hz, -3 dB and 0.7 octaves, the value is -3 dB at 550 Hz and about -1.8 dB at 893
// Hz.
double bellDb (double frequency, double centre, double gainDb, double octaves)
{
    const auto distance = std::log2 (frequency / centre) / octaves;
    return gainDb * std::exp (-0.5 * distance * distance);
}

// Adds two levels as powers, so the result never drops below the louder one: -52 and -52 dB give
// about -49 dB.
double powerSumDb (double a, double b)
{
    return 10.0 * std::log10 (std::pow (10.0, a / 10.0) + std::pow (10.0, b / 10.0));
}

/** In-place radix-2 FFT in double precision, so the designs do not depend on a float library. */
void fft (std::vector<std::complex<double>>& a, bool inverse)
{
    // The size must be a power of two; both the reordering and the doubling passes below rely on
    // it.
    const auto n = a.size();

    // Puts the input in bit-reversed order. j counts up with its carry running from the top bit
    // down: for n = 8, i = 1, 2, 3 gives j = 4, 2, 6. Testing i < j swaps each pair once instead
    // of swapping it back.
    for (size_t i = 1, j = 0; i < n; ++i)
    {
        auto bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap (a[i], a[j]);
    }

    std::vector<std::complex<double>> twiddles;

    // Each pass joins pairs of finished half-length transforms into one of full length. The
    // twiddles depend on the length alone, so they are computed once per pass.
    for (size_t length = 2; length <= n; length <<= 1)
    {
        const auto half = length / 2;
        twiddles.resize (half);
        for (size_t k = 0; k < half; ++k)
            twiddles[k] = std::polar (1.0, (inverse ? 2.0 : -2.0) * pi * (double) k / (double) length);

        for (size_t start = 0; start < n; start += length)
        {
            for (size_t k = 0; k < half; ++k)
            {
                const auto even = a[start + k];
                const auto odd = a[start + k + half] * twiddles[k];
                a[start + k] = even + odd;
                a[start + k + half] = even - odd;
            }
        }
    }

    // Only the inverse is scaled, so a forward and an inverse transform together return the input.
    if (inverse)
        for (auto& x : a)
            x /= (double) n;
}

/** The designed magnitude in dB at a frequency, before reflections. */
double cabinetMagnitudeDb (const CabinetResponse& response, double frequencyHz)
{
    const auto& voice = response.voice;
    const auto& mic = response.mic;
    // Bin 0 asks for 0 Hz, where the logarithms below would be infinite.
    const auto f = std::max (frequencyHz, 1.0);

    // Box resonance (second-order high-pass with its peak) and the extra low cut.
    const auto x = f / voice.resonanceHz;
    // At the resonance x is 1 and the expression equals resonanceQ, so a Q of 1.3 gives about +2.3
    // dB there. Far below it the level falls by 12 dB per octave.
    const auto highPass = x * x / std::sqrt ((1.0 - x * x) * (1.0 - x * x) + (x / voice.resonanceQ) * (x / voice.resonanceQ));
    const auto v = f / voice.ventHz;
    const auto vent = v / std::sqrt (1.0 + v * v);
    auto db = 20.0 * std::log10 (highPass * vent);

    // Full lift at the bottom, half of it in dB at 200 Hz, fading above.
    db += mic.proximityDb / (1.0 + (f / 200.0) * (f / 200.0));
    db += bellDb (f, voice.bodyHz, voice.bodyDb, 0.7);
    db += bellDb (f, voice.midHz, voice.midDb, voice.midOctaves);
    db += bellDb (f, voice.presenceHz, voice.presenceDb * mic.presenceScale, voice.presenceOctaves);
    // Zero up to 1 kHz; a tilt of -1.5 dB per octave takes off 3 dB at 4 kHz.
    db += mic.tiltDbPerOctave * std::max (0.0, std::log2 (f / 1000.0));

    // Cone breakup: narrow peaks and notches between 1.5 and 6 kHz, the same cone for every position.
    SeededRandom cone (voice.coneSeed);
    // The generator restarts on every call, so all frequencies see the same six bumps. The draws
    // are used in the order centre, width, depth; adding or reordering one moves the rest. Centres
    // are spread evenly by octave, so a draw of 0.5 lands on 3000 Hz, and even turns make peaks,
    // odd ones notches.
    for (int i = 0; i < 6; ++i)
    {
        const auto centre = 1500.0 * std::pow (4.0, cone.next());
        const auto width = cone.between (0.04, 0.12);
        const auto depth = cone.between (2.0, 6.0) * ((i % 2) == 0 ? 1.0 : -1.0);
        db += bellDb (f, centre, depth * mic.breakupScale, width);
    }

    // A little irregularity of each recording, so no two files share a curve.
    SeededRandom take (hashName (response.fileName));
    for (int i = 0; i < 4; ++i)
    {
        // Each turn adds a sine ripple along the octave axis, repeating every 0.3 to 1.2 octaves
        // and at most 0.9 dB high.
        const auto period = take.between (0.3, 1.2);
        const auto phase = take.between (0.0, 2.0 * pi);
        const auto amount = take.between (0.4, 0.9);
        db += amount * std::sin (2.0 * pi * std::log2 (f / 100.0) / period + phase);
    }

    // The steep top: the cone stops radiating, leaving a falling floor of residue.
    const auto cutoff = voice.lowPassHz * mic.lowPassScale;
    // A Butterworth-shaped roll-off: 3 dB down at the cutoff and, for order 10, about 60 dB down
    // one octave above it.
    db -= 10.0 * std::log10 (1.0 + std::pow (f / cutoff, 2.0 * voice.lowPassOrder));
    // The floor is -52 dB up to 8 kHz and -58 dB at 16 kHz. Being added as power, it also holds up
    // the lowest bins, where the high-pass terms alone would sink far deeper.
    const auto floorDb = -52.0 - 6.0 * std::max (0.0, std::log2 (f / 8000.0));
    db = powerSumDb (db, floorDb);

    return std::max (db, -100.0);
}

/** Minimum-phase impulse response of a magnitude curve by the real-cepstrum method. */
std::vector<double> minimumPhaseResponse (const CabinetResponse& response)
{
    const size_t n = size_t { 1 } << fftOrder;
    std::vector<std::complex<double>> spectrum (n);

    // The curve is computed for bins 0 to n / 2 and mirrored into the rest. That even symmetry is
    // what makes the cepstrum real. At 48000 Hz the bins are about 0.73 Hz apart.
    for (size_t k = 0; k <= n / 2; ++k)
    {
        const auto frequency = (double) k * response.sampleRate / (double) n;
        // Converts dB to a natural logarithm, because std::exp undoes it later: -6.02 dB becomes
        // about -0.693.
        const auto logMagnitude = cabinetMagnitudeDb (response, frequency) * std::log (10.0) / 20.0;
        spectrum[k] = logMagnitude;
        if (k > 0 && k < n / 2)
            spectrum[n - k] = logMagnitude;
    }

    fft (spectrum, true);   // real cepstrum

    // Fold the anti-causal half onto the causal half.
    for (size_t i = 1; i < n / 2; ++i)
        spectrum[i] = 2.0 * spectrum[i].real();
    // Samples 0 and n / 2 are their own mirror images, so they are kept once, while the causal
    // half is doubled to make up for the half cleared below. Doubling these two as well would
    // change the magnitude.
    spectrum[0] = spectrum[0].real();
    spectrum[n / 2] = spectrum[n / 2].real();
    for (size_t i = n / 2 + 1; i < n; ++i)
        spectrum[i] = 0.0;

    // The folded cepstrum transforms to a complex logarithm: the real part is still the designed
    // magnitude and the imaginary part is the matching minimum phase. The exponential turns it
    // into the spectrum, and the inverse transform gives the impulse.
    fft (spectrum, false);
    for (auto& x : spectrum)
        x = std::exp (x);
    fft (spectrum, true);

    std::vector<double> impulse (n);
    // The spectrum is conjugate-symmetric, so the imaginary parts hold nothing but rounding error.
    for (size_t i = 0; i < n; ++i)
        impulse[i] = spectrum[i].real();
    return impulse;
}

void addReflections (std::vector<double>& impulse, const CabinetResponse& response)
{
    // Reflections read from this copy of the direct sound. Reading from impulse would make later
    // reflections repeat the earlier ones.
    const auto source = impulse;

    for (const auto& reflection : response.reflections)
    {
        // Rounded to whole samples: 2.2 ms at 48000 Hz is 105.6, so 106.
        const auto delay = (size_t) std::lround (reflection.delayMs * response.sampleRate / 1000.0);
        // Coefficient of a one-pole low-pass, between 0 and 1. For 2500 Hz at 48000 Hz it is about
        // 0.28; a lower cutoff gives a smaller value and a darker copy.
        const auto smoothing = 1.0 - std::exp (-2.0 * pi * reflection.lowPassHz / response.sampleRate);
        double state = 0.0;

        // Whatever would land past the end of the buffer is dropped.
        for (size_t i = 0; i + delay < impulse.size(); ++i)
        {
            state += smoothing * (source[i] - state);
            impulse[i + delay] += reflection.gain * state;
        }
    }
}

std::vector<CabinetResponse> makeResponses()
{
    // Rows refer to the shared constants above, and copies are made when each CabinetResponse is
    // built. Cabinets with several files thus keep one voice and differ by microphone, room and
    // format.
    struct Row
    {
        const char* fileName;
        int sampleRate, bits, length;
        const CabinetVoice& voice;
        const MicPosition& mic;
        const std::vector<Reflection>& reflections;
        bool omitPadByte;
    };

    // Braces are matched by position, so the columns must follow Row. The one row that omits the
    // pad byte has 8389 samples of 3 bytes, 25167 in all, an odd size for which RIFF requires
    // padding; an even size would have no pad byte to omit.
    const Row rows[] = {
        { "ARAGONITE.wav",     44100, 24,  2205, aragonite, capCentre,   direct,      false },
        { "BRONZE I.wav",      48000, 24,  4800, bronze,    capCentre,   direct,      false },
        { "BRONZE II.wav",     48000, 24,  9600, bronze,    capEdge,     smallRoom,   false },
        { "CARBIDE I.wav",     48000, 24,  2048, carbide,   capCentre,   direct,      false },
        { "COBALT I.wav",      48000, 24,  3000, cobalt,    capCentre,   direct,      false },
        { "COBALT II.wav",     48000, 24,  6000, cobalt,    capEdge,     floorBounce, false },
        { "COBALT III.wav",    48000, 24, 12000, cobalt,    coneOffAxis, smallRoom,   false },
        { "COPPER I.wav",      48000, 24,  2400, copper,    capCentre,   direct,      false },
        { "COPPER II.wav",     48000, 24,  4096, copper,    capEdge,     direct,      false },
        { "COPPER III.wav",    48000, 24,  8192, copper,    coneOffAxis, floorBounce, false },
        { "GRAPHITE I.wav",    48000, 24,  3600, graphite,  capCentre,   direct,      false },
        { "GRAPHITE II.wav",   48000, 24,  7200, graphite,  capEdge,     floorBounce, false },
        { "IVORY I.wav",       48000, 24,  1920, ivory,     capCentre,   direct,      false },
        { "IVORY II.wav",      48000, 24,  5760, ivory,     capEdge,     direct,      false },
        { "LITHIUM I.wav",     48000, 24,  2880, lithium,   capCentre,   direct,      false },
        { "LITHIUM II.wav",    44100, 24,  4410, lithium,   capEdge,     direct,      false },
        { "LITHIUM III.wav",   44100, 24,  8389, lithium,   coneOffAxis, smallRoom,   true },
        { "OBSIDIAN I.wav",    48000, 24,  2400, obsidian,  capCentre,   direct,      false },
        { "OBSIDIAN II.wav",   44100, 24,  1412, obsidian,  capEdge,     direct,      false },
        { "OBSIDIAN III.wav",  48000, 24, 10240, obsidian,  coneOffAxis, smallRoom,   false },
        { "STEEL I.wav",       48000, 24,  4800, steel,     capCentre,   direct,      false },
        { "STEEL II.wav",      44100, 16,  2205, steel,     capEdge,     direct,      false },
        { "STEEL III.wav",     44100, 24,  6615, steel,     coneOffAxis, floorBounce, false },
        { "TUNGSTEN I.wav",    44100, 24,  1412, tungsten,  capCentre,   direct,      false },
        { "TUNGSTEN II.wav",   44100, 24, 16579, tungsten,  capEdge,     smallRoom,   false },
    };

    std::vector<CabinetResponse> responses;
    for (const auto& row : rows)
        responses.push_back ({ row.fileName, row.sampleRate, row.bits, row.length, row.voice, row.mic,
                               row.reflections, row.omitPadByte });
    return responses;
}
} // namespace

const std::vector<CabinetResponse>& factoryCabinetResponses()
{
    // Built once, on the first call. That call must come after static initialisation, since the
    // reflection lists above are themselves built then.
    static const auto responses = makeResponses();
    return responses;
}

std::vector<double> designImpulseResponse (const CabinetResponse& response)
{
    // The reflections go into the full-length impulse before the cut, so the fade covers them as
    // well. Minimum phase packs the energy at the start, which is why cutting the end costs
    // little.
    auto impulse = minimumPhaseResponse (response);
    addReflections (impulse, response);
    impulse.resize ((size_t) response.length);

    // A half-cosine fade over the last third, at least 64 samples: for a length of 1412 it covers
    // 470 samples, starting at 942. The length must be at least 64, or the start would be
    // negative.
    const auto fadeLength = std::max (64, response.length / 3);
    const auto fadeStart = response.length - fadeLength;
    for (int i = fadeStart; i < response.length; ++i)
        impulse[(size_t) i] *= 0.5 * (1.0 + std::cos (pi * (i - fadeStart) / (double) fadeLength));

    // Measured last, because reflections and fade can both move the peak. The impulse must not be
    // all zero, as the scaling divides by its peak.
    double peak = 0.0;
    for (auto sample : impulse)
        peak = std::max (peak, std::abs (sample));
    for (auto& sample : impulse)
        sample *= peakLevel / peak;

    return impulse;
}

} // namespace resources
