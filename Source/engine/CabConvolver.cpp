#include "CabConvolver.h"
#include "engine/FactoryCabs.h"
#include "FirstTouch.h"
#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <numeric>

namespace AmpCore
{

namespace
{
    constexpr double fadeInSeconds = 0.05;
    constexpr int minimumTableCapacity = 2048;

    // Hosts may call with fewer samples than they prepared for; the partition is chosen for
    // calls of at most this many.
    constexpr int largestExpectedCall = 256;

    // Operations per sample of an engine: each call transforms the whole partition there and
    // back, and each partition multiplies every segment's spectrum once. The cheapest size is
    // about the block for short cabinets and grows with the response (1024 for 3 s at 128).
    int cheapestPartition (int responseLength, int callSize) noexcept
    {
        auto best = 16;
        auto bestCost = std::numeric_limits<double>::max();

        for (int partition = 16; partition <= 8192; partition *= 2)
        {
            const auto samplesPerCall = (double) std::min (callSize, partition);
            const auto transforms = 10.0 * partition * std::log2 ((double) partition) + 28.0 * partition;
            const auto segments = (double) ((responseLength + partition - 1) / partition);
            const auto cost = transforms / samplesPerCall + 8.0 * segments * (partition + 1) / partition;

            if (cost < bestCost)
            {
                best = partition;
                bestCost = cost;
            }
        }

        return best;
    }

    int crossfadeLengthFor (double sampleRate) noexcept
    {
        const auto rate = sampleRate > 0.0 ? sampleRate : 48000.0;
        const auto lo = std::max (1L, std::lround (0.003 * rate));
        const auto hi = std::max (lo + 1, std::lround (0.010 * rate));
        return (int) juce::jlimit (lo, hi, std::lround (0.005 * rate));
    }

    // The first channel of an embedded WAV file; empty when it cannot be read or holds
    // nothing usable, so a damaged entry can never reach the engine with a zero rate.
    juce::AudioBuffer<float> decodeFirstChannel (const void* data, size_t size, double& sampleRate)
    {
        if (data == nullptr || size == 0)
            return {};

        const std::unique_ptr<juce::AudioFormatReader> reader (
            juce::WavAudioFormat().createReaderFor (new juce::MemoryInputStream (data, size, false), true));

        if (reader == nullptr || ! (reader->sampleRate > 0.0) || ! std::isfinite (reader->sampleRate)
            || reader->numChannels < 1 || reader->lengthInSamples < 1
            || reader->lengthInSamples > std::numeric_limits<int>::max())
            return {};

        juce::AudioBuffer<float> buffer (1, (int) reader->lengthInSamples);

        if (! reader->read (buffer.getArrayOfWritePointers(), 1, 0, buffer.getNumSamples()))
            return {};

        const auto range = juce::FloatVectorOperations::findMinAndMax (buffer.getReadPointer (0), buffer.getNumSamples());

        if (! std::isfinite (range.getStart()) || ! std::isfinite (range.getEnd())
            || (range.getStart() == 0.0f && range.getEnd() == 0.0f))
            return {};

        sampleRate = reader->sampleRate;
        return buffer;
    }

    // The framework trims a response, resamples it to the processing rate and then scales it to
    // a fixed energy, which adds 3 dB per doubling of the rate. This trims and scales it the
    // same way at its own rate; loaded without the framework's normalisation, it is then only
    // resampled and multiplied by the rate ratio, which keeps its level at every rate (and
    // gives the same samples as before at the file's own rate).
    juce::AudioBuffer<float> trimmedAndNormalised (const float* samples, int numSamples)
    {
        const auto threshold = juce::Decibels::decibelsToGain (-80.0f);
        const auto audible = [threshold] (float x) { return std::abs (x) >= threshold; };
        const auto first = (int) std::distance (samples, std::find_if (samples, samples + numSamples, audible));

        juce::AudioBuffer<float> result (1, 1);
        result.clear();

        if (first == numSamples)
            return result;

        const auto fromEnd = (int) std::distance (std::make_reverse_iterator (samples + numSamples),
                                                  std::find_if (std::make_reverse_iterator (samples + numSamples),
                                                                std::make_reverse_iterator (samples), audible));
        result.setSize (1, std::max (1, numSamples - (first + fromEnd)));
        result.copyFrom (0, 0, samples + first, result.getNumSamples());

        // Summed in single precision and in order, as the framework does.
        auto* out = result.getWritePointer (0);
        const auto energy = std::accumulate (out, out + result.getNumSamples(), 0.0f, [] (float sum, float x) { return sum + x * x; });

        if (energy >= 1.0e-8f)
            juce::FloatVectorOperations::multiply (out, 0.125f / std::sqrt (energy), result.getNumSamples());

        return result;
    }

    // The framework's own resampling of a response, so a response plays as it always has.
    juce::AudioBuffer<float> resampledResponse (const juce::AudioBuffer<float>& response, double fromRate, double toRate)
    {
        if (fromRate == toRate)
            return response;

        const auto factorReading = fromRate / toRate;
        juce::AudioBuffer<float> original = response;
        juce::MemoryAudioSource memorySource (original, false);
        juce::ResamplingAudioSource resamplingSource (&memorySource, false, response.getNumChannels());

        const auto finalSize = juce::roundToInt (juce::jmax (1.0, response.getNumSamples() / factorReading));
        resamplingSource.setResamplingRatio (factorReading);
        resamplingSource.prepareToPlay (finalSize, fromRate);

        juce::AudioBuffer<float> result (response.getNumChannels(), finalSize);
        resamplingSource.getNextAudioBlock ({ &result, 0, result.getNumSamples() });
        result.applyGain ((float) (fromRate / toRate));
        return result;
    }
}

//==============================================================================
bool CabConvolver::Selection::userBuildable() const noexcept
{
    if (! wantsUser() || userIndex > (int) list->size())
        return false;

    const auto& ir = (*list)[(size_t) userIndex - 1];
    return ir.samples.getNumChannels() >= 1 && ir.samples.getNumSamples() >= 1
        && ir.sampleRate > 0.0 && std::isfinite (ir.sampleRate);
}

//==============================================================================
CabConvolver::CabConvolver()
    : numFactoryCabs ((int) getFactoryCabs().size())
{
}

CabConvolver::~CabConvolver()
{
    prepared = false;
    dropPendingHolder();
    releaseRetired();
}

void CabConvolver::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    prepared = false;
    processSpec = newSpec;

    if (! std::isfinite (processSpec.sampleRate) || ! (processSpec.sampleRate > 0.0) || processSpec.maximumBlockSize == 0 || processSpec.numChannels != 1)
    {
        dropPendingHolder();
        releaseRetired();
        engines = {};
        largestCall = 0;
        playing = false;
        crossfadeLength = crossfadeActive = crossfadePosition = 0;
        fadeInArmed = false;
        fadeInRemaining = fadeInLength = 0;
        warmUpLength = 0;
        scratch.setSize (1, 0);
        warmUpBuffer.setSize (1, 0);
        std::vector<float>().swap (crossfadeTable);
        return;
    }

    const auto blockSize = (int) processSpec.maximumBlockSize;
    largestCall = std::min (blockSize, largestExpectedCall);
    scratch.setSize (1, blockSize);
    FirstTouch::buffer (scratch);
    warmUpLength = std::max (1, blockSize);
    warmUpBuffer.setSize (1, warmUpLength);
    FirstTouch::buffer (warmUpBuffer);

    // Until the initial load these hold a unit impulse; nothing plays them.
    for (auto& engine : engines)
        engine = makeUnitEngine();

    crossfadeLength = crossfadeLengthFor (processSpec.sampleRate);
    crossfadeTable.clear();
    crossfadeTable.reserve ((size_t) std::max (minimumTableCapacity, crossfadeLength + 8));

    for (int i = 0; i < crossfadeLength; ++i)
        crossfadeTable.push_back (0.5f - 0.5f * (float) std::cos (juce::MathConstants<double>::pi * i / crossfadeLength));

    reset();
    prepared = true;
}

bool CabConvolver::isReady() const noexcept
{
    // The engine slots are not read here: prepare fills both, and the audio thread only ever
    // replaces an engine with another, so a prepared convolver always has both.
    return prepared && processSpec.sampleRate > 0.0 && processSpec.maximumBlockSize > 0 && processSpec.numChannels == 1
        && largestCall > 0
        && warmUpBuffer.getNumChannels() == 1 && warmUpBuffer.getNumSamples() >= warmUpLength
        && scratch.getNumChannels() == 1 && scratch.getNumSamples() >= (int) processSpec.maximumBlockSize
        && crossfadeLength > 0 && crossfadeLength + 1 <= (int) crossfadeTable.capacity();
}

void CabConvolver::reset()
{
    dropPendingHolder();
    releaseRetired();

    for (auto& engine : engines)
        if (engine != nullptr)
            engine->reset();

    playing = false;
    crossfadeActive = crossfadePosition = 0;
    fadeInArmed = false;
    fadeInRemaining = fadeInLength = 0;
    fadeInGain = 0.0f;
    scratch.clear();
    factoryIndex = 1;
    standbySlot = 1;
    handedOver = adopted = {};
}

//==============================================================================
int CabConvolver::clampFactoryIndex (int index) const noexcept
{
    return juce::jlimit (1, std::max (1, numFactoryCabs), index);
}

void CabConvolver::setFactoryIndex (int index) noexcept
{
    factoryIndex.store (clampFactoryIndex (index), std::memory_order_relaxed);
}

void CabConvolver::setUserIR (int index) noexcept
{
    userIndex.store (std::max (0, index), std::memory_order_relaxed);
    userGeneration.fetch_add (1);
}

//==============================================================================
CabConvolver::Selection CabConvolver::readSelection() const
{
    Selection selection;
    selection.userIndex = userIndex.load (std::memory_order_relaxed);
    selection.userGeneration = userGeneration.load();

    if (userList != nullptr)
    {
        // Version first: a publish stores the list before it advances the version, so the list
        // read after it is never older than the version recorded with it.
        selection.listVersion = userList->listVersion.load();
        selection.list = UserIRBank::loadSharedList (*userList);
    }

    return selection;
}

bool CabConvolver::matches (const Record& record, const Selection& selection) const noexcept
{
    if (selection.wantsUser())
    {
        // A user index beyond the list keeps the current response until a new list arrives.
        if (! selection.userBuildable())
            return true;

        return record.isUser && record.userIndex == selection.userIndex
            && record.userGeneration == selection.userGeneration && record.listVersion == selection.listVersion;
    }

    return ! record.isUser && record.factoryIndex == factoryIndex.load (std::memory_order_relaxed);
}

bool CabConvolver::isBuilt (const Selection& selection) const noexcept
{
    return matches (handedOver, selection);
}

bool CabConvolver::wouldPublish (const Selection& selection) const noexcept
{
    // A pending engine plays once adopted, so it counts as built.
    return (! playing.load() && pendingHolder.load() == nullptr) || ! isBuilt (selection);
}

bool CabConvolver::needsRebuild() const noexcept
{
    return isReady() && wouldPublish (readSelection());
}

void CabConvolver::rebuild()
{
    releaseRetired();

    if (! isReady())
        return;

    const auto selection = readSelection();

    if (! wouldPublish (selection) || withdrawPendingFor (selection))
        return;

    auto holder = buildFor (selection, factoryIndex.load (std::memory_order_relaxed));
    publishPendingEngine (std::move (holder));
}

bool CabConvolver::withdrawPendingFor (const Selection& selection) noexcept
{
    if (! playing.load() || pendingHolder.load() == nullptr || ! matches (adopted, selection))
        return false;

    // Not adopted yet: dropped, the engine playing stays. Adopted meanwhile: it plays now.
    if (auto* pending = pendingHolder.exchange (nullptr))
    {
        delete pending;
        handedOver = adopted;
        return true;
    }

    adopted = handedOver;
    return false;
}

void CabConvolver::loadInitial (int index)
{
    if (! isReady())
        return;

    index = clampFactoryIndex (index);
    factoryIndex = index;
    dropPendingHolder();

    auto holder = buildFor (readSelection(), index);
    handedOver.take (*holder);
    adopted = handedOver;

    // The standby slot keeps the engine it has: an adoption replaces it before it is ever heard.
    standbySlot = 1;
    engines[0] = std::move (holder->engine);
    crossfadeActive = crossfadePosition = 0;
    scratch.clear();
    fadeInArmed = true;
    playing = true;
}

std::unique_ptr<CabConvolver::EngineHolder> CabConvolver::buildFor (const Selection& selection, int factory)
{
    if (selection.userBuildable())
        return buildUserEngine (selection);

    return buildFactoryEngine (factory);
}

void CabConvolver::Record::take (const EngineHolder& holder) noexcept
{
    isUser = holder.isUser;

    if (holder.isUser)
    {
        userIndex = holder.userIndex;
        userGeneration = holder.userGeneration;
        listVersion = holder.listVersion;
    }
    else
    {
        factoryIndex = (int) holder.factoryIndex;
    }
}

//==============================================================================
std::unique_ptr<PartitionedConvolver> CabConvolver::makeEngine (const float* response, int length, double responseRate)
{
    const auto normalised = trimmedAndNormalised (response, length);
    const auto here = resampledResponse (normalised, responseRate, processSpec.sampleRate);
    return std::make_unique<PartitionedConvolver> (here.getReadPointer (0), here.getNumSamples(),
                                                   cheapestPartition (here.getNumSamples(), largestCall));
}

std::unique_ptr<PartitionedConvolver> CabConvolver::makeUnitEngine()
{
    // Played as it stands, at the processing rate: it passes the signal unchanged.
    const float unit = 1.0f;
    return std::make_unique<PartitionedConvolver> (&unit, 1, largestCall);
}

std::unique_ptr<CabConvolver::EngineHolder> CabConvolver::buildFactoryEngine (int index)
{
    auto holder = std::make_unique<EngineHolder>();
    holder->factoryIndex = (uint32_t) clampFactoryIndex (index);

    const auto& cabs = getFactoryCabs();
    const auto entry = (size_t) holder->factoryIndex - 1;
    double fileRate = 0.0;
    auto response = entry < cabs.size() ? decodeFirstChannel (cabs[entry].data, cabs[entry].size, fileRate)
                                        : juce::AudioBuffer<float>();

    if (response.getNumSamples() > 0)
    {
        holder->engine = makeEngine (response.getReadPointer (0), response.getNumSamples(), fileRate);
    }
    else
    {
        holder->engine = makeUnitEngine();
    }

    finishEngine (*holder->engine);
    return holder;
}

std::unique_ptr<CabConvolver::EngineHolder> CabConvolver::buildUserEngine (const Selection& selection)
{
    jassert (selection.userBuildable());
    const auto& ir = (*selection.list)[(size_t) selection.userIndex - 1];

    auto holder = std::make_unique<EngineHolder>();
    holder->engine = makeEngine (ir.samples.getReadPointer (0), ir.samples.getNumSamples(), ir.sampleRate);
    holder->isUser = true;
    holder->userIndex = selection.userIndex;
    holder->userGeneration = selection.userGeneration;
    holder->listVersion = selection.listVersion;
    finishEngine (*holder->engine);
    return holder;
}

void CabConvolver::finishEngine (PartitionedConvolver& engine)
{
    ++enginesBuilt;

    // Run one silent block through it, so its first real block touches nothing new.
    {
        const juce::ScopedNoDenormals noDenormals;
        engine.process (warmUpBuffer.getWritePointer (0), warmUpLength);
    }
    engine.reset();
    warmUpBuffer.clear();
}

void CabConvolver::publishPendingEngine (std::unique_ptr<EngineHolder> holder) noexcept
{
    if (holder == nullptr || holder->engine == nullptr)
        return;

    const auto previous = handedOver;
    handedOver.take (*holder);

    // The audio thread adopts with an exchange too, so an engine it has not taken is never
    // touched by it: replacing one is safe. None taken meanwhile means the previous one was.
    if (auto* replaced = pendingHolder.exchange (holder.release()))
        delete replaced;
    else
        adopted = previous;
}

void CabConvolver::dropPendingHolder() noexcept
{
    delete pendingHolder.exchange (nullptr);
}

//==============================================================================
void CabConvolver::releaseRetired() noexcept
{
    engineRing.drain();
    holderRing.drain();
}

//==============================================================================
void CabConvolver::adoptPendingEngine() noexcept
{
    if (crossfadeActive > 0)
        return;

    auto* holder = pendingHolder.exchange (nullptr);

    if (holder == nullptr)
        return;

    if (holder->engine != nullptr)
    {
        // Each slot is emptied and refilled in one step, so it never stays empty.
        const auto slot = playing.load() ? standbySlot : 1 - standbySlot;
        engineRing.retire (engines[(size_t) slot].release());
        engines[(size_t) slot] = std::move (holder->engine);

        if (playing.load())
        {
            crossfadeActive = crossfadeLength;
            crossfadePosition = 0;
        }
        else
        {
            playing = true;
            fadeInArmed = true;
        }
    }

    holderRing.retire (holder);
}

void CabConvolver::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    auto&& block = context.getOutputBlock();

    if (block.getNumChannels() != 1)
    {
        block.clear();
        return;
    }

    process (block.getChannelPointer (0), (int) block.getNumSamples());
}

void CabConvolver::process (float* samples, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    adoptPendingEngine();

    if (! playing.load() || numSamples > scratch.getNumSamples())
    {
        juce::FloatVectorOperations::clear (samples, numSamples);
        return;
    }

    if (fadeInArmed)
    {
        fadeInArmed = false;
        fadeInGain = 0.0f;
        fadeInLength = fadeInRemaining = std::max (1, (int) (fadeInSeconds * processSpec.sampleRate));
    }

    if (crossfadeActive > 0)
    {
        processCrossfade (samples, numSamples);
    }
    else
    {
        auto& current = engines[(size_t) (1 - standbySlot)];

        if (current == nullptr)
            juce::FloatVectorOperations::clear (samples, numSamples);
        else
            current->process (samples, numSamples);
    }

    // Also over a crossfade: a swap during the fade-in must not jump to full level.
    applyFadeIn (samples, numSamples);
}

void CabConvolver::processCrossfade (float* samples, int numSamples) noexcept
{
    auto& current = engines[(size_t) (1 - standbySlot)];
    auto& incoming = engines[(size_t) standbySlot];

    if (current == nullptr || incoming == nullptr)
    {
        juce::FloatVectorOperations::clear (samples, numSamples);
        crossfadeActive = crossfadePosition = 0;
        return;
    }

    auto* in = scratch.getWritePointer (0);
    juce::FloatVectorOperations::copy (in, samples, numSamples);
    current->process (samples, numSamples);
    incoming->process (in, numSamples);

    for (int i = 0; i < numSamples; ++i)
    {
        const auto k = crossfadePosition + i;
        const auto w = k < crossfadeActive ? crossfadeTable[(size_t) k] : 1.0f;
        const auto y = w * in[i] + (1.0f - w) * samples[i];
        samples[i] = std::isfinite (y) ? y : 0.0f;
    }

    crossfadePosition += numSamples;

    if (crossfadePosition >= crossfadeActive)
    {
        crossfadeActive = crossfadePosition = 0;
        standbySlot = 1 - standbySlot;
        scratch.clear();
    }
}

void CabConvolver::applyFadeIn (float* samples, int numSamples) noexcept
{
    if (fadeInRemaining <= 0)
        return;

    const auto count = std::min (fadeInRemaining, numSamples);
    const auto step = 1.0f / (float) std::max (1, fadeInLength);

    for (int i = 0; i < count; ++i)
    {
        samples[i] *= juce::jlimit (0.0f, 1.0f, fadeInGain);
        fadeInGain = std::min (1.0f, fadeInGain + step);
    }

    fadeInRemaining -= count;

    if (fadeInRemaining == 0)
    {
        fadeInLength = 0;
        fadeInGain = 0.0f;
    }
}

} // namespace AmpCore
