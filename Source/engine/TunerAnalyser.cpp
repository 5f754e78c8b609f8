/*
 * Turns a stream of guitar samples into tuner readings. pushInput decimates and filters samples
 * into parallel window buffers; once the window is full, analyse measures the level, detects a
 * pitch and passes it to the confident or the unconfident path, then drops the oldest hop. The
 * confident path locks, switches or drifts the note and smooths the cents, while the other fades
 * out the last reading and finally releases the note. Countdowns and votes persist between passes
 * and are counted in samples at the decimated rate, so prepare must run before anything else.
 */
#include "engine/TunerAnalyser.h"

#include <algorithm>
#include <cmath>

namespace AmpCore
{
namespace
{
// This is also the bottom of the level scale: analyse maps -69 dB to 0, -34.5 dB to 0.5 and 0 dB
// to 1.
constexpr double silenceDb = -69.0;
constexpr double silenceInvalidTime = 0.25;
constexpr double silenceReleaseTime = 0.4;
constexpr double lostReleaseTime = 0.2;
constexpr float dcBlockerPole = 0.995f;
constexpr float outOfTuneCents = 49.5f;
constexpr float unwrapJumpCents = 75.0f;

// Decimated input is band-limited well below the new Nyquist: everything the detectors use
// lies under 4 kHz, and a steep, low corner keeps folded content far from it.
constexpr int antiAliasOrder = 8;
constexpr double antiAliasCornerRatio = 0.25;

// The newest vote sits in bit 0. 7 (0111) therefore passes after only three votes, and 14 (1110)
// still passes although the newest vote was a no.
bool isMajority (int votes) noexcept
{
    // Three of the last four passes voted yes.
    return votes == 7 || votes == 11 || votes == 13 || votes == 14 || votes == 15;
}

// Keeps the DC blocker's decaying state out of the denormal range, where arithmetic can become
// very slow.
float flushTiny (float v) noexcept
{
    return std::abs (v) < 1.0e-8f ? 0.0f : v;
}
} // namespace

//==============================================================================
template <int size>
void TunerAnalyser::Ring<size>::push (float v) noexcept
{
    values[(size_t) position] = v;
    position = (position + 1) % size;
    count = std::min (count + 1, size);
}

template <int size>
float TunerAnalyser::Ring<size>::medianOfNewest (int n) const noexcept
{
    // An empty ring yields 0, and with two values the index used / 2 picks the larger one.
    const auto used = std::min ({ count, n, 3 });

    if (used <= 0)
        return 0.0f;

    std::array<float, 3> newest {};

    // Walks back from the last write; adding 2 * size keeps the dividend positive. With size 5 and
    // position 1, the first two reads are slots 0 and 4.
    for (int i = 0; i < used; ++i)
        newest[(size_t) i] = values[(size_t) ((position - 1 - i + 2 * size) % size)];

    std::sort (newest.begin(), newest.begin() + used);
    return newest[(size_t) (used / 2)];
}

//==============================================================================
void TunerAnalyser::prepare (double hostSampleRate)
{
    hostRate = hostSampleRate > 0.0 ? hostSampleRate : 44100.0;
    // 48 kHz stays at 1, while 96 kHz gives 2 and 192 kHz gives 4, both analysed at 48 kHz. The
    // tiny offset stops an exact multiple of 44.1 kHz from rounding down to the factor below.
    decimation = std::max (1, (int) std::floor (hostRate / 44100.0 + 1.0e-9));
    rate = hostRate / decimation;
    decimationPhase = 0;

    if (decimation > 1)
    {
        // An eighth-order Butterworth splits into four second-order sections, one for each
        // antiAlias filter. They run at the host rate, because they filter before samples are
        // dropped.
        auto sections = juce::dsp::FilterDesign<float>::designIIRLowpassHighOrderButterworthMethod (
            (float) (antiAliasCornerRatio * rate), hostRate, antiAliasOrder);
        jassert (sections.size() == (int) antiAlias.size());

        for (size_t i = 0; i < antiAlias.size(); ++i)
            antiAlias[i].coefficients = sections[(int) i];
    }

    using Coefficients = juce::dsp::IIR::Coefficients<float>;
    // Keeps the low-pass corners below Nyquist when the host rate is very low.
    const auto ceiling = 0.45 * rate;
    highPass.coefficients = Coefficients::makeHighPass (rate, 23.0, juce::MathConstants<double>::sqrt2 * 0.5);
    lowPassNormal.coefficients = Coefficients::makeLowPass (rate, std::min (3000.0, ceiling));
    lowPassFast.coefficients = Coefficients::makeLowPass (rate, std::min (3600.0, ceiling));

    for (auto& filter : antiAlias)
        filter.reset();

    highPass.reset();
    lowPassNormal.reset();
    lowPassFast.reset();
    dcPreviousInput = dcPreviousOutput = 0.0f;

    for (auto* buffer : { &raw, &conditioned, &normalBand, &fastBand, &work })
        buffer->assign ((size_t) windowSize, 0.0f);

    fill = 0;
    detector.prepare (windowSize);

    // One smoothing step happens per pass, so the coefficients depend on the hop duration. At 48
    // kHz a hop is 8 ms, giving fastA about 0.939 and fastB about 0.973; the A values follow
    // faster.
    const auto hopSeconds = hopSize / rate;
    fastA = (float) std::exp (-hopSeconds / 0.127);
    fastB = (float) std::exp (-hopSeconds / 0.288);
    normalA = (float) std::exp (-hopSeconds / 0.14);
    normalB = (float) std::exp (-hopSeconds / 0.317);

    holdLength = samplesFor (0.055);
    resetTracking();
}

void TunerAnalyser::resetTracking() noexcept
{
    currentNote = -1;
    candidateNote = -1;
    candidateVotes = candidateTime = 0;
    clearSwitchCandidate();
    settleSamples = outOfTuneSamples = driftHoldSamples = stableSamples = switchHoldSamples = 0;
    silentSamples = lostSamples = holdSamples = 0;
    smootherInitialised = false;
    smootherState = previousSmoothedCents = 0.0f;
    cachedReading = {};
    centsRing.clear();
    highStringRing.clear();
    lastPassConfident = false;
}

int TunerAnalyser::samplesFor (double seconds) const noexcept
{
    return (int) std::lround (rate * seconds);
}

double TunerAnalyser::centsFrom (double frequencyHz, int midiNote, double a4) noexcept
{
    return 1200.0 * std::log2 (frequencyHz / (a4 * std::exp2 ((midiNote - 69) / 12.0)));
}

//==============================================================================
int TunerAnalyser::getInputNeeded() const noexcept
{
    // decimationPhase counts host samples already taken towards the next kept one. After a hop at
    // factor 2 with phase 0, 384 * 2 = 768 samples are needed.
    return std::max (0, (windowSize - fill) * decimation - decimationPhase);
}

int TunerAnalyser::pushInput (const float* samples, int numSamples) noexcept
{
    // This limit is what keeps conditionSample from writing past the end of the window.
    const auto count = std::min (numSamples, getInputNeeded());

    for (int i = 0; i < count; ++i)
    {
        // A single NaN or infinity would otherwise stay in the recursive filter states and spoil
        // every later sample.
        auto x = std::isfinite (samples[i]) ? samples[i] : 0.0f;

        if (decimation > 1)
        {
            // The filters must see each host sample, including those about to be dropped, or their
            // state would no longer match the host rate.
            for (auto& filter : antiAlias)
                x = filter.processSample (x);

            if (++decimationPhase < decimation)
                continue;

            decimationPhase = 0;
        }

        conditionSample (x);
    }

    for (auto& filter : antiAlias)
        filter.snapToZero();

    highPass.snapToZero();
    lowPassNormal.snapToZero();
    lowPassFast.snapToZero();
    dcPreviousInput = flushTiny (dcPreviousInput);
    dcPreviousOutput = flushTiny (dcPreviousOutput);
    return std::max (0, count);
}

// raw is stored before the DC blocker and high-pass, so the level reflects the unconditioned
// signal. Both bands are filled whatever the mode, so a change of fastMode can use the current
// window at once.
void TunerAnalyser::conditionSample (float x) noexcept
{
    const auto index = (size_t) fill++;
    raw[index] = x;

    const auto blocked = x - dcPreviousInput + dcBlockerPole * dcPreviousOutput;
    dcPreviousInput = x;
    dcPreviousOutput = blocked;

    const auto y = highPass.processSample (blocked);
    conditioned[index] = y;
    normalBand[index] = lowPassNormal.processSample (y);
    fastBand[index] = lowPassFast.processSample (y);
}

// Keeps the newest 2176 samples. work is left out because detect overwrites it from a band buffer
// on each pass.
void TunerAnalyser::shiftWindow() noexcept
{
    const auto kept = windowSize - hopSize;

    for (auto* buffer : { &raw, &conditioned, &normalBand, &fastBand })
        std::copy (buffer->begin() + hopSize, buffer->end(), buffer->begin());

    fill = kept;
}

//==============================================================================
TunerAnalyser::ModeConstants TunerAnalyser::constantsFor (float frequencyHz) const noexcept
{
    // Fast mode favours a quick lock and a tight hysteresis, normal mode a steadier needle.
    if (! fastMode)
        return { 0.45f, 0.4f, 8.6f, 0.126, 0.184, 0.125, 0.095, 51.5f, 0.207, 0.115, 0.055, 0.12, 0.16, 0.12 };

    // The values follow the declaration order of ModeConstants. The switch hold time is 0 here, so
    // in fast mode a differing note never starts that countdown.
    ModeConstants mode { 0.58f, 0.52f, 6.0f, 0.04, 0.085, 0.16, 0.07, 54.0f, 0.14, 0.0, 0.03, 0.06, 0.06, 0.075 };

    // The plain strings ring shorter and brighter: quicker lock and switch on G, a longer
    // stable time before a drift move on B and high E.
    if (frequencyHz >= 180.0f && frequencyHz < 235.0f)
    {
        mode.lockTime *= 0.82;
        mode.switchTime *= 0.84;
        mode.outOfTuneTime *= 0.88;
        mode.stableTime *= 0.9;
    }
    else if (frequencyHz >= 235.0f)
    {
        mode.stableTime = 0.09;
    }

    return mode;
}

TunerPitchDetector::Estimate TunerAnalyser::detect() noexcept
{
    if (! fastMode)
    {
        // The clipping works on a copy, because most of the band buffer is analysed again in the
        // next pass.
        std::copy (normalBand.begin(), normalBand.end(), work.begin());
        TunerPitchDetector::centreClip (work.data(), windowSize, false);
        return detector.detectYin (work.data(), windowSize, rate, 3000.0, false);
    }

    std::copy (fastBand.begin(), fastBand.end(), work.begin());
    TunerPitchDetector::centreClip (work.data(), windowSize, true);
    const auto yin = detector.detectYin (work.data(), windowSize, rate, 2200.0, true);
    const auto f = yin.frequencyHz, c = yin.confidence;

    // The time-domain detector can slip an octave or a fifth on the upper strings; a clearly
    // better harmonic-sum estimate overrules it there.
    if (f <= 0.0f || f < 190.0f || f > 430.0f)
        return yin;

    const auto spectral = detector.estimateSpectral (conditioned.data(), windowSize, rate, 620.0, 2600.0, 700.0);
    const auto g = spectral.frequencyHz, s = spectral.confidence;
    const auto alternative = g > 0.0f && s > 0.32f;

    if (! alternative)
        return yin;

    // Confidence this low would miss both fast-mode thresholds, 0.52 and 0.58, so the spectral
    // estimate is taken without comparing the two pitches.
    if (c <= 0.5f)
        return spectral;

    const auto distance = std::abs (1200.0f * std::log2 (f / g));

    // Estimates within 18 cents agree, and the spectral one needs a lead of 0.1 in confidence.
    // From there to 35 cents it needs a lead of 0.22 over a weak time-domain result; further
    // apart, the time-domain result stands.
    if (distance <= 18.0f)
        return s > c + 0.1f ? spectral : yin;

    const auto bothOnUpperStrings = g >= 190.0f && g <= 430.0f;
    return bothOnUpperStrings && c < 0.68f && s > c + 0.22f && distance <= 35.0f ? spectral : yin;
}

//==============================================================================
TunerReading TunerAnalyser::analyse() noexcept
{
    jassert (isWindowFull());

    if (! isWindowFull())
        return {};

    double sumOfSquares = 0.0;

    for (auto x : raw)
        sumOfSquares += (double) x * x;

    // The floor of 1e-7 avoids the logarithm of zero and puts digital silence at -140 dB.
    const auto levelDb = 20.0 * std::log10 (std::max (std::sqrt (sumOfSquares / windowSize), 1.0e-7));
    silentSamples = levelDb < silenceDb ? silentSamples + hopSize : 0;
    const auto level = (float) ((juce::jlimit (silenceDb, 0.0, levelDb) - silenceDb) / -silenceDb);

    TunerReading reading;
    lastPassConfident = false;

    // Silence shorter than this still runs detect, but its level of 0 fails levelFloor, so those
    // passes count as lost. From here on detection is skipped and the default reading is returned.
    if (silentSamples >= silenceInvalidTime * rate)
    {
        clearSwitchCandidate();
        outOfTuneSamples = driftHoldSamples = stableSamples = switchHoldSamples = 0;

        if (silentSamples >= silenceReleaseTime * rate)
        {
            currentNote = candidateNote = -1;
            candidateVotes = candidateTime = 0;
            centsRing.clear();
            lostSamples = settleSamples = 0;
        }
    }
    else
    {
        const auto estimate = detect();
        const auto mode = constantsFor (estimate.frequencyHz);
        const auto locked = currentNote >= 0;
        const auto threshold = locked ? mode.thresholdWithNote : mode.thresholdWithoutNote;
        // A locked note may decay further before it is dropped: 0.05 is about -65.6 dB, while a
        // new lock needs 0.09, about -62.8 dB.
        const auto levelFloor = locked ? 0.05f : 0.09f;

        if (estimate.frequencyHz > 0.0f && estimate.confidence > threshold && level >= levelFloor)
            reading = passWithConfidentFrame (estimate.frequencyHz, estimate.confidence, level, mode);
        else
            reading = passWithoutConfidentFrame (estimate.confidence, level);
    }

    // Runs on silent passes too, so the caller must refill one hop before the next call.
    shiftWindow();
    return reading;
}

// Needs f above zero, which analyse checks. A pass that is still gathering lock votes returns
// early; otherwise the note is settled first and the cents are then measured against it.
TunerReading TunerAnalyser::passWithConfidentFrame (float f, float confidence, float level, const ModeConstants& mode) noexcept
{
    lastPassConfident = true;
    lostSamples = 0;

    const auto a4 = (double) referenceA4;
    const auto threshold = currentNote >= 0 ? mode.thresholdWithNote : mode.thresholdWithoutNote;

    auto n = juce::jlimit (0, 127, (int) std::floor (12.0 * std::log2 (f / a4) + 69.0 + 0.5));

    // Rounding sends an exact half-way pitch to the upper note at -50 cents; this step moves it
    // down to the lower note.
    if (const auto c = centsFrom (f, n, a4); c <= -50.0)
        n = std::max (0, n - 1);
    else if (c >= 50.0)
        n = std::min (127, n + 1);

    auto restarted = false;

    // note is taken by value because clearSwitchCandidate resets switchNote, which one caller
    // passes in. Clearing the rings and the smoother makes trackCents start at the new pitch
    // instead of gliding from the old note.
    auto restartOn = [&] (int note, double settleTime)
    {
        currentNote = note;
        clearSwitchCandidate();
        settleSamples = samplesFor (settleTime);
        outOfTuneSamples = driftHoldSamples = stableSamples = switchHoldSamples = 0;
        centsRing.clear();
        highStringRing.clear();
        smootherInitialised = false;
        previousSmoothedCents = (float) centsFrom (f, note, a4);
        restarted = true;
    };

    if (currentNote < 0)
    {
        if (n != candidateNote)
        {
            candidateNote = n;
            candidateVotes = candidateTime = 0;
        }

        // Shifts in one vote and keeps four. A yes needs 0.05 more confidence than the threshold
        // that let the frame in.
        candidateVotes = ((candidateVotes * 2) & 15) | (confidence > threshold + 0.05f ? 1 : 0);
        candidateTime += hopSize;

        // Votes and elapsed time must both suffice. In normal mode at 48 kHz, 0.126 s is 6048
        // samples, so the 16th pass in a row on one note is the earliest that can lock.
        if (! (isMajority (candidateVotes) && candidateTime >= mode.lockTime * rate))
        {
            TunerReading waiting;
            waiting.confidence = confidence;
            waiting.signalLevel = level;
            return waiting;
        }

        const auto note = candidateNote;
        candidateNote = -1;
        candidateVotes = candidateTime = 0;
        restartOn (note, mode.lockSettleTime);
    }
    else
    {
        // Hysteresis: a neighbour must be reached by a margin beyond the half-way point.
        if (std::abs (n - currentNote) == 1)
        {
            // In fast mode the edge is 56 cents, so a pitch 54 cents above the locked note still
            // counts as that note. Jumps of two or more semitones skip this margin.
            const auto c = centsFrom (f, currentNote, a4);
            const auto edge = 50.0 + mode.hysteresisCents;

            if ((n > currentNote && c < edge) || (n < currentNote && c > -edge))
                n = currentNote;
        }

        settleSamples = std::max (0, settleSamples - hopSize);
        driftHoldSamples = std::max (0, driftHoldSamples - hopSize);
        switchHoldSamples = std::max (0, switchHoldSamples - hopSize);

        if (n != currentNote)
            switchHoldSamples = std::max (switchHoldSamples, samplesFor (mode.switchHoldTime));

        if (n == currentNote)
        {
            clearSwitchCandidate();
            stableSamples += hopSize;
        }
        else
        {
            stableSamples = 0;

            if (n != switchNote)
            {
                switchNote = n;
                switchVotes = switchTime = 0;
            }

            switchVotes = ((switchVotes * 2) & 15) | (confidence > threshold + 0.075f ? 1 : 0);
            switchTime += hopSize;

            // Votes keep collecting while the note settles, but the switch waits until that
            // countdown reaches zero.
            if (isMajority (switchVotes) && switchTime >= mode.switchTime * rate && settleSamples == 0)
                restartOn (switchNote, mode.switchSettleTime);
        }
    }

    auto z = trackCents (f, confidence, threshold, restarted);

    outOfTuneSamples = (std::abs (z) >= outOfTuneCents && confidence > threshold + 0.05f) ? outOfTuneSamples + hopSize : 0;

    const auto driftAllowed = currentNote >= 0 && settleSamples == 0 && driftHoldSamples == 0 && switchHoldSamples == 0
                           && candidateNote < 0 && switchNote < 0;

    // Catches a pitch resting between half-way and the hysteresis edge, which voting can't move:
    // from 54 to 56 cents in fast mode, 51.5 to 58.6 in normal mode. A move up from +54 reads
    // about -46 on the new note.
    if (driftAllowed && stableSamples >= mode.stableTime * rate && outOfTuneSamples >= mode.outOfTuneTime * rate
        && std::abs (z) >= mode.driftCents)
    {
        const auto moved = juce::jlimit (0, 127, currentNote + (z > 0.0f ? 1 : -1));

        if (moved != currentNote)
        {
            currentNote = moved;
            clearSwitchCandidate();
            settleSamples = samplesFor (mode.driftSettleTime);
            driftHoldSamples = samplesFor (mode.driftHoldTime);
            stableSamples = 0;

            // The whole cents history restarts on the new note, or the next pass would
            // unwrap back to the old side and undo the move.
            z = (float) centsFrom (f, currentNote, a4);
            centsRing.clear();
            centsRing.push (z);
            highStringRing.clear();
            smootherState = previousSmoothedCents = z;
        }

        outOfTuneSamples = 0;
    }

    const auto limit = (! fastMode && switchHoldSamples > 0) ? 35.0f : 80.0f;

    TunerReading reading;
    reading.valid = true;
    reading.frequencyHz = f;
    reading.midiNote = currentNote;
    reading.cents = juce::jlimit (-limit, limit, z);
    reading.confidence = confidence;
    reading.signalLevel = level;

    // passWithoutConfidentFrame replays this copy, so a brief dropout doesn't blank the display.
    cachedReading = reading;
    holdLength = samplesFor (mode.publishHoldTime);
    holdSamples = holdLength;
    return reading;
}

float TunerAnalyser::trackCents (float f, float confidence, float threshold, bool restarted) noexcept
{
    auto r = (float) centsFrom (f, currentNote, referenceA4);
    const auto hasHistory = centsRing.count > 0 || smootherInitialised;

    // Unwrap by whole semitones towards the history so an octave-neighbour slip or a note
    // boundary never makes the needle jump.
    if (restarted || (hasHistory && std::abs (r - previousSmoothedCents) > unwrapJumpCents))
    {
        // With a previous value of -10 and a new one of +95, the jump of 105 exceeds 75, and the
        // shift by -100 wins with -5.
        const auto target = hasHistory ? previousSmoothedCents : r;
        auto best = r;

        for (auto shift : { 200.0f, 100.0f, -100.0f, -200.0f })
            if (std::abs (r + shift - target) < std::abs (best - target))
                best = r + shift;

        r = best;
    }

    // The median hides a single stray pass; between 235 and 370 Hz a second median over the first
    // adds more damping.
    centsRing.push (r);
    auto m = centsRing.medianOfNewest (3);

    if (f >= 235.0f && f <= 370.0f)
    {
        highStringRing.push (m);

        if (highStringRing.count >= 3)
            m = highStringRing.medianOfNewest (3);
    }
    else
    {
        highStringRing.clear();
    }

    const auto p = previousSmoothedCents;
    // u grows with the distance from the last output, full at 12 cents, and v with the confidence
    // above the threshold. Larger values move k towards the faster coefficient a.
    auto u = std::min (std::abs (m - p) / 12.0f, 1.0f);
    auto v = juce::jlimit (0.0f, 1.0f, (confidence - threshold) / (1.0f - threshold));

    if (fastMode && currentNote >= 59 && currentNote <= 64)
    {
        // B and high E wobble most on a fresh pluck: a slower, step-limited needle.
        v *= 0.15f;
        u *= 0.85f;

        if (smootherInitialised)
            m = p + juce::jlimit (-3.5f, 3.5f, m - p);
    }
    else
    {
        v *= 0.35f;
        u *= 0.65f;
    }

    const auto x = std::min (u + v, 1.0f) * 0.9f;
    const auto a = fastMode ? fastA : normalA;
    const auto b = fastMode ? fastB : normalB;
    const auto k = (1.0f - x) * b + x * a;

    // Starting the state at m makes the first output equal m exactly.
    if (! smootherInitialised)
    {
        smootherState = m;
        smootherInitialised = true;
    }

    auto z = (1.0f - k) * m + k * smootherState;
    smootherState = z;

    // Damps only the output while another note is being heard: from p = 0, a z of 10 becomes about
    // 2.2. smootherState keeps the undamped value.
    if (! fastMode && switchHoldSamples > 0)
        z = ((z - p) * 0.24f + p) * (1.0f - 0.069f);

    previousSmoothedCents = z;
    return z;
}

TunerReading TunerAnalyser::passWithoutConfidentFrame (float confidence, float level) noexcept
{
    TunerReading reading;
    reading.signalLevel = level;

    if (currentNote >= 0 && holdSamples > 0)
    {
        holdSamples = std::max (0, holdSamples - hopSize);
        // Fades from the stored confidence, so the fall is linear. A normal-mode hold at 48 kHz is
        // 2640 samples, so the first missed pass leaves 2256 / 2640, about 85 percent.
        const auto fraction = holdLength > 0 ? (float) holdSamples / (float) holdLength : 0.0f;

        reading = cachedReading;
        reading.valid = true;
        reading.signalLevel = level;
        reading.confidence = juce::jlimit (0.0f, 1.0f, cachedReading.confidence * fraction);
    }
    else
    {
        reading.confidence = confidence;
    }

    lostSamples += hopSize;
    outOfTuneSamples = driftHoldSamples = stableSamples = switchHoldSamples = 0;
    clearSwitchCandidate();
    highStringRing.clear();

    // Once the hold has run out the note stays locked until this point, 25 passes at 48 kHz, so a
    // returning signal still gets the easier locked threshold.
    if (lostSamples >= lostReleaseTime * rate)
    {
        releaseNote();
        reading = {};
        reading.signalLevel = level;
    }

    return reading;
}

void TunerAnalyser::clearSwitchCandidate() noexcept
{
    switchNote = -1;
    switchVotes = switchTime = 0;
}

// The smoother can stay as it is, because the next lock goes through restartOn before trackCents
// reads it.
void TunerAnalyser::releaseNote() noexcept
{
    currentNote = candidateNote = -1;
    candidateVotes = candidateTime = 0;
    centsRing.clear();
    holdSamples = 0;
    cachedReading = {};
    settleSamples = 0;
}

} // namespace AmpCore
