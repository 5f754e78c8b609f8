#include "AmpSection.h"

namespace AmpCore
{

AmpSection::AmpSection() = default;

void AmpSection::prepare (const juce::dsp::ProcessSpec&) {}
void AmpSection::reset() noexcept {}
void AmpSection::updateFromSettings (const EngineSettings&, double) noexcept {}
void AmpSection::process (float*, int, const EngineSettings&, bool) noexcept {}
bool AmpSection::isPresenceOrDepthRamping() const noexcept { return false; }

} // namespace AmpCore
