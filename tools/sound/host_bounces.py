#!/usr/bin/env python3
"""Bounces one saved Ardour session per plug-in format and rig many times, each in a fresh Ardour
process, and compares the bounces with each other and with gravlok_render.

Needs the `ardour` package (Ardour 7: `apt-get install ardour` on Debian 12): ardour7-lua makes the
sessions, ardour7-export bounces them. A maintainer's measurement, not part of CI.

Each session (48 kHz, Ardour's dummy backend, block 1024) holds one stereo track playing a stereo
WAV: 1 s of silence, render_compare.py's guitar-like input on both sides, 6 s of silence (room for
the rig's tail; Ardour's region fades fall on silence). GRAVLOK sits at the top of the track, the
VST3 or the LV2 (urn:orvane:gravlok), with its rig set through the VST3's parameters or, for the
LV2, whose parameters Ardour does not expose to Lua, through its saved state. Every bounce loads the
saved session afresh, so its plug-in has run for however long Ardour took before the export.

Per format and rig it prints how many distinct bounces there are and, over all pairs of them, the
difference's RMS re the bounce's RMS in dB (smallest, median, largest), the worst pair's peak
difference re the bounce's peak, where that pair differs (first and last sample above -120 dB re
the peak, and the share of its difference energy after the guitar ends), the bounces that land
early or late against the most common one and how they differ once moved back, and that bounce
against gravlok_render of the same rig and input, aligned by the lag that matches them best.
The format "none" bounces the same session with no plug-in on the track (a single rig, "dry"),
compared with the input instead of gravlok_render: Ardour's own timing, as a baseline.

ardour7-export 7.3 itself now and then hangs as the export starts (such a run is killed and run
again) or corrupts its heap after writing the file (the file still counts when whole; the exit
status is reported); it does both with no plug-in on the track too.

--loads N also loads each session N times afresh with ardour7-lua and prints, per load, the track's
playback and signal latency, the session's worst latency pre-roll (and the plug-in's latency,
whether it is active and enabled), read as the session is loaded and again 1 s later.

--bypass also bounces a 220 Hz tone with clicks (1 s silence, 3 s tone, 1 s silence), racks off,
with the plug-in saved active, deactivated (Ardour's own switch-off, Processor::deactivate) and
disabled (PluginInsert::enable (false), which sets the plug-in's own bypass control where it
declares one: the LV2's lv2:enabled port, the VST3's bypass parameter), and prints where each
distinct bounce lands against the input and its difference from the input as it is and moved back.

--oversampling also bounces an impulse and a 100 Hz sine through the LV2 with each oversampling
choice (set in the saved state) and prints where each lands, after Ardour's latency compensation,
in fractional samples against "Off" (cross-correlation peak, refined by a parabola).

Usage: host_bounces.py FOLDER [--exports N] [--formats vst3 lv2 none] [--rigs [NAME ...]] [--jobs N]
                       [--render PATH] [--loads N] [--bypass] [--oversampling] [--compare-only]
  FOLDER          scratch: Ardour's HOME, the sessions and the bounces (kept)
  --exports       bounces per session (default 20), with --bypass per setting too
  --formats       vst3 lv2 (default), none: no plug-in
  --rigs          racks_off time circle flood time_flood (default all; none given: no rig bounces)
  --jobs          bounces at once (default 4)
  --render        gravlok_render (default $GRAVLOK_RENDER, else the newest build*/gravlok_render)
  --compare-only  compares the bounces an earlier run left in FOLDER
Standard library only.
"""

import argparse
import base64
import concurrent.futures
import math
import operator
import os
import re
import shutil
import statistics
import struct
import subprocess
import sys

import float_wav
from render_compare import db, guitar_input
from sound_check import find_render, write_wav

RATE = 48000
BLOCK = 1024
LEAD, TRAIL = 1.0, 6.0                  # seconds of silence before and after the guitar
SUPERCLOCK_PER_SAMPLE = 282240000 // RATE
EXPORT_SECONDS = 120                     # an export that takes longer has hung
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
ARTEFACTS = os.path.join(ROOT, "build", "Gravlok_artefacts", "Release")

FORMATS = {"vst3": ("ABCDEF019182FAEB54524C4D47565258", "VST3"), "lv2": ("urn:orvane:gravlok", "LV2")}
SWITCHES = {"delayRackOn": "TIME Delay Power", "chorusRackOn": "CIRCLE Chorus Power", "reverbRackOn": "FLOOD Reverb Power"}
RIGS = {"racks_off": [], "time": ["delayRackOn"], "circle": ["chorusRackOn"], "flood": ["reverbRackOn"],
        "time_flood": ["delayRackOn", "reverbRackOn"]}
OVERSAMPLING = ["Off", "2x", "4x", "8x"]
JUCE_BASE64 = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"

MAKE_SESSION_LUA = """
local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
assert (backend:set_buffer_size (%(block)d) == 0)
local s = create_session ("%(folder)s", "%(name)s", %(rate)d)
assert (s)
local track = s:new_audio_track (2, 2, nil, 1, "Guitar", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front ()
%(insert)s
s:save_state ("", false, false, false, false, false)
close_session ()
"""

INSERT_LUA = """
local proc = ARDOUR.LuaAPI.new_plugin (s, "%(plugin)s", ARDOUR.PluginType.%(type)s, "")
assert (not proc:isnil ())
assert (track:add_processor_by_index (proc, 0, nil, true) == 0)
local plugin = proc:to_insert ():plugin (0)
local wanted = { %(wanted)s }
for j = 0, plugin:parameter_count () - 1 do
  local value = wanted[plugin:parameter_label (j)]
  if value ~= nil and plugin:parameter_is_input (j) then
    assert (ARDOUR.LuaAPI.set_processor_param (proc, j, value))
    wanted[plugin:parameter_label (j)] = nil
  end
end
for label, _ in pairs (wanted) do error ("no parameter " .. label) end
%(bypass)s
"""

# Ardour's own switch-off (processor inactive) and the plug-in's bypass control (what enable () sets when the
# plug-in declares one); each saved with the session.
BYPASS_LUA = {"active": "", "deactivated": "proc:deactivate ()\nassert (not proc:active ())",
              "disabled": "proc:to_insert ():enable (false)\nassert (proc:active () and not proc:to_insert ():enabled ())"}

PROBE_LUA = """
local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
assert (backend:set_buffer_size (%(block)d) == 0)
local s = load_session ("%(folder)s", "%(name)s")
assert (s)
local track = s:route_by_name ("Guitar")
local proc = track:nth_plugin (0)
for _, when in ipairs ({"load", "1s"}) do
  if when == "1s" then ARDOUR.LuaAPI.usleep (1000000) end
  if proc:isnil () then
    print (string.format ("PROBE %%s playback=%%d signal=%%d preroll=%%d", when, track:playback_latency (false),
                          track:signal_latency (), s:worst_latency_preroll ()))
  else
    print (string.format ("PROBE %%s playback=%%d signal=%%d preroll=%%d plugin=%%d active=%%s enabled=%%s", when,
                          track:playback_latency (false), track:signal_latency (), s:worst_latency_preroll (),
                          proc:signal_latency (), tostring (proc:active ()), tostring (proc:to_insert ():enabled ())))
  end
end
close_session ()
"""


# ---------------------------------------------------------------------------- Ardour

def ardour_env(folder):
    # With no DISPLAY the plug-in's framework opens :0, which may be someone's passing X server.
    return dict(os.environ, HOME=os.path.join(folder, "home"), DISPLAY=":4711")


def install_plugins(folder):
    """The built plug-ins into Ardour's HOME, and the VST3 scanned into Ardour's cache."""
    home = os.path.join(folder, "home")
    for kind, bundle in ((".vst3", "VST3/GRAVLOK.vst3"), (".lv2", "LV2/GRAVLOK.lv2")):
        target = os.path.join(home, kind, os.path.basename(bundle))
        shutil.rmtree(target, ignore_errors=True)
        shutil.copytree(os.path.join(ARTEFACTS, bundle), target)
    env = ardour_env(folder)
    env["LD_LIBRARY_PATH"] = "/usr/lib/ardour7"
    subprocess.run(["/usr/lib/ardour7/ardour-vst3-scanner", "-f", "-q", os.path.join(home, ".vst3", "GRAVLOK.vst3")],
                   check=True, env=env)


def run_lua(folder, script, log):
    path = os.path.join(folder, "make.lua")
    with open(path, "w") as f:
        f.write(script)
    out = subprocess.run(["ardour7-lua", path], env=ardour_env(folder), capture_output=True, text=True, timeout=300)
    with open(log, "w") as f:
        f.write(out.stdout + out.stderr)
    if out.returncode != 0 or "Error" in out.stdout + out.stderr:
        sys.exit("ardour7-lua failed, see " + log)


def probe(folder, session, name, tag):
    """What a fresh load of a copy of the saved session reports (ardour7-lua), PROBE lines without the prefix."""
    for _ in range(3):
        work = os.path.join(folder, "work", "probe_" + tag)
        shutil.rmtree(work, ignore_errors=True)
        shutil.copytree(session, os.path.join(work, name))
        path = os.path.join(work, "probe.lua")
        with open(path, "w") as f:
            f.write(PROBE_LUA % dict(block=BLOCK, folder=os.path.join(work, name), name=name))
        try:
            out = subprocess.run(["ardour7-lua", path], env=ardour_env(folder), capture_output=True, text=True,
                                 timeout=EXPORT_SECONDS)
        except subprocess.TimeoutExpired:
            continue
        finally:
            shutil.rmtree(work, ignore_errors=True)
        lines = [line[6:] for line in out.stdout.splitlines() if line.startswith("PROBE ")]
        if len(lines) == 2:
            return lines
        raise RuntimeError("ardour7-lua could not probe %s:\n%s" % (name, out.stdout + out.stderr))
    raise RuntimeError("ardour7-lua hung three times probing " + name)


def print_probes(folder, session, name, loads, threads):
    results = list(threads.map(lambda k: probe(folder, session, name, "%s_%02d" % (name, k)), range(loads)))
    print("  %d fresh loads (ardour7-lua; track latencies in samples, at load and 1 s later):" % loads)
    for k, lines in enumerate(results):
        print("    load %02d: %s" % (k, "; ".join(lines)))


def make_session(folder, name, fmt, switches, channels, oversampling=None, bypass="active"):
    """A saved session FOLDER/sessions/NAME/NAME.ardour playing channels (two lists of samples); fmt "none"
    leaves the track without a plug-in."""
    session = os.path.join(folder, "sessions", name)
    shutil.rmtree(session, ignore_errors=True)
    insert = ""
    if fmt != "none":
        plugin, kind = FORMATS[fmt]
        wanted = ", ".join('["%s"] = 1' % SWITCHES[s] for s in switches) if fmt == "vst3" else ""
        insert = INSERT_LUA % dict(plugin=plugin, type=kind, wanted=wanted, bypass=BYPASS_LUA[bypass])
    run_lua(folder, MAKE_SESSION_LUA % dict(block=BLOCK, folder=session, name=name, rate=RATE, insert=insert),
            os.path.join(folder, "sessions", name + ".log"))
    add_region(session, name, channels)
    if fmt == "lv2":
        edit_lv2_state(session, switches, oversampling)
    return session


def add_region(session, name, channels):
    """Puts the channels on the track: one mono float source each, a region over both, the session range."""
    audio = os.path.join(session, "interchange", name, "audiofiles")
    os.makedirs(audio, exist_ok=True)
    for side, samples in zip("LR", channels):
        write_wav(os.path.join(audio, "guitar%%%s.wav" % side), samples)
    path = os.path.join(session, name + ".ardour")
    with open(path) as f:
        xml = f.read()
    counter = int(re.search(r'id-counter="(\d+)"', xml).group(1))
    left, right, whole, used, location = range(counter + 1, counter + 6)
    length = "a%d@a0" % (len(channels[0]) * SUPERCLOCK_PER_SAMPLE)

    def region(region_id, whole_file):
        return ('<Region name="guitar%s" muted="0" opaque="1" locked="0" video-locked="0" automatic="%d" whole-file="%d"'
                ' import="0" external="0" sync-marked="0" left-of-split="0" right-of-split="0" hidden="0"'
                ' position-locked="0" valid-transients="0" start="a0" length="%s" sync-position="a0"'
                ' ancestral-start="a0" ancestral-length="a0@a0" stretch="1" shift="1" layering-index="0" tags=""'
                ' contents="0" envelope-active="0" default-fade-in="0" default-fade-out="0" fade-in-active="1"'
                ' fade-out-active="1" scale-amplitude="1" id="%d" type="audio" first-edit="nothing"'
                ' source-0="%d" source-1="%d" master-source-0="%d" master-source-1="%d" channels="2"/>'
                % ("" if whole_file else ".1", whole_file, whole_file, length, region_id, left, right, left, right))

    sources = "".join('<Source name="guitar%%%s.wav" type="audio" flags="" id="%d" captured-for="Guitar" channel="0"'
                      ' origin="" gain="1" natural-position="a0"/>' % (side, i) for side, i in (("L", left), ("R", right)))
    replacements = [
        ("<Sources/>", "<Sources>%s</Sources>" % sources),
        ("<Regions/>", "<Regions>%s</Regions>" % region(whole, 1)),
        ("<Locations/>", '<Locations><Location id="%d" name="session" start="a0" end="a%d" flags="IsSessionRange"'
                         ' locked="0" timestamp="0" cue="0"/></Locations>'
                         % (location, len(channels[0]) * SUPERCLOCK_PER_SAMPLE)),
    ]
    for old, new in replacements:
        if xml.count(old) != 1:
            sys.exit("%s: expected one %s" % (path, old))
        xml = xml.replace(old, new)
    playlist = re.search(r'(<Playlist id="\d+" name="Guitar"[^>]*)/>', xml)
    xml = xml[:playlist.start()] + playlist.group(1) + ">" + region(used, 0) + "</Playlist>" + xml[playlist.end():]
    xml = xml.replace('id-counter="%d"' % counter, 'id-counter="%d"' % (location + 1), 1)
    with open(path, "w") as f:
        f.write(xml)


# ---------------------------------------------------------------------------- plug-in state

def juce_base64_decode(text):
    size, body = text.split(".", 1)
    value = 0
    for i, c in enumerate(body):
        value |= JUCE_BASE64.index(c) << (6 * i)
    return (value & ((1 << (8 * int(size))) - 1)).to_bytes(int(size), "little")


def juce_base64_encode(data):
    value = int.from_bytes(data, "little")
    count = (len(data) * 8 + 5) // 6
    return "%d.%s" % (len(data), "".join(JUCE_BASE64[(value >> (6 * i)) & 63] for i in range(count)))


def state_xml(binary):
    """The XML document inside the framework's binary state wrapper."""
    start = binary.index(b"VC2!")
    size = struct.unpack("<I", binary[start + 4:start + 8])[0]
    return binary[start + 8:start + 8 + size].rstrip(b"\0").decode("utf-8")


def xml_binary(text):
    data = text.encode("utf-8") + b"\0"
    return b"VC2!" + struct.pack("<I", len(data)) + data


def set_state_values(text, switches, oversampling):
    for param in SWITCHES:
        text, count = re.subn(r'(<PARAM id="%s" value=")[^"]*(")' % param,
                              r"\g<1>%s\g<2>" % ("1.0" if param in switches else "0.0"), text, count=1)
        if count != 1:
            sys.exit("no %s in the plug-in state" % param)
    if oversampling is not None:
        text, count = re.subn(r'oversampling="[^"]*"', 'oversampling="%s"' % oversampling, text, count=1)
        if count != 1:
            sys.exit("no oversampling in the plug-in state")
    return text


def edit_lv2_state(session, switches, oversampling):
    states = [os.path.join(d, "state.ttl") for d, _, files in os.walk(os.path.join(session, "plugins")) if "state.ttl" in files]
    if len(states) != 1:
        sys.exit("%s: expected one LV2 state, found %d" % (session, len(states)))
    with open(states[0]) as f:
        ttl = f.read()
    found = re.search(r'(StateString> ")([^"]*)(")', ttl)
    text = set_state_values(state_xml(juce_base64_decode(found.group(2))), switches, oversampling)
    with open(states[0], "w") as f:
        f.write(ttl[:found.start(2)] + juce_base64_encode(xml_binary(text)) + ttl[found.end(2):])


def saved_switches(session, name):
    """The rack switches and the oversampling as the saved session holds them, read back from its plug-in state."""
    if name.startswith("none_"):
        return [], "(no plug-in)"
    with open(os.path.join(session, name + ".ardour")) as f:
        xml = f.read()
    chunk = re.search(r"<chunk>([^<]*)</chunk>", xml)
    if chunk:
        text = state_xml(base64.b64decode(chunk.group(1)))
    else:
        for d, _, files in os.walk(os.path.join(session, "plugins")):
            if "state.ttl" in files:
                with open(os.path.join(d, "state.ttl")) as f:
                    text = state_xml(juce_base64_decode(re.search(r'StateString> "([^"]*)"', f.read()).group(1)))
    on = [p for p in SWITCHES if re.search(r'<PARAM id="%s" value="1' % p, text)]
    return on, re.search(r'oversampling="([^"]*)"', text).group(1)


# ---------------------------------------------------------------------------- bouncing

def bounce(folder, session, name, out):
    """Exports a fresh copy of the saved session (a new Ardour process) as 32-bit float. Returns
    (exit status, hung tries): ardour7-export now and then hangs as the export starts, or dies after
    (or, rarely, before) writing the whole file; a hung one or one that left the file short is tried
    again, a whole file counts whatever the status."""
    hung = died = 0
    while True:
        work = os.path.join(folder, "work", os.path.basename(out)[:-4])
        shutil.rmtree(work, ignore_errors=True)
        copy = os.path.join(work, name)
        shutil.copytree(session, copy)
        try:
            result = subprocess.run(["ardour7-export", "-b", "float", "-o", out, copy, name], env=ardour_env(folder),
                                    capture_output=True, text=True, timeout=EXPORT_SECONDS)
        except subprocess.TimeoutExpired:
            hung += 1
            if hung == 5:
                raise RuntimeError("ardour7-export hung five times for " + out)
            continue
        finally:
            shutil.rmtree(work, ignore_errors=True)
        log = result.stdout + result.stderr + "\nexit status %d, hung before %d times, died short %d times\n" % (
            result.returncode, hung, died)
        with open(out[:-4] + ".log", "w") as f:
            f.write(log)
        if os.path.exists(out) and whole(out, expected_bytes(session, name)):
            return result.returncode, hung
        died += 1
        if died == 3:
            raise RuntimeError("ardour7-export failed three times for %s:\n%s" % (out, log))


def whole(path, size):
    try:
        return len(wav_data(path)) == size
    except ValueError:
        return False


def expected_bytes(session, name):
    """Bytes of a stereo float bounce of the session range."""
    with open(os.path.join(session, name + ".ardour")) as f:
        end = int(re.search(r'end="a(\d+)" flags="IsSessionRange"', f.read()).group(1))
    return end // SUPERCLOCK_PER_SAMPLE * 8


def render(tool, input_path, out_path, switches, oversampling="4x"):
    command = [tool, input_path, out_path, "--float", "--rate", str(RATE), "--block", str(BLOCK),
               "--oversampling", oversampling.lower()]
    for s in switches:
        command += ["--set", s + "=1"]
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
    return float_wav.read_channels(out_path)


# ---------------------------------------------------------------------------- comparing

def pair_figures(a, b, reference):
    """Difference of two stereo signals re the reference: RMS dB, peak dB, peak time, first and last
    sample above -120 dB re the reference's peak, share of the difference energy from guitar_end on."""
    energy = sum(sum(map(operator.mul, c, c)) for c in reference)
    peak = max(max(map(abs, c)) for c in reference)
    error = late = worst = 0.0
    at, first, last = 0, None, None
    guitar_end = int((LEAD + len_guitar()) * RATE)
    for x, y in zip(a, b):
        d = list(map(operator.sub, x, y))
        e = list(map(operator.mul, d, d))
        error += sum(e)
        late += sum(e[guitar_end:])
        m = max(map(abs, d))
        if m > worst:
            worst, at = m, max(range(len(d)), key=lambda i: abs(d[i]))
        floor = peak * 1e-6
        above = [i for i, v in enumerate(d) if abs(v) > floor]
        if above:
            first = above[0] if first is None else min(first, above[0])
            last = above[-1] if last is None else max(last, above[-1])
    return dict(rms=db(math.sqrt(error / energy)), peak=db(worst / peak), at=at / RATE,
                first=None if first is None else first / RATE, last=None if last is None else last / RATE,
                late=late / error if error > 0 else 0.0)


def pair_job(paths):
    a, b, ref = (float_wav.read_channels(p) for p in paths)
    return pair_figures(a, b, ref)


_GUITAR_SECONDS = []


def len_guitar():
    if not _GUITAR_SECONDS:
        _GUITAR_SECONDS.append(len(guitar_input(RATE)) / RATE)
    return _GUITAR_SECONDS[0]


def mismatch(x, y, around, lag, span=4800):
    seg = y[around + lag:around + lag + span]
    return sum((p - q) ** 2 for p, q in zip(x[around:around + span], seg))


def best_lag(export, other, around, reach=256):
    """The lag (samples other runs behind export) that matches them best near sample around."""
    return min(range(-reach, reach + 1), key=lambda lag: (mismatch(export[0], other[0], around, lag), abs(lag)))


def describe(fig):
    where = "nowhere above -120 dB" if fig["first"] is None else "%.2f..%.2f s" % (fig["first"], fig["last"])
    return "%.1f / %.1f dB, peak at %.2f s, differs %s, %.0f%% of it after the guitar" % (
        fig["rms"], fig["peak"], fig["at"], where, 100.0 * fig["late"])


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("folder")
    parser.add_argument("--exports", type=int, default=20)
    parser.add_argument("--formats", nargs="+", default=["vst3", "lv2"], choices=sorted(FORMATS) + ["none"])
    parser.add_argument("--rigs", nargs="*", default=list(RIGS), choices=list(RIGS))
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--render", help="path of gravlok_render")
    parser.add_argument("--oversampling", action="store_true")
    parser.add_argument("--bypass", action="store_true")
    parser.add_argument("--loads", type=int, default=0)
    parser.add_argument("--compare-only", action="store_true", help="compare the bounces already in FOLDER")
    args = parser.parse_args()
    if shutil.which("ardour7-export") is None:
        sys.exit("needs the ardour package (Ardour 7): apt-get install ardour")
    plugins = [f for f in args.formats if f != "none"]
    tool = args.render or find_render() if plugins else None
    folder = os.path.abspath(args.folder)
    os.makedirs(os.path.join(folder, "sessions"), exist_ok=True)
    os.makedirs(os.path.join(folder, "bounces"), exist_ok=True)
    guitar = [0.0] * int(LEAD * RATE) + guitar_input(RATE) + [0.0] * int(TRAIL * RATE)
    # The render of a mono input equals that of a stereo input with both sides the same, as the track plays.
    mono_input = os.path.join(folder, "guitar.wav")
    if not args.compare_only:
        if plugins or args.oversampling:
            install_plugins(folder)
        write_wav(mono_input, guitar)
    version = subprocess.run(["dpkg-query", "-W", "-f", "${Version}", "ardour"], capture_output=True, text=True).stdout
    print("Ardour %s (ardour7-export, dummy backend), %d Hz, block %d; input %.1f s: %.0f s silence, guitar, %.0f s silence"
          % (version, RATE, BLOCK, len(guitar) / RATE, LEAD, TRAIL))

    with concurrent.futures.ThreadPoolExecutor(args.jobs) as threads, \
            concurrent.futures.ProcessPoolExecutor(args.jobs) as processes:
        for fmt in args.formats:
            for rig in (["dry"] if fmt == "none" else args.rigs):
                if not args.compare_only:
                    bounce_rig(folder, tool, fmt, rig, guitar, mono_input, args.exports, threads)
                compare_rig(folder, fmt, rig, args.exports, processes)
                if args.loads and not args.compare_only:
                    name = "%s_%s" % (fmt, rig)
                    print_probes(folder, os.path.join(folder, "sessions", name), name, args.loads, threads)
        if args.bypass and not args.compare_only:
            for fmt in plugins:
                measure_bypass(folder, fmt, args.exports, args.loads, threads)
        if args.oversampling and not args.compare_only:
            measure_oversampling(folder, threads)


def bounce_rig(folder, tool, fmt, rig, guitar, input_path, exports, threads):
    """Makes the rig's session, bounces it, and renders the same with gravlok_render."""
    name = "%s_%s" % (fmt, rig)
    switches = RIGS.get(rig, [])
    session = make_session(folder, name, fmt, switches, [guitar, guitar])
    on, _ = saved_switches(session, name)
    if sorted(on) != sorted(switches):
        sys.exit("%s: the saved state has %s on, not %s" % (name, on, switches))
    outs = [os.path.join(folder, "bounces", "%s_%02d.wav" % (name, k)) for k in range(exports)]
    for o in outs:
        if os.path.exists(o):
            os.remove(o)
    list(threads.map(lambda o: bounce(folder, session, name, o), outs))
    if fmt != "none":
        render(tool, input_path, os.path.join(folder, "bounces", "%s_render.wav" % name), switches)


def compare_rig(folder, fmt, rig, exports, processes):
    name = "%s_%s" % (fmt, rig)
    on, oversampling = saved_switches(os.path.join(folder, "sessions", name), name)
    outs = [os.path.join(folder, "bounces", "%s_%02d.wav" % (name, k)) for k in range(exports)]
    statuses = []
    for o in outs:
        with open(o[:-4] + ".log") as f:
            found = re.search(r"exit status (-?\d+), hung before (\d+) times(?:, died short (\d+))?", f.read())
        statuses.append((int(found.group(1)), int(found.group(2)), int(found.group(3) or 0)))
    if fmt == "none":
        rendered, versus = float_wav.read_channels(os.path.join(folder, "guitar.wav")) * 2, "the input"
    else:
        rendered, versus = float_wav.read_channels(os.path.join(folder, "bounces", "%s_render.wav" % name)), "gravlok_render"

    contents, garbage = {}, []
    for o in outs:
        data = wav_data(o)
        values = struct.unpack("<%df" % (len(data) // 4), data)
        if not all(math.isfinite(v) and abs(v) < 16.0 for v in values):
            garbage.append((o, max(abs(v) for v in values)))
            continue
        contents.setdefault(data, []).append(o)
    # The most common bounce leads, so that early or late ones count against the majority.
    contents = dict(sorted(contents.items(), key=lambda item: -len(item[1])))
    distinct = [paths[0] for paths in contents.values()]
    first = float_wav.read_channels(distinct[0])
    label = "bounce " + os.path.basename(distinct[0])[-6:-4]
    pairs = [(a, b) for i, a in enumerate(distinct) for b in distinct[i + 1:]]
    figures = list(processes.map(pair_job, [(a, b, distinct[0]) for a, b in pairs]))
    # Pairs of identical bounces count too, as -inf.
    same_pairs = sum(len(p) * (len(p) - 1) // 2 for p in contents.values())
    rms = sorted([f["rms"] for f in figures] + [-math.inf] * same_pairs)

    setting = "no plug-in" if fmt == "none" else "saved state: %s on, oversampling %s" % ("+".join(on) or "no rack",
                                                                                        oversampling)
    print("\n%s, %s (%s): %d bounces, %d distinct, the first of the largest group (%d) is %s"
          % (FORMATS.get(fmt, ("", "No plug-in"))[1], rig.replace("_", " "), setting, exports,
             len(distinct) + len(garbage), len(next(iter(contents.values()))), label))
    failed = [s for s, _, _ in statuses if s != 0]
    if failed:
        print("  ardour7-export exited with %s in %d of %d runs, after writing the whole file"
              % (sorted(set(failed)), len(failed), exports))
        # Its teardown can scribble into a bounce below the garbage limit, so name those that stand alone.
        status = dict(zip(outs, (s for s, _, _ in statuses)))
        alone = [os.path.basename(p[0])[-6:-4] for p in contents.values() if len(p) == 1 and status[p[0]] != 0]
        if alone:
            print("  distinct bounces made by such a run, each alone: %s" % ", ".join(alone))
    for o, worst in garbage:
        print("  %s carries garbage (up to %.3g), left out below" % (os.path.basename(o), worst))
    short = sum(d for _, _, d in statuses)
    if short:
        print("  ardour7-export died before writing the whole file %d times (run again)" % short)
    hangs = sum(h for _, h, _ in statuses)
    if hangs:
        print("  ardour7-export hung %d times (killed after %d s and run again)" % (hangs, EXPORT_SECONDS))
    if not figures:
        print("  all bounces identical, sample for sample")
    else:
        worst = max(range(len(figures)), key=lambda i: figures[i]["rms"])
        print("  pairs: difference RMS re the bounce's RMS: smallest %s, median %s, largest %.1f dB"
              % (fmt_db(rms[0]), fmt_db(statistics.median(rms)), rms[-1]))
        print("  worst pair (%s, %s): %s" % (os.path.basename(pairs[worst][0]), os.path.basename(pairs[worst][1]),
                                             describe(figures[worst])))
        print("  %d of %d bounces land early or late against %s"
              % (print_timing(contents, first, label), len(outs) - len(garbage), label))

    start = int((LEAD + 0.05) * RATE)
    lag = best_lag(first, rendered, start)
    print("  %s against %s (%s %d samples behind): %s"
          % (label, versus, versus, lag, describe(pair_figures(first, shifted(rendered, lag, len(first[0])), first))))


def shifted(channels, lag, length):
    """channels from sample lag on (before the start where lag < 0), cut or padded to length."""
    out = []
    for c in channels:
        c = [0.0] * -lag + c if lag < 0 else c[lag:]
        out.append(c[:length] + [0.0] * (length - len(c)))
    return out


def print_timing(contents, first, label):
    """Bounces that land early or late against the first, and how they differ once aligned; returns their count."""
    start = int((LEAD + 0.05) * RATE)
    off = 0
    for data, paths in contents.items():
        other = float_wav.read_channels(paths[0])
        lag = best_lag(first, other, start)
        # A lag counts only where it matches 20 dB better than none (a chorus matches no lag well).
        if lag != 0 and mismatch(first[0], other[0], start, lag) < 0.01 * mismatch(first[0], other[0], start, 0):
            fig = pair_figures(first, shifted(other, lag, len(first[0])), first)
            print("  %d bounce(s) (%s) land %d samples %s %s; moved back: %.1f / %.1f dB"
                  % (len(paths), ", ".join(os.path.basename(p)[-6:-4] for p in paths), abs(lag),
                     "after" if lag > 0 else "before", label, fig["rms"], fig["peak"]))
            off += len(paths)
    return off


def wav_data(path):
    """The sample bytes of a WAV, without the header (whose metadata differs from one export to the next)."""
    with open(path, "rb") as f:
        raw = f.read()
    pos = 12
    while pos + 8 <= len(raw):
        size = struct.unpack("<I", raw[pos + 4:pos + 8])[0]
        if raw[pos:pos + 4] == b"data":
            return raw[pos + 8:pos + 8 + size]
        pos += 8 + size + (size & 1)
    raise ValueError(path + " has no data")


def fmt_db(v):
    return "identical" if v == -math.inf else "%.1f dB" % v


def measure_bypass(folder, fmt, exports, loads, threads):
    """A 220 Hz tone with clicks through the plug-in, racks off, saved active, deactivated by Ardour and bypassed
    through the plug-in's own control: where each bounce lands against the input and how far it is from it."""
    tone = [0.0] * RATE + [0.25 * math.sin(2.0 * math.pi * 220.0 * i / RATE) for i in range(3 * RATE)] + [0.0] * RATE
    # The clicks make the match unambiguous where the tone alone repeats every period.
    for k in range(12):
        tone[int((1.07 + 0.25 * k) * RATE)] += 0.5
    # As the source file holds it, so that a bit-exact pass shows as identical.
    tone = list(struct.unpack("<%df" % len(tone), struct.pack("<%df" % len(tone), *tone)))
    dry = [tone, tone]
    start = int((LEAD + 0.05) * RATE)
    window = sum(v * v for v in tone[start:start + 4800])
    for mode in BYPASS_LUA:
        name = "%s_bypass_%s" % (fmt, mode)
        session = make_session(folder, name, fmt, [], dry, bypass=mode)
        outs = [os.path.join(folder, "bounces", "%s_%02d.wav" % (name, k)) for k in range(exports)]
        list(threads.map(lambda o: bounce(folder, session, name, o), outs))
        groups = {}
        for o in outs:
            groups.setdefault(wav_data(o), []).append(o)
        print("\n%s, tone with clicks, insert %s: %d bounces, %d distinct" % (FORMATS[fmt][1], mode, exports, len(groups)))
        for paths in sorted(groups.values(), key=len, reverse=True):
            bounced = float_wav.read_channels(paths[0])
            lag = best_lag(bounced, dry, start)
            residual = mismatch(bounced[0], dry[0], start, lag) / window
            still = pair_figures(bounced, dry, dry)
            moved = pair_figures(bounced, shifted(dry, lag, len(bounced[0])), dry)
            # As in print_timing: a lag counts only where it matches 20 dB better than the input's own level.
            timing = ("no lag matches the input (best %+d samples, residual %.1f dB re the input)"
                      if residual > 0.01 else "lag %+d samples against the input (+: later; residual %.1f dB)")
            print("  %d bounce(s) (%s): %s; difference re the input %s / %s as they are, %s / %s moved back"
                  % (len(paths), ", ".join(os.path.basename(p)[-6:-4] for p in paths),
                     timing % (-lag, db(math.sqrt(residual))), fmt_db(still["rms"]), fmt_db(still["peak"]),
                     fmt_db(moved["rms"]), fmt_db(moved["peak"])))
        if loads:
            print_probes(folder, session, name, loads, threads)


def measure_oversampling(folder, threads):
    """An impulse and a low sine through the LV2 at each oversampling choice, bounced by Ardour (latency compensated)."""
    impulse = [0.0] * (2 * RATE)
    impulse[RATE] = 0.25
    low = [0.1 * math.sin(2.0 * math.pi * 100.0 * i / RATE) for i in range(2 * RATE)]
    jobs = {}
    for signal_name, signal in (("impulse", impulse), ("100 Hz sine", low)):
        for choice in OVERSAMPLING:
            name = "lv2_os_%s_%s" % (choice, signal_name.split()[0])
            session = make_session(folder, name, "lv2", [], [signal, signal], choice)
            out = os.path.join(folder, "bounces", name + ".wav")
            jobs[(signal_name, choice)] = (threads.submit(bounce, folder, session, name, out), out)
    print("\nLV2, racks off: where each oversampling choice lands against Off, after Ardour's latency compensation")
    for signal_name in ("impulse", "100 Hz sine"):
        landed = {}
        for choice in OVERSAMPLING:
            done, out = jobs[(signal_name, choice)]
            done.result()
            landed[choice] = float_wav.read_channels(out)[0]
        for choice in OVERSAMPLING[1:]:
            print("  %-11s %-3s %+.2f samples" % (signal_name, choice, fractional_lag(landed["Off"], landed[choice])))


def fractional_lag(a, b, reach=64):
    """How many samples b runs behind a: the best integer lag by cross-correlation, refined by a parabola."""
    def corr(lag):
        if lag >= 0:
            return sum(map(operator.mul, a[:len(a) - lag], b[lag:]))
        return sum(map(operator.mul, a[-lag:], b[:len(b) + lag]))

    values = {lag: corr(lag) for lag in range(-reach, reach + 1)}
    best = max(values, key=values.get)
    if abs(best) == reach:
        return float(best)
    l, c, r = values[best - 1], values[best], values[best + 1]
    denominator = l - 2.0 * c + r
    return best + (0.5 * (l - r) / denominator if denominator != 0 else 0.0)


if __name__ == "__main__":
    main()
