#pragma once

#include <array>

namespace EditorParameterIds
{
/** The parameters the editor listens to, in the order it subscribes. */
inline constexpr std::array<const char*, 24> listened {
    "monoStereoMode", "channelSwitch", "kleanPowerAmp6L6", "amp7170PowerAmp6L6", "cab1On", "cab2On", "cabBypass",
    "cabEqBypass", "unmudOn", "tabBypassPedals", "tabBypassAmp", "tabBypassCab", "tabBypassSfx", "dynaCompMode",
    "graOn", "delayRackOn", "reverbRackOn", "chorusRackOn", "chorusRackPrePost", "delayRackStereoMode",
    "overdrivePedalVintageMode", "delayRackSync", "delayRackTime", "delayRackDivision"
};

/** Listened to, but nothing on the window follows them: a change posts no refresh. */
inline constexpr std::array<const char*, 6> withoutRefresh { "cabBypass", "dynaCompMode", "graOn",
                                                             "delayRackOn", "reverbRackOn", "chorusRackOn" };

/** The bypass parameter behind each tab: pedals, amps, cabs, sfx. */
inline constexpr std::array<const char*, 4> tabBypass { "tabBypassPedals", "tabBypassAmp", "tabBypassCab", "tabBypassSfx" };
}
