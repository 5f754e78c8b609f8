#pragma once

namespace testsupport
{
/** The shipped presets' file names, in the order the program lists them: the Factory category's
    17, then the Gra category's 18. */
inline const char* const shippedPresetFiles[] {
    "00s Chorus Bass.orv", "Bass Crunch.orv", "Big Beautiful Reverb.orv", "Big Lead.orv", "Chunky Boi.orv",
    "Clean Arpeggio.orv", "Default.orv", "Marshallesque.orv", "Metal Machine.orv", "Mid N Roll.orv",
    "Midrange Goodness.orv", "Modern Rhythm Tone.orv", "Reverby Lead.orv", "Rhythm Attack.orv",
    "Rhythm Old Radio FX.orv", "Solo.orv", "Washy Reverb.orv",
    "BEEF 1.orv", "BEEF 2.orv", "BEEF 3.orv", "CRUNCHYNUT.orv", "DISTANT TIDE CLEAN.orv", "FAST N THRASH.orv",
    "FAST.orv", "HC RIFF 2.orv", "HC RIFF.orv", "HEAVY 1.orv", "HEAVY 2.orv", "HEAVY 3.orv", "HEAVY 4.orv",
    "HIGHER PLACE CLEAN.orv", "LEAD N KICKIN.orv", "RIFF CITY.orv", "RIFF MACHINE.orv", "SOLO MACHINE.orv",
};
} // namespace testsupport
