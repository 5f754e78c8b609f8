#!/usr/bin/env python3
"""Writes the shipped preset documents (Resources/presets/*.orv).

Deterministic: the same table always gives the same bytes. Each document holds every
parameter, sorted by id the way the processor sorts them, with values written as the
processor's document writer writes them, so loading and saving a shipped preset
changes nothing. The test suite checks the files against the live parameter layout.

Usage: generate_presets.py [output folder]   (default: Resources/presets beside this tool)
"""

import os
import re
import sys

SCHEMA_VERSION = "2"
PRODUCT_VERSION = "1.3.23"
LINE_WRAP = 60

# id, kind, minimum, maximum, step (0 = continuous), default; in layout order.
PARAMETERS = [
    ("inputGain", "float", -30, 30, 0.01, 0),
    ("outputGain", "float", -30, 30, 0.1, 0),
    ("gateThreshold", "float", -100, 0, 0.1, 0),
    ("tabBypassPedals", "bool", 0, 1, 1, 0),
    ("tabBypassAmp", "bool", 0, 1, 1, 0),
    ("tabBypassCab", "bool", 0, 1, 1, 0),
    ("tabBypassSfx", "bool", 0, 1, 1, 0),
    ("channelSwitch", "bool", 0, 1, 1, 1),
    ("kleanVol1", "float", 0, 10, 0, 5),
    ("kleanVol2", "float", 0, 10, 0, 5),
    ("kleanBass", "float", 0, 10, 0, 5),
    ("kleanMid", "float", 0, 10, 0, 5),
    ("kleanTreble", "float", 0, 10, 0, 5),
    ("kleanMaster", "float", 0, 10, 0, 5),
    ("kleanPresence", "float", 0, 10, 0, 5),
    ("kleanDepth", "float", 0, 10, 0, 5),
    ("ampKleanOutput", "float", -30, 30, 0.1, 0),
    ("kleanBright", "bool", 0, 1, 1, 0),
    ("kleanHPF", "bool", 0, 1, 1, 1),
    ("kleanSagOn", "bool", 0, 1, 1, 0),
    ("kleanDjent", "bool", 0, 1, 1, 0),
    ("amp7170Gain", "float", 0, 10, 0, 5),
    ("amp7170Bloom", "float", 0, 10, 0, 5),
    ("amp7170Bass", "float", 0, 10, 0, 5),
    ("amp7170Mid", "float", 0, 10, 0, 5),
    ("amp7170Treble", "float", 0, 10, 0, 5),
    ("amp7170Master", "float", 0, 10, 0, 5),
    ("amp7170Presence", "float", 0, 10, 0, 5),
    ("amp7170Depth", "float", 0, 10, 0, 5),
    ("amp7170Output", "float", -30, 30, 0.1, 0),
    ("amp7170Bright", "bool", 0, 1, 1, 0),
    ("amp7170HPF", "bool", 0, 1, 1, 1),
    ("amp7170SagOn", "bool", 0, 1, 1, 0),
    ("amp7170Djent", "bool", 0, 1, 1, 0),
    ("kleanPowerAmp6L6", "bool", 0, 1, 1, 1),
    ("amp7170PowerAmp6L6", "bool", 0, 1, 1, 1),
    ("delayRackSync", "bool", 0, 1, 1, 0),
    ("delayRackTime", "float", 20, 2000, 1, 250),
    ("delayRackFeedback", "float", 0.01, 1.5, 0.001, 0.5),
    ("delayRackModMode", "bool", 0, 1, 1, 0),
    ("delayRackModDepth", "float", 0, 1, 0.01, 0.5),
    ("delayRackStereoMode", "bool", 0, 1, 1, 1),
    ("delayRackMix", "float", 0, 1, 0.01, 0.25),
    ("delayRackLevel", "float", -12, 12, 0.1, 0),
    ("delayRackOn", "bool", 0, 1, 1, 0),
    ("delayRackDivision", "choice", 0, 13, 1, 5),
    ("reverbRackPredelay", "float", 0, 200, 1, 22),
    ("reverbRackDecay", "float", 0, 1, 0.01, 0.5),
    ("reverbRackShimmer", "float", 0, 1, 0.01, 0),
    ("reverbRackHpf", "float", 20, 20000, 1, 100),
    ("reverbRackLpf", "float", 20, 20000, 1, 6000),
    ("reverbRackMix", "float", 0, 1, 0.01, 0.25),
    ("reverbRackOn", "bool", 0, 1, 1, 0),
    ("chorusRackRate", "hundredths", 0.1, 5, 0, 0.15),
    ("chorusRackDepth", "float", 0, 1, 0.01, 0.25),
    ("chorusRackMix", "float", 0, 1, 0.01, 0.5),
    ("chorusRackPrePost", "bool", 0, 1, 1, 1),
    ("chorusRackOn", "bool", 0, 1, 1, 0),
    ("compPedalCompression", "float", 0, 10, 0.01, 5),
    ("compPedalOutput", "float", -16, 16, 0.1, 0),
    ("dynaCompMode", "bool", 0, 1, 1, 0),
    ("overdrivePedalDrive", "float", 0, 10, 0.01, 5),
    ("overdrivePedalTone", "float", 0, 10, 0.01, 5),
    ("overdrivePedalVolume", "float", -12, 12, 0.1, 0),
    ("overdrivePedalBite", "float", 0, 10, 0.01, 5),
    ("overdrivePedalVintageMode", "bool", 0, 1, 1, 0),
    ("tsDriveMode", "bool", 0, 1, 1, 0),
    ("graDriveDb", "float", 0, 36, 0.01, 18),
    ("graFreq", "float", 30, 5000, 1, 1000),
    ("graAmount", "float", 0, 1, 0.001, 0.5),
    ("graOn", "bool", 0, 1, 1, 0),
    ("cab1Index", "int", 1, 24, 1, 1),
    ("cab2Index", "int", 1, 24, 1, 2),
    ("cab1On", "bool", 0, 1, 1, 1),
    ("cab1PhaseFlip", "bool", 0, 1, 1, 0),
    ("cab1Vol", "float", -60, 10, 0.1, 0),
    ("cab1Delay", "float", 0, 2, 0.001, 0),
    ("cab2On", "bool", 0, 1, 1, 1),
    ("cab2PhaseFlip", "bool", 0, 1, 1, 0),
    ("cab2Vol", "float", -60, 10, 0.1, 0),
    ("cab2Delay", "float", 0, 2, 0.001, 0),
    ("cabBlend", "float", 0, 1, 0.01, 0),
    ("shortRoomMix", "float", 0, 1, 0.01, 0),
    ("cabBypass", "bool", 0, 1, 1, 0),
    ("unmudOn", "bool", 0, 1, 1, 0),
    ("unmudThresh", "float", -24, 0, 0.1, -6),
    ("cabEqHPF", "float", 20, 400, 1, 80),
    ("cabEqLPF", "float", 1000, 20000, 1, 9000),
    ("eq60", "float", -12, 12, 0.1, 0),
    ("eq125", "float", -12, 12, 0.1, 0),
    ("eq250", "float", -12, 12, 0.1, 0),
    ("eq500", "float", -12, 12, 0.1, 0),
    ("eq1k", "float", -12, 12, 0.1, 0),
    ("eq2k", "float", -12, 12, 0.1, 0),
    ("eq4k", "float", -12, 12, 0.1, 0),
    ("eq8k", "float", -12, 12, 0.1, 0),
    ("cabEqBypass", "bool", 0, 1, 1, 1),
    ("safeMode", "bool", 0, 1, 1, 0),
    ("hpfInputNew", "float", 10, 1000, 1, 140),
    ("preampLowPassFreq", "float", 1000, 20000, 1, 7500),
    ("preampHighPassFreq", "float", 10, 1000, 1, 150),
    ("monoStereoMode", "choice", 0, 1, 1, 0),
]

BY_ID = {row[0]: row for row in PARAMETERS}

# Delay divisions by name, as the choice indices of "delayRackDivision".
DIVISIONS = ["1/1", "1/2D", "1/2", "1/2T", "1/4D", "1/4", "1/4T", "1/8D", "1/8", "1/8T",
             "1/16D", "1/16", "1/16T", "1/32"]


def division(name):
    return DIVISIONS.index(name)


# Factory cabinets by catalogue position (1-based).
CABS = ["ARAGONITE", "BRONZE I", "BRONZE II", "CARBIDE I", "COBALT I", "COBALT II", "COBALT III",
        "COPPER I", "COPPER II", "COPPER III", "GRAPHITE I", "GRAPHITE II", "IVORY I", "IVORY II",
        "LITHIUM I", "LITHIUM II", "OBSIDIAN I", "OBSIDIAN II", "OBSIDIAN III", "STEEL I",
        "STEEL II", "STEEL III", "TUNGSTEN I", "TUNGSTEN II"]


def cab(name):
    return CABS.index(name) + 1


# ---------------------------------------------------------------------------------------
# Sound design. Every preset starts from the default preset and changes what it needs.

def merge(*parts):
    result = {}
    for part in parts:
        result.update(part)
    return result


DEFAULT = {
    "cab2Index": cab("COBALT III"),
    "delayRackSync": 1,
    "delayRackStereoMode": 0,
    "preampHighPassFreq": 130,
    "preampLowPassFreq": 5500,
    "reverbRackHpf": 50,
    "reverbRackPredelay": 20,
}


# The 777 channel breaks up at its default knobs; this one has some edge.
EDGE_777 = {
    "channelSwitch": 0,
    "kleanVol1": 4.5, "kleanVol2": 5, "kleanBass": 5, "kleanMid": 5, "kleanTreble": 6,
    "kleanMaster": 6, "kleanPresence": 5.5, "kleanDepth": 5,
    "preampLowPassFreq": 9000,
}

# Clean only with the second volume at 0, the first low and the input trimmed; the level is
# made up at the channel's output.
CLEAN_777 = merge(EDGE_777, {"inputGain": -6, "kleanVol1": 1, "kleanVol2": 0, "kleanMaster": 5})

HIGH_GAIN_7170 = {
    "channelSwitch": 1,
    "amp7170Gain": 7, "amp7170Bloom": 5, "amp7170Bass": 6, "amp7170Mid": 5, "amp7170Treble": 6,
    "amp7170Master": 5, "amp7170Presence": 6, "amp7170Depth": 5.5,
}

# A tight, clean boost in front of the high-gain channel.
TIGHT_BOOST = {
    "tsDriveMode": 1, "overdrivePedalDrive": 0.5, "overdrivePedalTone": 6.5,
    "overdrivePedalVolume": 6, "overdrivePedalBite": 6,
}


def chorus(rate, depth, mix, post=1):
    return {"chorusRackOn": 1, "chorusRackRate": rate, "chorusRackDepth": depth,
            "chorusRackMix": mix, "chorusRackPrePost": post}


def reverb(decay, mix, predelay=20, shimmer=0, hpf=120, lpf=6000):
    return {"reverbRackOn": 1, "reverbRackDecay": decay, "reverbRackMix": mix,
            "reverbRackPredelay": predelay, "reverbRackShimmer": shimmer,
            "reverbRackHpf": hpf, "reverbRackLpf": lpf}


def synced_delay(divide, feedback, mix, stereo=1, mod_depth=0.2):
    return {"delayRackOn": 1, "delayRackSync": 1, "delayRackDivision": division(divide),
            "delayRackFeedback": feedback, "delayRackMix": mix, "delayRackStereoMode": stereo,
            "delayRackModDepth": mod_depth}


def free_delay(time_ms, feedback, mix, stereo=1, mod_depth=0.2, vibrato=0):
    return {"delayRackOn": 1, "delayRackSync": 0, "delayRackTime": time_ms,
            "delayRackFeedback": feedback, "delayRackMix": mix, "delayRackStereoMode": stereo,
            "delayRackModDepth": mod_depth, "delayRackModMode": vibrato}


def cabs(first, second, blend, room=0.0):
    return {"cab1Index": cab(first), "cab2Index": cab(second), "cabBlend": blend, "shortRoomMix": room}


def eq(hpf=80, lpf=9000, **bands):
    values = {"cabEqBypass": 0, "cabEqHPF": hpf, "cabEqLPF": lpf}
    values.update({"eq" + band.lstrip("b"): gain for band, gain in bands.items()})
    return values


FIRST_SET = {
    "Default": {},
    "00s Chorus Bass": merge(
        EDGE_777,
        {"kleanVol1": 5.5, "kleanBass": 7, "kleanMid": 4.5, "kleanTreble": 4, "kleanDepth": 6.5,
         "kleanHPF": 0, "hpfInputNew": 35, "preampHighPassFreq": 40, "preampLowPassFreq": 6000},
        {"dynaCompMode": 1, "compPedalCompression": 6, "compPedalOutput": 1.5},
        chorus(0.8, 0.45, 0.4),
        cabs("TUNGSTEN II", "COPPER I", 0.3),
        eq(hpf=35, lpf=6500, b60=2, b250=-1.5, b2k=1)),
    "Bass Crunch": merge(
        HIGH_GAIN_7170,
        {"amp7170Gain": 4.5, "amp7170Bass": 7, "amp7170Mid": 6, "amp7170Treble": 5, "amp7170Depth": 6.5,
         "amp7170HPF": 0, "hpfInputNew": 35, "preampHighPassFreq": 50,
         "preampLowPassFreq": 6000},
        {"tsDriveMode": 1, "overdrivePedalDrive": 3, "overdrivePedalTone": 4, "overdrivePedalVolume": 2},
        {"unmudOn": 1, "unmudThresh": -8},
        cabs("TUNGSTEN II", "OBSIDIAN III", 0.4),
        eq(hpf=35, lpf=7000, b60=1.5, b500=-2, b1k=1.5)),
    "Big Beautiful Reverb": merge(
        EDGE_777,
        {"kleanBright": 1, "kleanTreble": 5.5, "kleanMaster": 5.5},
        reverb(0.8, 0.4, predelay=40, shimmer=0.2, hpf=150, lpf=7000),
        free_delay(480, 0.3, 0.15),
        chorus(0.35, 0.2, 0.25),
        cabs("IVORY I", "COPPER II", 0.35)),
    "Big Lead": merge(
        HIGH_GAIN_7170,
        {"amp7170Gain": 8, "amp7170Mid": 6.5, "amp7170Treble": 5.5, "amp7170Bloom": 6.5,
         "amp7170SagOn": 1},
        {"tsDriveMode": 1, "overdrivePedalDrive": 2, "overdrivePedalTone": 6, "overdrivePedalVolume": 3},
        synced_delay("1/4D", 0.35, 0.22),
        reverb(0.55, 0.18, predelay=30),
        cabs("COBALT I", "STEEL I", 0.3)),
    "Chunky Boi": merge(
        HIGH_GAIN_7170, TIGHT_BOOST,
        {"amp7170Gain": 7.5, "amp7170Bass": 7, "amp7170Mid": 4, "amp7170Depth": 7, "amp7170Djent": 1},
        cabs("OBSIDIAN I", "GRAPHITE II", 0.5),
        eq(b125=1.5, b500=-2, b4k=1)),
    "Clean Arpeggio": merge(
        CLEAN_777,
        {"kleanBright": 1, "kleanTreble": 6.5, "kleanPresence": 6},
        {"dynaCompMode": 1, "compPedalCompression": 4, "compPedalOutput": -5},
        chorus(0.6, 0.4, 0.45),
        synced_delay("1/8D", 0.3, 0.2),
        reverb(0.55, 0.22, predelay=25),
        cabs("IVORY II", "COPPER III", 0.25)),
    "Marshallesque": merge(
        HIGH_GAIN_7170,
        {"amp7170Gain": 5.5, "amp7170Bloom": 6, "amp7170Bass": 5, "amp7170Mid": 7, "amp7170Treble": 6.5,
         "amp7170Presence": 6.5, "amp7170Depth": 4.5, "amp7170Bright": 1, "amp7170SagOn": 1,
         "amp7170PowerAmp6L6": 0},
        cabs("COPPER I", "BRONZE II", 0.3, room=0.1)),
    "Metal Machine": merge(
        HIGH_GAIN_7170,
        {"amp7170Gain": 8, "amp7170Bass": 6.5, "amp7170Mid": 4.5, "amp7170Treble": 6.5,
         "amp7170Presence": 6.5, "amp7170Depth": 6.5, "amp7170Djent": 1},
        {"tsDriveMode": 1, "overdrivePedalDrive": 0.2, "overdrivePedalTone": 6.5,
         "overdrivePedalVolume": 8, "overdrivePedalBite": 7},
        {"unmudOn": 1, "unmudThresh": -9},
        cabs("OBSIDIAN II", "STEEL III", 0.45),
        eq(hpf=70, lpf=8500, b60=-1.5, b500=-2, b4k=1.5)),
    "Mid N Roll": merge(
        HIGH_GAIN_7170,
        {"amp7170Gain": 5, "amp7170Mid": 7.5, "amp7170Bass": 5, "amp7170Treble": 5.5,
         "amp7170SagOn": 1},
        reverb(0.35, 0.12, predelay=15),
        cabs("COPPER II", "BRONZE I", 0.35),
        eq(b1k=2, b250=-1)),
    "Midrange Goodness": merge(
        HIGH_GAIN_7170,
        {"amp7170Gain": 6, "amp7170Mid": 8, "amp7170Bass": 5.5, "amp7170Treble": 5.5},
        cabs("CARBIDE I", "COBALT II", 0.4),
        eq(b500=1.5, b1k=2.5, b2k=1)),
    "Modern Rhythm Tone": merge(
        HIGH_GAIN_7170, TIGHT_BOOST,
        {"amp7170Gain": 7, "amp7170Mid": 5.5, "amp7170Djent": 1},
        cabs("STEEL II", "OBSIDIAN I", 0.4),
        eq(b250=-2, b2k=1)),
    "Reverby Lead": merge(
        HIGH_GAIN_7170,
        {"amp7170Gain": 7.5, "amp7170Mid": 6.5, "amp7170Bloom": 6},
        {"tsDriveMode": 1, "overdrivePedalDrive": 1.5, "overdrivePedalTone": 5.5, "overdrivePedalVolume": 4},
        reverb(0.7, 0.35, predelay=60, shimmer=0.1, hpf=200),
        free_delay(420, 0.3, 0.15),
        cabs("COBALT II", "IVORY I", 0.3)),
    "Rhythm Attack": merge(
        HIGH_GAIN_7170,
        {"amp7170Gain": 6.5, "amp7170Treble": 6.5, "amp7170Presence": 7, "amp7170Djent": 1},
        {"dynaCompMode": 1, "compPedalCompression": 3, "compPedalOutput": 1},
        cabs("STEEL I", "GRAPHITE I", 0.35)),
    "Rhythm Old Radio FX": merge(
        HIGH_GAIN_7170,
        {"amp7170Gain": 4.5, "amp7170Mid": 7, "amp7170Bass": 4,
         "preampLowPassFreq": 4000},
        cabs("BRONZE I", "BRONZE II", 0.0, room=0.2),
        {"cab2On": 0},
        eq(hpf=400, lpf=2500, b60=-12, b125=-9, b1k=4, b2k=3, b8k=-12)),
    "Solo": merge(
        HIGH_GAIN_7170,
        {"amp7170Gain": 7.8, "amp7170Mid": 7, "amp7170Bloom": 6.5},
        {"tsDriveMode": 1, "overdrivePedalDrive": 2.5, "overdrivePedalTone": 5.5, "overdrivePedalVolume": 2},
        free_delay(380, 0.4, 0.25),
        reverb(0.5, 0.2, predelay=30),
        cabs("COBALT III", "COPPER I", 0.3)),
    "Washy Reverb": merge(
        EDGE_777,
        {"kleanVol1": 4, "kleanTreble": 5.5, "kleanSagOn": 1},
        reverb(0.95, 0.6, predelay=80, shimmer=0.45, hpf=150, lpf=5000),
        chorus(0.25, 0.5, 0.4),
        free_delay(600, 0.55, 0.3, mod_depth=0.6, vibrato=1),
        cabs("IVORY I", "IVORY II", 0.5, room=0.15)),
}

GRA_SET = {
    "BEEF 1": merge(
        HIGH_GAIN_7170, TIGHT_BOOST,
        {"amp7170Gain": 7, "amp7170Bass": 7, "amp7170Depth": 7, "amp7170Mid": 5},
        cabs("OBSIDIAN III", "TUNGSTEN I", 0.4)),
    "BEEF 2": merge(
        HIGH_GAIN_7170, TIGHT_BOOST,
        {"amp7170Gain": 7.5, "amp7170Bass": 7.5, "amp7170Depth": 6.5, "amp7170Mid": 4.5,
         "amp7170Djent": 1},
        cabs("TUNGSTEN I", "STEEL III", 0.5),
        eq(b125=1, b500=-1.5)),
    "BEEF 3": merge(
        HIGH_GAIN_7170,
        {"amp7170Gain": 8, "amp7170Bass": 6.5, "amp7170Depth": 8, "amp7170Mid": 5.5, "amp7170SagOn": 1},
        {"graOn": 1, "graDriveDb": 12, "graFreq": 800, "graAmount": 0.35},
        cabs("OBSIDIAN II", "GRAPHITE II", 0.45)),
    "CRUNCHYNUT": merge(
        HIGH_GAIN_7170,
        {"amp7170Gain": 4.5, "amp7170Bloom": 6, "amp7170Mid": 6.5, "amp7170SagOn": 1,
         "amp7170PowerAmp6L6": 0},
        {"tsDriveMode": 1, "overdrivePedalVintageMode": 1, "overdrivePedalDrive": 5,
         "overdrivePedalTone": 5.5, "overdrivePedalVolume": 1},
        cabs("COPPER III", "BRONZE II", 0.3, room=0.08)),
    "DISTANT TIDE CLEAN": merge(
        CLEAN_777,
        {"kleanTreble": 6, "kleanBright": 1},
        free_delay(700, 0.55, 0.3, mod_depth=0.3),
        reverb(0.85, 0.45, predelay=45, shimmer=0.15, hpf=180, lpf=6500),
        chorus(0.2, 0.35, 0.3),
        cabs("IVORY II", "COBALT I", 0.3)),
    "FAST N THRASH": merge(
        HIGH_GAIN_7170,
        {"amp7170Gain": 7, "amp7170Mid": 4, "amp7170Treble": 7, "amp7170Presence": 7,
         "amp7170Djent": 1},
        {"tsDriveMode": 1, "overdrivePedalDrive": 1, "overdrivePedalTone": 7, "overdrivePedalVolume": 7},
        cabs("STEEL III", "OBSIDIAN I", 0.4)),
    "FAST": merge(
        HIGH_GAIN_7170, TIGHT_BOOST,
        {"amp7170Gain": 6.5, "amp7170Treble": 6, "amp7170Djent": 1},
        cabs("STEEL II", "STEEL I", 0.35)),
    "HC RIFF 2": merge(
        HIGH_GAIN_7170,
        {"amp7170Gain": 7.2, "amp7170Mid": 6, "amp7170Bass": 6, "amp7170Djent": 1},
        {"graOn": 1, "graDriveDb": 9, "graFreq": 1200, "graAmount": 0.3},
        cabs("GRAPHITE I", "OBSIDIAN III", 0.4),
        eq(b1k=1.5, b8k=-2)),
    "HC RIFF": merge(
        HIGH_GAIN_7170, TIGHT_BOOST,
        {"amp7170Gain": 6.8, "amp7170Mid": 6, "amp7170Bass": 6},
        cabs("GRAPHITE II", "CARBIDE I", 0.35)),
    "HEAVY 1": merge(
        HIGH_GAIN_7170, TIGHT_BOOST,
        {"amp7170Gain": 8, "amp7170Bass": 6.5, "amp7170Mid": 4.5, "amp7170Djent": 1},
        {"unmudOn": 1, "unmudThresh": -10},
        cabs("OBSIDIAN I", "TUNGSTEN II", 0.45)),
    "HEAVY 2": merge(
        HIGH_GAIN_7170, TIGHT_BOOST,
        {"amp7170Gain": 8.5, "amp7170Bass": 6, "amp7170Mid": 5, "amp7170Treble": 6.5,
         "amp7170Djent": 1},
        cabs("STEEL III", "TUNGSTEN I", 0.5),
        eq(b250=-2, b4k=1)),
    "HEAVY 3": merge(
        HIGH_GAIN_7170,
        {"amp7170Gain": 7.5, "amp7170Bass": 7, "amp7170Depth": 7.5, "amp7170Mid": 5.5,
         "amp7170SagOn": 1},
        {"graOn": 1, "graDriveDb": 15, "graFreq": 650, "graAmount": 0.4},
        cabs("OBSIDIAN II", "OBSIDIAN III", 0.5)),
    "HEAVY 4": merge(
        HIGH_GAIN_7170, TIGHT_BOOST,
        {"amp7170Gain": 9, "amp7170Bass": 6, "amp7170Mid": 4, "amp7170Presence": 7,
         "amp7170Djent": 1},
        {"unmudOn": 1, "unmudThresh": -12},
        cabs("TUNGSTEN II", "STEEL II", 0.4)),
    "HIGHER PLACE CLEAN": merge(
        CLEAN_777,
        {"kleanMid": 5.5, "kleanTreble": 6.5, "kleanPresence": 6},
        {"dynaCompMode": 1, "compPedalCompression": 5, "compPedalOutput": -6},
        chorus(0.45, 0.3, 0.35),
        synced_delay("1/4", 0.35, 0.2),
        reverb(0.7, 0.3, predelay=35, shimmer=0.25),
        cabs("IVORY I", "COPPER II", 0.3)),
    "LEAD N KICKIN": merge(
        HIGH_GAIN_7170,
        {"amp7170Gain": 8, "amp7170Mid": 7, "amp7170Bloom": 6.5},
        {"tsDriveMode": 1, "overdrivePedalDrive": 2, "overdrivePedalTone": 6, "overdrivePedalVolume": 3},
        synced_delay("1/8D", 0.35, 0.2),
        reverb(0.55, 0.2, predelay=30),
        cabs("COBALT I", "OBSIDIAN I", 0.35)),
    "RIFF CITY": merge(
        HIGH_GAIN_7170,
        {"amp7170Gain": 6.5, "amp7170Mid": 6, "amp7170Treble": 6.5},
        {"dynaCompMode": 1, "compPedalCompression": 2.5},
        cabs("CARBIDE I", "STEEL I", 0.4)),
    "RIFF MACHINE": merge(
        HIGH_GAIN_7170, TIGHT_BOOST,
        {"amp7170Gain": 7.5, "amp7170Mid": 5, "amp7170Bass": 6.5, "amp7170Djent": 1},
        cabs("OBSIDIAN III", "STEEL III", 0.45),
        eq(b500=-1.5, b2k=1.5)),
    "SOLO MACHINE": merge(
        HIGH_GAIN_7170,
        {"amp7170Gain": 8.5, "amp7170Mid": 7.5, "amp7170Bloom": 7, "amp7170SagOn": 1},
        {"tsDriveMode": 1, "overdrivePedalDrive": 3, "overdrivePedalTone": 6, "overdrivePedalVolume": 2.5},
        free_delay(450, 0.4, 0.25),
        reverb(0.6, 0.25, predelay=40),
        cabs("COBALT II", "COPPER III", 0.3)),
}


# Where each preset's gate opens (dB, as its text shows it; None leaves it off): hum and hiss
# stay out between notes, while sustained notes ring out below -50 dBFS. It closes 6 dB lower
# on the signal after the input high-pass, so -60 is as tight as a ringing low E allows.
GATES = {
    "Default": None,
    "00s Chorus Bass": -75, "Bass Crunch": -68, "Big Beautiful Reverb": -75, "Big Lead": -70,
    "Chunky Boi": -62, "Clean Arpeggio": -75, "Marshallesque": -70, "Metal Machine": -61,
    "Mid N Roll": -68, "Midrange Goodness": -66, "Modern Rhythm Tone": -64, "Reverby Lead": -72,
    "Rhythm Attack": -64, "Rhythm Old Radio FX": -66, "Solo": -72, "Washy Reverb": -75,
    "BEEF 1": -62, "BEEF 2": -61, "BEEF 3": -62, "CRUNCHYNUT": -70, "DISTANT TIDE CLEAN": -75,
    "FAST N THRASH": -60, "FAST": -61, "HC RIFF 2": -62, "HC RIFF": -64, "HEAVY 1": -61,
    "HEAVY 2": -60, "HEAVY 3": -62, "HEAVY 4": -60, "HIGHER PLACE CLEAN": -75, "LEAD N KICKIN": -70,
    "RIFF CITY": -65, "RIFF MACHINE": -61, "SOLO MACHINE": -72,
}

# Each preset's amplifier output (dB, on its selected channel), matched to the loudness of
# "Default" on the guitar phrase of tools/sound/loudness.py. The presets with a reverb decay of
# 0.5 to 0.85 sit 0.2 to 0.5 LU above it: the reverb that decays as its text says rings shorter there.
LEVELS = {
    "Default": 0, "00s Chorus Bass": -1.3, "Bass Crunch": -0.2, "Big Beautiful Reverb": -1.4,
    "Big Lead": -2.4, "Chunky Boi": -2.8, "Clean Arpeggio": 8.9, "Marshallesque": -3.4,
    "Metal Machine": -4.1, "Mid N Roll": -2, "Midrange Goodness": -4, "Modern Rhythm Tone": -3.3,
    "Reverby Lead": -3.8, "Rhythm Attack": -3.8, "Rhythm Old Radio FX": -2.3, "Solo": -2.9,
    "Washy Reverb": -2.9, "BEEF 1": 0.2, "BEEF 2": -0.3, "BEEF 3": -1.1, "CRUNCHYNUT": -2,
    "DISTANT TIDE CLEAN": 10.4, "FAST N THRASH": -4.1, "FAST": -2.9, "HC RIFF 2": -0.6,
    "HC RIFF": -2.8, "HEAVY 1": -2, "HEAVY 2": -1.8, "HEAVY 3": -1.6, "HEAVY 4": -3.1,
    "HIGHER PLACE CLEAN": 10.3, "LEAD N KICKIN": -3, "RIFF CITY": -2.3, "RIFF MACHINE": -3.2,
    "SOLO MACHINE": -3.4,
}


def voiced(name, overrides):
    """The preset's own values on top of the default preset, with its gate and output level."""
    values = merge(DEFAULT, overrides)
    if GATES[name] is not None:
        values["gateThreshold"] = round(-100 - GATES[name], 1)   # the stored value opens at -100 - value
    output = "amp7170Output" if values.get("channelSwitch", 1) else "ampKleanOutput"
    values[output] = LEVELS[name]
    return values


# ---------------------------------------------------------------------------------------
# Document text, as the processor's document writer produces it (with LF line ends).

def natural_key(text):
    """Natural order ignoring case: digit runs compare by value and sort before letters."""
    key = []
    for run in re.findall(r"\d+|\D", text):
        key.append((0, int(run)) if run.isdigit() else (1, ord(run.upper())))
    return key


def decimals_for(step):
    if step >= 1:
        return 0
    for places, limit in ((1, 0.1), (2, 0.01), (3, 0.001)):
        if step >= limit:
            return places
    return 4


def value_text(parameter_id, value):
    _, kind, minimum, maximum, step, _ = BY_ID[parameter_id]
    if not minimum <= value <= maximum:
        raise ValueError(f"{parameter_id} = {value} is outside {minimum}..{maximum}")
    if kind == "hundredths":
        value = round(value * 100) / 100
    elif step > 0:
        snapped = minimum + step * round((value - minimum) / step)
        if abs(snapped - value) > 1e-9:
            raise ValueError(f"{parameter_id} = {value} is not on its {step} step")
        value = snapped
    text = f"{value:.{decimals_for(step)}f}"
    if "." in text:
        text = text.rstrip("0").rstrip(".")
    return "0" if text in ("", "-0") else text


def element_text(tag, attributes, children, indent):
    out = " " * indent + "<" + tag
    attribute_indent = indent + len(tag) + 1
    line_length = 0
    for name, value in attributes:
        if line_length > LINE_WRAP:
            out += "\n" + " " * attribute_indent
            line_length = 0
        piece = f' {name}="{value}"'
        out += piece
        line_length += len(piece)
    if not children:
        return out + "/>"
    out += ">"
    for child in children:
        out += "\n" + element_text(*child, indent + 2)
    return out + "\n" + " " * indent + "</" + tag + ">"


def preset_document(overrides):
    values = {row[0]: row[5] for row in PARAMETERS}
    for parameter_id, value in overrides.items():
        if parameter_id not in BY_ID:
            raise KeyError(f"unknown parameter {parameter_id}")
        values[parameter_id] = value

    params = [("PARAM", [("id", pid), ("value", value_text(pid, float(values[pid])))], [])
              for pid in sorted(values, key=natural_key)]
    user_ir = ("orvGRAVLOKUserIRState",
               [("schemaVersion", "1"), ("cab1UseUser", "0"), ("cab2UseUser", "0"),
                ("cab1UserIndex", "0"), ("cab2UserIndex", "0"), ("cab1UserPath", ""), ("cab2UserPath", "")],
               [])
    root = element_text("GravlokParameters",
                        [("presetSchemaVersion", SCHEMA_VERSION), ("productVersion", PRODUCT_VERSION)],
                        params + [user_ir], 0)
    return '<?xml version="1.0" encoding="UTF-8"?>\n\n' + root + "\n"


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "Resources", "presets")
    os.makedirs(folder, exist_ok=True)

    for name, overrides in list(FIRST_SET.items()) + list(GRA_SET.items()):
        text = preset_document(voiced(name, overrides))
        with open(os.path.join(folder, name + ".orv"), "w", encoding="utf-8", newline="\n") as file:
            file.write(text)

    print(f"wrote {len(FIRST_SET) + len(GRA_SET)} presets to {os.path.normpath(folder)}")


if __name__ == "__main__":
    main()
