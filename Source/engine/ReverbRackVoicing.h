#pragma once

#include "ReverbCoreParameters.h"

namespace AmpCore
{

/** The FLOOD rack's fixed voicing of the reverb core, and the pure maths that turns the rack's
    controls into core parameters and tone corners. */
namespace FloodVoicing
{
    /** The voicing the rack prepares the core with. */
    ReverbCoreParams makePrepareVoicing() noexcept;

    /** The voicing every settings refresh applies on top (a brighter, wider, denser plate). */
    void applySettingsVoicing (ReverbCoreParams& voicing) noexcept;

    /** Decay knob 0..1 to decay amount: the lowest tenth is bent down so the knob reaches a dry room. */
    float decayCurve (float decay) noexcept;

    /** The block handed to the core for a decay amount c; below c = 0.1 the loop, tank B and
        the shortest time shrink toward a near-dry setting. */
    ReverbCoreParams makeBlockParams (const ReverbCoreParams& voicing, float decayAmount) noexcept;

    /** How long the reverb rings after its input stops, until 60 dB down: the predelay, then
        the decay's reverb time (at least the 0.35 s the tank rings at decay 0) with room for the low band, which rings a little longer, or the
        bloom reverb's own ring of up to 3.5 s when that is longer. */
    float tailSeconds (float decay, float shimmer, float predelayMs) noexcept;

    struct ToneCorners
    {
        float highPassHz;
        float lowPassHz;
    };

    /** High- and low-pass corners of the reverberated signal; a long decay lowers the high-pass
        and opens the low-pass a little. The low-pass always stays 20 Hz above the high-pass. */
    ToneCorners toneCorners (float highPassHz, float lowPassHz, float decayAmount) noexcept;
}

} // namespace AmpCore
