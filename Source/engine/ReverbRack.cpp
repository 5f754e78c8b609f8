#include "ReverbRack.h"

namespace AmpCore
{

void ReverbRack::prepare (const juce::dsp::ProcessSpec&) {}
void ReverbRack::reset() noexcept {}
void ReverbRack::setParameters (const EngineSettings&) noexcept {}
void ReverbRack::setShimmer (float) noexcept {}
void ReverbRack::clearShimmer() noexcept {}
void ReverbRack::setMix (float) noexcept {}
void ReverbRack::setOn (bool) noexcept {}
void ReverbRack::beginTail() noexcept {}
void ReverbRack::switchOn (double, float) noexcept {}
void ReverbRack::noteTransportStart (double) noexcept {}
bool ReverbRack::isActive() const noexcept { return false; }

void ReverbRack::process (const juce::dsp::ProcessContextReplacing<float>& context,
                          const juce::dsp::ProcessSpec&) noexcept
{
    if (! context.usesSeparateInputAndOutputBlocks())
        return;

    context.getOutputBlock().copyFrom (context.getInputBlock());
}

} // namespace AmpCore
