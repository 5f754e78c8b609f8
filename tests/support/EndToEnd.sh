# Shared helpers of the end-to-end scripts, which drive the real standalone program from outside
# under an X server the way a person would (xdotool, ImageMagick). Sourced, not run.
#
#   e2e_setup STANDALONE SNAPSHOT_TOOL OUT_DIR   both below, with the tool's references in OUT_DIR/reference
#   e2e_begin OUT_DIR             makes OUT_DIR (old PNGs removed) and a temporary HOME, exported
#   e2e_start STANDALONE [SECONDS]   starts the program, finds its window (within SECONDS, 30 unless told)
#                                 and the editor's origin; the seconds it took to show in $window_seconds
#   window_shown                  whether the program's window is mapped; sets window to it
#   shot NAME                     OUT_DIR/NAME.png: the editor's 992 x 720 (the window in NAME-window.png)
#   crop IN OUT X Y W H           a part of a picture
#   click X Y / move X Y          the pointer, in editor coordinates
#   banner_click X Y              a click in the banner's coordinates (the 49 high strip above the editor)
#   expect_similar A B WHAT [MAX] / expect_different A B WHAT [MIN]   normalised RMSE of two pictures
#   status_shot NAME              NAME-status.png: the banner's status text (with the shot NAME.png)
#   status_differs NAME REF / status_like NAME REF   a new status shot against a reference status shot;
#                                 status_blank NAME: the strip says nothing
#   take_seconds FILE             the seconds of a take's 24-bit mono 48 kHz file, from its size
#   e2e_takes_folder / e2e_record [N] / expect_take_ended SECONDS   take N (1) in $home/takes, ended by a
#                                 lost device (expect_take_saved: the take alone, not the banner);
#                                 expect_take_whole N MIN_FRAMES: both its files read whole
#   expect_quit_on SIGNAL [SECONDS]   the program ends on it in time (2 s), cleanly, its settings written
#   e2e_test_device PLUG_IN [SETTINGS [PLAYBACK_SETTINGS]]   (after e2e_begin) no JACK server; ALSA's
#                                 default device the test device (VanishingAlsaDevice.c), its files in
#                                 $device: present (pulled out without; removed before the start, a device
#                                 plugged in later), hold (hangs), spin (wakes, never moves), xrun (an xrun
#                                 every other period), speed (its clock's speed, read every period);
#                                 SETTINGS more keys (open_delay 5, rates [ 44100 ], channels_min 2,
#                                 channels_max 2, signal_channel 1, speed 0.5), the capture's alone when
#                                 PLAYBACK_SETTINGS are given (type asym); device_takes_frames, device_sounds
#   e2e_test_device_take STANDALONE   (then) on an X server of its own, the program LIVE on it, take 1 running
#   expect_loss_noticed NAME WHAT SINCE   the banner leaves LIVE (NAME-status.png), then expect_take_ended
#   e2e_audio_setup DEVICE RATE BUFFER   (after e2e_takes_folder) the settings choose that ALSA device (its
#                                 description) at that rate and buffer size
#   e2e_live_take SOUNDS...       (after e2e_start, the program playing) MUTED -> LIVE until the command
#                                 SOUNDS... holds (muted-status.png, live.png, live-status.png), take 1 running
#   expect_window_answers WHAT    the window stands still, SETTINGS opens the page and CLOSE closes it
#   wait_until WHAT TEST...       runs the test command until it succeeds, failing after 30 s
#   wait_for SECONDS WHAT TEST... the same with a deadline of its own
#   e2e_busy                      two busy loops per core the script may run on, stopped when it ends
#   e2e_xserver WxH               (after e2e_begin) an X server of the script's own
#   e2e_desktop WxH               the same with openbox on it
#   frame_extents / frame_place / has_frame   the window manager's frame: "left,right,top,bottom", and
#                                 frameX frameY frameW frameH titleHeight of the window's frame
#   e2e_jack CAPTURE_PORTS        (after e2e_begin) a JACK dummy server of its own, 48 kHz, 2 playback ports
#   e2e_jack_stop / e2e_jack_start   that server stopped (SIGTERM; the tone ended too), and started again
#                                 under the same name
#   e2e_pipewire CLIENT           (after e2e_begin; skips where PipeWire is missing) a session bus, PipeWire and
#                                 WirePlumber of its own, with a null sink and a virtual source described as
#                                 CLIENT (one JACK client); e2e_pipewire_stop [SIGNAL] (killed, as a crash) and
#                                 e2e_pipewire_start again
#   e2e_pipewire_jack             the script's JACK clients then run on PipeWire's libjack, 256-frame periods,
#                                 once the CLIENT's ports are there
#   e2e_pipewire_jack_program STANDALONE   (after e2e_begin) an X server, e2e_pipewire and e2e_pipewire_jack
#                                 with $client "Built-in Audio Analog Stereo", the program started under pw-jack
#   e2e_pipewire_alsa STANDALONE PIPEWIRE_ALSA_DIR   (after e2e_xserver; skips where the plug-in is not
#                                 unpacked) e2e_pipewire, and the program started on ALSA through PipeWire's
#                                 ALSA plug-in, no JACK server; pipewire_sounds NAME, tone_into_source,
#                                 pipewire_node NAME CLASS (made again), node_id NAME
#   e2e_pulseaudio PULSEAUDIO_DIR (after e2e_begin; skips where it is not unpacked) no JACK server; a
#                                 PulseAudio of its own (a null sink, a 440 Hz sine source, the defaults),
#                                 ALSA's default device its pulse plug-in, as on Debian's XFCE, MATE and KDE;
#                                 e2e_pulseaudio_stop (killed, as a crash) and e2e_pulseaudio_start again,
#                                 $pulse_pid to pause; pulse_playing: a stream on the sink; pulse_sounds
#                                 NAME: the sink plays (NAME.wav)
#   e2e_pulseaudio_program STANDALONE PULSEAUDIO_DIR BUFFER   (after e2e_begin) an X server and e2e_pulseaudio,
#                                 the program started on it at 48 kHz and BUFFER frames, playing
#   e2e_tone PORT                 a 440 Hz tone with short gaps (jack_metro), fed to that port only
#   feed PORT                     the tone to that port only; none when PORT is empty
#   connected PORT SOURCE         whether PORT is connected to SOURCE
#   expect_sound NAME WHAT / expect_silence NAME WHAT   a second of both outputs, kept as NAME.wav,
#                                 judged from where the program took the recorder's connection
#                                 (the ports in $outputs, one a line: the standalone program's unless set)

out=""
outputs=$'GRAVLOK:out_1\nGRAVLOK:out_2'
home=""
pid=""
window=""
editorX=0
editorY=0

# A failure keeps a picture of the program's window as it was (failure.png), while there is one.
fail()
{
    if [ -n "$window" ] && [ -n "$pid" ] && kill -0 "$pid" 2> /dev/null; then shot failure 2> /dev/null || true; fi
    echo "FAIL: $*" >&2
    exit 1
}

source "$(dirname "${BASH_SOURCE[0]}")/JackServerName.sh"

e2e_servers=()   # started after one another, stopped in the other order

# The program is killed outright: one that hangs on SIGTERM would hold the cleanup. A server may
# be paused (SIGSTOP): all go on first, as its clients wait on it when they end.
e2e_cleanup()
{
    local p i
    if [ -n "$pid" ]; then kill -KILL "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
    for p in "${e2e_servers[@]}"; do kill -CONT "$p" 2>/dev/null || true; done
    for (( i = ${#e2e_servers[@]} - 1; i >= 0; i-- )); do
        p=${e2e_servers[i]}
        kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true
    done
    if [ -n "$home" ]; then rm -rf "$home"; fi
}

e2e_begin()   # out_dir
{
    out=$1
    mkdir -p "$out"
    rm -f "$out"/*.png
    home=$(mktemp -d)
    export HOME=$home
    unset XDG_CONFIG_HOME   # the settings in this HOME, whatever the developer's environment
    # Skip the first-run recordings-folder prompt, which would cover the editor.
    mkdir -p "$home/.config/GRAVLOK"
    printf '<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES><VALUE name="recordingsFolderPrompted" val="1"/></PROPERTIES>\n' \
        > "$home/.config/GRAVLOK/GRAVLOK.settings"
    trap e2e_cleanup EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM
}

e2e_start()   # standalone [seconds to show the window]
{
    local launched deadline=${2:-$window_deadline}
    launched=$(date +%s.%N)
    "$1" > "$out/standalone.log" 2>&1 &
    pid=$!

    wait_for "$deadline" "no GRAVLOK window within $deadline s" window_shown
    window_seconds=$(seconds_since "$launched")
    # Its first paint and the start-up preset's: an instrumented program on a loaded machine takes
    # many seconds for them, and a reference shot taken before is black.
    wait_for "$deadline" "the GRAVLOK window was never painted" window_settled

    local WIDTH HEIGHT X Y SCREEN
    eval "$(xdotool getwindowgeometry --shell "$window")"
    local border=$(( (WIDTH - 992) / 2 ))
    [ "$border" -ge 0 ] && [ "$border" -le 4 ] || fail "window is $WIDTH wide: the editor is not 992 wide"
    editorX=$border
    # The editor sits at the bottom of the window: anything the shell puts above it moves it down.
    editorY=$(( HEIGHT - border - 720 ))
    [ "$editorY" -ge 0 ] || fail "window is $HEIGHT high: no room for a 720 high editor"
}

# Instrumented, the program takes about 20 s of a core to show its window (decoding its pictures).
window_deadline=30
[ -z "${GRAVLOK_SANITIZER_BUILD:-}" ] || window_deadline=120

# A take's first 100 kB: an instrumented build on a loaded machine may take a while to its audio.
take_deadline=30
[ -z "${GRAVLOK_SANITIZER_BUILD:-}" ] || take_deadline=90

# Painted (not one flat colour) and the same picture half a second later, the meters aside.
window_settled()
{
    local first="$out/.settling-1.png" second="$out/.settling-2.png"
    timeout 10 import -window "$window" "$first" 2> /dev/null || return 1
    awk -v s="$(convert "$first" -colorspace gray -format '%[fx:standard_deviation]' info:)" 'BEGIN { exit !(s != "" && s > 0.05) }' || return 1
    sleep 0.5
    timeout 10 import -window "$window" "$second" 2> /dev/null || return 1
    awk -v d="$(difference "$first" "$second")" 'BEGIN { exit !(d != "" && d < 0.02) }'
}

window_shown()   # sets window to the program's mapped window, when there is one
{
    window=$(xdotool search --onlyvisible --name '^GRAVLOK$' 2> /dev/null | head -1 || true)
    [ -n "$window" ]
}

e2e_setup()   # standalone snapshot_tool out_dir
{
    e2e_begin "$3"
    "$2" "$out/reference" > /dev/null
    e2e_start "$1"
}

e2e_expect_running()
{
    kill -0 "$pid" || fail "the program exited"
}

wait_until()   # what command...
{
    wait_for 30 "$@"
}

# Timed in microseconds: $SECONDS counts whole seconds, so a deadline of N s would be N - 1 to N.
wait_for()   # seconds what command...
{
    local deadline=$(( ${EPOCHREALTIME/./} + $1 * 1000000 )) what=$2; shift 2
    until "$@"; do
        [ "${EPOCHREALTIME/./}" -lt "$deadline" ] || fail "$what"
        sleep 0.1
    done
}

# Normalised RMSE of two same-sized images (0 = identical).
difference()
{
    { compare -metric RMSE "$1" "$2" null: 2>&1 || true; } | sed -n 's/.*(\([0-9.e-]*\)).*/\1/p'
}

expect_similar()   # a b what [max]
{
    local d; d=$(difference "$1" "$2")
    echo "$3: difference $d"
    awk -v d="$d" -v m="${4:-0.04}" 'BEGIN { exit !(d != "" && d < m) }' || fail "$3 (difference $d)"
}

expect_different()   # a b what [min]
{
    local d; d=$(difference "$1" "$2")
    echo "$3: difference $d"
    awk -v d="$d" -v m="${4:-0.08}" 'BEGIN { exit !(d != "" && d > m) }' || fail "$3 (difference $d)"
}

shot()   # name
{
    # A window that goes while it is taken would hold import for ever.
    timeout 10 import -window "$window" "$out/$1-window.png"
    convert "$out/$1-window.png" -crop "992x720+$editorX+$editorY" +repage "$out/$1.png"
}

crop()   # in out x y w h
{
    convert "$1" -crop "${5}x${6}+${3}+${4}" +repage "$2"
}

move()   # x y in editor coordinates
{
    xdotool mousemove --window "$window" $(( editorX + $1 )) $(( editorY + $2 ))
}

click()   # x y in editor coordinates
{
    move "$1" "$2"
    xdotool click 1
    sleep 0.5
}

banner_click()   # x y in the banner's coordinates
{
    click "$1" $(( $2 - 49 ))
}

# The banner's status text: the 600 x 32 strip between MUTED/LIVE and REC.
status_shot()   # name
{
    e2e_expect_running   # a shot of a window that went waits for ever
    shot "$1"
    crop "$out/$1-window.png" "$out/$1-status.png" $(( editorX + 136 )) $(( editorY - 49 + 8 )) 600 32
}

status_differs()   # name reference-status
{
    status_shot "$1"
    awk -v d="$(difference "$out/$1-status.png" "$2")" 'BEGIN { exit !(d != "" && d > 0.04) }'
}

# The strip says nothing: the shot holds no text.
status_blank()   # name
{
    status_shot "$1"
    awk -v s="$(convert "$out/$1-status.png" -colorspace gray -format '%[fx:standard_deviation]' info:)" 'BEGIN { exit !(s != "" && s < 0.01) }'
}

status_like()   # name reference-status
{
    status_shot "$1"
    awk -v d="$(difference "$out/$1-status.png" "$2")" 'BEGIN { exit !(d != "" && d < 0.02) }'
}

take_seconds()   # file
{
    awk -v b="$(stat -c %s "$1")" 'BEGIN { printf "%.2f", (b - 44) / 3 / 48000 }'
}

seconds_since() { awk -v s="$1" -v e="$(date +%s.%N)" 'BEGIN { printf "%.1f", e - s }'; }

# A file that kept its size for a second.
stays() { local before; before=$(stat -c %s "$1"); sleep 1; [ "$(stat -c %s "$1")" -eq "$before" ]; }

e2e_takes_folder()   # (after e2e_begin) the settings name $takes as the recordings folder
{
    takes="$home/takes"
    mkdir -p "$takes"
    printf '<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES>\n  <VALUE name="recordingsFolderPrompted" val="1"/>\n  <VALUE name="recordingsFolderPath" val="%s"/>\n</PROPERTIES>\n' \
        "$takes" > "$HOME/.config/GRAVLOK/GRAVLOK.settings"
}

e2e_record()   # [take number]: REC, the take runs and grows; $di is its DI file, $recording when it started
{
    take=${1:-1}
    banner_click 800 24
    di="$takes/GRAVLOK Rec $take DI.wav"
    wait_until "no take was started" test -f "$di"
    recording=$(date +%s.%N)
    wait_for "$take_deadline" "the take does not grow" sh -c "[ \$(stat -c %s '$di') -gt 100000 ]"
}

# The device stopped under a running take ($out/live.png, live-status.png and muted-status.png taken
# before): the take ends (expect_take_saved) and the banner says that the device stopped.
expect_take_ended()   # seconds the take ran until the loss was noticed
{
    expect_take_saved "$1"
    # The box dims the banner until it has gone: the shot judged is one clearly unlike both.
    stopped_shown() { status_differs stopped "$out/muted-status.png" && awk -v d="$(difference "$out/stopped-status.png" "$out/live-status.png")" 'BEGIN { exit !(d != "" && d > 0.08) }'; }
    wait_until "the banner does not say that the device stopped" stopped_shown
    expect_different "$out/stopped-status.png" "$out/live-status.png" "the banner says the device stopped"
}

# A take ended by a lost device: a message box over the editor says so (take-ended.png), Return
# dismisses it, both files read whole and the take holds no more than the time it ran until the
# loss was noticed.
expect_take_saved()   # seconds the take ran until the loss was noticed
{
    wait_until "the take did not end" stays "$di"
    box_over() { shot take-ended; awk -v d="$(difference "$out/take-ended.png" "$out/live.png")" 'BEGIN { exit !(d != "" && d > 0.08) }'; }
    wait_until "no box says that the take ended" box_over
    xdotool key Return
    expect_take_whole "$take" 24000
    local seconds; seconds=$(take_seconds "$di")
    echo "the take holds $seconds s; it ran for $1 s until the device was noticed gone"
    awk -v t="$seconds" -v r="$1" 'BEGIN { exit !(t > 0.5 && t <= r + 0.5) }' || fail "the take holds $seconds s in $1 s"
}

# The device lost at SINCE under a running take: the banner tells, the take ends.
expect_loss_noticed()   # name what since
{
    wait_until "nothing tells that $2" status_differs "$1" "$out/live-status.png"
    echo "noticed $(seconds_since "$3") s after $2"
    expect_take_ended "$(seconds_since "$recording")"
}

# Both files of a take read whole: RIFF and data sizes that match the file, whole frames.
expect_take_whole()   # take number, the fewest frames
{
    python3 - "$2" "$takes/GRAVLOK Rec $1 DI.wav" "$takes/GRAVLOK Rec $1 Amp.wav" <<'PY' || fail "a file of take $1 is not whole"
import struct, sys, wave
for name in sys.argv[2:]:
    data = open(name, "rb").read()
    riff, = struct.unpack_from("<I", data, 4)
    at = data.index(b"data", 12)
    size, = struct.unpack_from("<I", data, at + 4)
    with wave.open(name) as w:
        frames, align = w.getnframes(), w.getnchannels() * w.getsampwidth()
    print(f"{name}: {len(data)} bytes, RIFF {riff}, data {size}, {frames} frames of {align} bytes")
    assert riff == len(data) - 8 and size == len(data) - at - 8 and size == frames * align and frames > int(sys.argv[1])
PY
}

# The program ends within the time of the signal, with a clean exit, the settings file written and
# no framework assertion or thread killed in the log.
expect_quit_on()   # signal [seconds, 2 by default]
{
    local start rc=0 limit=${2:-2}
    # Instrumented, the quit's own work (the save, the devices' closes) runs several times slower.
    [ -z "${GRAVLOK_SANITIZER_BUILD:-}" ] || limit=$((limit * 3))
    start=$(date +%s.%N)
    kill "-$1" "$pid"
    wait_for "$limit" "the program did not end within $limit s of SIG$1" sh -c "! kill -0 $pid 2> /dev/null"
    wait "$pid" || rc=$?
    pid=""
    echo "SIG$1: ended after $(seconds_since "$start") s"
    [ "$rc" -eq 0 ] || fail "the program quit with $rc on SIG$1"
    grep -q 'name="filterState"' "$HOME/.config/GRAVLOK/GRAVLOK.settings" || fail "the settings were not saved on SIG$1"
    ! grep -h "JUCE Assertion\|killing thread by force" "$out/standalone.log" || fail "the program logged framework assertions"
}

# ALSA's default device the test device built with the tests (VanishingAlsaDevice.c), its files in
# $device (present made, the others left to the script), its status in $device/status; SETTINGS
# and PLAYBACK_SETTINGS as in the header. No JACK server: a developer's running jackd must not be
# found, nor one started for the program.
e2e_test_device()   # plug-in [settings [playback settings]]
{
    export JACK_DEFAULT_SERVER="gravlok-absent-$$-$RANDOM"
    export JACK_NO_START_SERVER=1
    device="$home/device"
    mkdir "$device"
    touch "$device/present"
    local hint='    hint { show on  description "A device that can be pulled out" }'
    test_device_pcm()   # name settings [more lines]
    {
        printf '%s\n' "pcm.$1 {" '    type gravlok_vanishing' "    presence \"$device/present\"" "    hold \"$device/hold\"" \
            "    spin \"$device/spin\"" "    xrun \"$device/xrun\"" "    speed_file \"$device/speed\"" \
            "    status \"$device/status\"" "    $2" "${@:3}" '}'
    }
    {
        echo "pcm_type.gravlok_vanishing { lib \"$1\" }"
        if [ $# -lt 3 ]; then
            test_device_pcm '!default' "${2:-}" "$hint"
        else
            test_device_pcm gravlok_capture "$2"
            test_device_pcm gravlok_playback "$3"
            printf '%s\n' 'pcm.!default {' '    type asym' '    capture.pcm "gravlok_capture"' \
                '    playback.pcm "gravlok_playback"' "$hint" '}'
        fi
    } > "$HOME/.asoundrc"
}

# What the test device took last: the frames so far and the peak of the last period.
device_frames() { local frames; frames=$(cut -d' ' -f1 "$device/status" 2>/dev/null) || true; echo "${frames:-0}"; }
device_peak() { cut -d' ' -f2 "$device/status" 2>/dev/null || echo 0; }
device_takes_frames() { local before; before=$(device_frames); sleep 0.2; [ "$(device_frames)" -gt "$before" ]; }
device_sounds() { e2e_expect_running && device_takes_frames && awk -v p="$(device_peak)" 'BEGIN { exit !(p > 0.01) }'; }

e2e_test_device_take()   # standalone
{
    e2e_xserver 1280x1024
    e2e_start "$1"
    wait_until "the program does not play through the device" device_takes_frames
    e2e_live_take device_sounds
}

e2e_live_take()   # sounds command...
{
    status_shot muted
    banner_click 72 24   # MUTED -> LIVE
    wait_until "the program does not sound with LIVE on" "$@"
    # The reference says nothing: on a loaded machine a callback held back a moment is told a moment.
    # An instrumented build may not keep up in real time at all, which the banner then rightly says:
    # there the reference is what the banner shows once it has had a while to fall silent.
    if [ -n "${GRAVLOK_SANITIZER_BUILD:-}" ]; then
        local deadline=$(( ${EPOCHREALTIME/./} + 10000000 ))
        until status_blank live || [ "${EPOCHREALTIME/./}" -ge "$deadline" ]; do sleep 0.1; done
    else
        wait_until "the banner says something with LIVE on and the device sounding" status_blank live
    fi
    e2e_record
}

e2e_audio_setup()   # device description, rate, buffer size
{
    local setup
    setup=$(printf '  <VALUE name="audioSetup">\n    <DEVICESETUP deviceType="ALSA" audioOutputDeviceName="%s" audioInputDeviceName="%s" audioDeviceRate="%s" audioDeviceBufferSize="%s" audioDeviceInChans="1" audioDeviceOutChans="11"/>\n  </VALUE>' "$1" "$1" "$2" "$3")
    local settings="$HOME/.config/GRAVLOK/GRAVLOK.settings"
    { grep -v '</PROPERTIES>' "$settings"; printf '%s\n%s\n' "$setup" '</PROPERTIES>'; } > "$settings.new"
    mv "$settings.new" "$settings"
}

# The window answers while its device misbehaves: it stands still (nothing left to draw), SETTINGS
# opens the page and CLOSE closes it (the banner left out, as the program may try the device again
# behind it).
expect_window_answers()   # what
{
    editor_is() { shot "$1"; awk -v d="$(difference "$out/$1.png" "$out/before.png")" -v c="$2" 'BEGIN { exit !(d != "" && (c == "like" ? d < 0.04 : d > 0.08)) }'; }
    still_picture() { shot before-earlier; sleep 1; shot before; awk -v d="$(difference "$out/before.png" "$out/before-earlier.png")" 'BEGIN { exit !(d != "" && d < 0.002) }'; }
    wait_until "the window never stood still with $1" still_picture
    banner_click 920 24   # SETTINGS
    wait_until "SETTINGS did not open the page with $1" editor_is settings unlike
    click 747 599   # CLOSE
    wait_until "CLOSE did not close the settings page with $1" editor_is closed like
    e2e_expect_running
}

# A loaded machine: two busy loops for each core this script may run on (its CPU affinity, which
# the loops inherit), stopped with the servers.
e2e_busy()
{
    local i
    for (( i = 0; i < 2 * $(nproc); i++ )); do
        sh -c 'while :; do :; done' &
        e2e_servers+=($!)
    done
}

#==============================================================================
# A desktop and a sound server of the script's own.

e2e_xserver()   # WxH
{
    # Without shared images under a sanitizer: see the Makefile.
    Xvfb -displayfd 3 -screen 0 "${1}x24" -nolisten tcp ${GRAVLOK_SANITIZER_BUILD:+-extension MIT-SHM} \
        3> "$home/display" > "$out/xvfb.log" 2>&1 &
    e2e_servers+=($!)
    wait_until "the X server did not come up" test -s "$home/display"
    export DISPLAY=":$(head -1 "$home/display")"
    # On a loaded machine a client right after that may still be refused (openbox once was).
    wait_until "the X server on $DISPLAY does not answer" sh -c 'xprop -root _NET_SUPPORTED > /dev/null 2>&1'
}

e2e_desktop()   # WxH
{
    e2e_xserver "$1"

    e2e_openbox
    wait_until "openbox did not take the display" openbox_took_display
}

e2e_openbox()
{
    openbox --sm-disable >> "$out/openbox.log" 2>&1 &
    openboxPid=$!
    e2e_servers+=($openboxPid)
}

# A loaded X server may still refuse the window manager's first connection, and openbox then ends:
# it is started again rather than waited for.
openbox_took_display()
{
    xprop -root _NET_SUPPORTING_WM_CHECK 2> /dev/null | grep -q "window id" && return 0
    kill -0 "$openboxPid" 2> /dev/null || e2e_openbox
    return 1
}

frame_extents() { xprop -id "$window" _NET_FRAME_EXTENTS | sed -n 's/.* = //p' | tr -d ' '; }
has_frame() { [ -n "$(frame_extents)" ]; }

# From the window's own place on the screen and the extents the window manager gives its frame:
# xdotool's window geometry is not the frame's under a reparenting window manager.
frame_place()
{
    local info left right top bottom
    info=$(xwininfo -id "$window")
    IFS=, read -r left right top bottom <<< "$(frame_extents)"
    frameX=$(( $(sed -n 's/.*Absolute upper-left X: *//p' <<< "$info") - left ))
    frameY=$(( $(sed -n 's/.*Absolute upper-left Y: *//p' <<< "$info") - top ))
    frameW=$(( $(sed -n 's/.*Width: *//p' <<< "$info") + left + right ))
    frameH=$(( $(sed -n 's/.*Height: *//p' <<< "$info") + top + bottom ))
    titleHeight=$top
}

# Every JACK server and client of a user shares one metadata database, which each server deletes
# when it exits: the test runner gives the scripts with a server of their own one lock, and the
# server is killed outright with the script, however it ends (told to stop, it may hang on dead
# clients and delete the files later).
e2e_jack()   # capture ports
{
    jack_server_name
    jack_capture_ports=$1
    e2e_jack_start
}

e2e_jack_start()   # the server of e2e_jack, again under the same name after e2e_jack_stop
{
    setpriv --pdeathsig KILL jackd -n "$JACK_DEFAULT_SERVER" -r -S -d dummy -r 48000 -p 256 -C "$jack_capture_ports" -P 2 \
        >> "$out/jackd.log" 2>&1 &
    jack_pid=$!
    e2e_servers+=($!)
    # Clients open only once the server answers.
    timeout 40 jack_wait -w -s "$JACK_DEFAULT_SERVER" -t 30 > /dev/null || fail "the JACK server did not come up"
}

e2e_jack_stop()   # as QjackCtl's Stop: SIGTERM, the clients told; killed when it hangs on them
{
    kill -TERM "$jack_pid"
    local deadline=$(( SECONDS + 10 ))
    while kill -0 "$jack_pid" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.1; done
    kill -KILL "$jack_pid" 2>/dev/null || true
    wait "$jack_pid" 2>/dev/null || true
    # jack_metro outlives its server, waiting on a semaphore file the next server hands again to a
    # client of the same name: a second tone would lose its wake-ups to it and stall that server.
    if [ -n "${tone_pid:-}" ]; then kill "$tone_pid" 2>/dev/null || true; wait "$tone_pid" 2>/dev/null || true; fi
}

e2e_pipewire()   # client description; skips the script where PipeWire is not installed
{
    local tool
    for tool in pipewire wireplumber pw-jack pw-cli dbus-daemon; do
        command -v "$tool" > /dev/null || { echo "$tool is not installed: skipped"; exit 0; }
    done

    # Everything of this PipeWire lives under a runtime directory of its own.
    pipewire_client=$1
    export XDG_RUNTIME_DIR=$home/run
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    export DBUS_SESSION_BUS_ADDRESS=unix:path=$XDG_RUNTIME_DIR/bus
    dbus-daemon --session --nofork --nopidfile --address="$DBUS_SESSION_BUS_ADDRESS" > "$out/dbus.log" 2>&1 &
    e2e_servers+=($!)
    wait_until "the session bus did not come up" test -S "$XDG_RUNTIME_DIR/bus"
    e2e_pipewire_start
}

e2e_pipewire_start()   # PipeWire and WirePlumber of e2e_pipewire, again after e2e_pipewire_stop
{
    pipewire >> "$out/pipewire.log" 2>&1 &
    pipewire_pid=$!
    e2e_servers+=($!)
    wait_until "PipeWire did not come up" test -S "$XDG_RUNTIME_DIR/pipewire-0"
    wireplumber >> "$out/wireplumber.log" 2>&1 &
    wireplumber_pid=$!
    e2e_servers+=($!)

    pipewire_node hw-sink Audio/Sink
    pipewire_node hw-src Audio/Source/Virtual
}

pipewire_node()   # name media class: a null node described as the CLIENT of e2e_pipewire
{
    pw-cli create-node adapter "{ factory.name=support.null-audio-sink node.name=$1 media.class=$2
        node.description=\"$pipewire_client\" audio.position=[FL FR] object.linger=true }" > /dev/null
}

node_id() { pw-cli ls Node | awk -v n="node.name = \"$1\"" '$1 == "id" { id = $2 + 0 } index($0, n) { print id }'; }

e2e_pipewire_stop()   # [signal]: as a crash (SIGKILL unless told), and the tone that ran on it ended too
{
    kill "-${1:-KILL}" "$pipewire_pid" "$wireplumber_pid" 2>/dev/null || true
    wait "$pipewire_pid" "$wireplumber_pid" 2>/dev/null || true
    rm -f "$XDG_RUNTIME_DIR/pipewire-0" "$XDG_RUNTIME_DIR/pipewire-0.lock"
    if [ -n "${tone_pid:-}" ]; then kill "$tone_pid" 2>/dev/null || true; wait "$tone_pid" 2>/dev/null || true; fi
}

e2e_pipewire_jack()   # after e2e_pipewire
{
    # Every JACK client of the script, the program's included, runs on PipeWire's libjack, at the
    # 256-frame periods the recordings are judged in.
    export LD_LIBRARY_PATH='/usr/${LIB}/pipewire-0.3/jack'
    export PIPEWIRE_QUANTUM=256/48000
    # Every port, not the first: a program started while the sink still makes its ports would
    # choose among those it sees.
    local port
    for port in monitor_FL monitor_FR capture_FL capture_FR playback_FL playback_FR; do
        wait_until "no merged client of the sink and the source with $port" has_port "$pipewire_client:$port"
    done
}

# On an X server of its own, e2e_pipewire with a card's client and the program started under
# pw-jack, its JACK clients and the script's on PipeWire's libjack.
e2e_pipewire_jack_program()   # standalone
{
    e2e_xserver 1280x1024
    client="Built-in Audio Analog Stereo"
    e2e_pipewire "$client"
    e2e_pipewire_jack
    printf '#!/bin/sh\nexec pw-jack "%s"\n' "$1" > "$home/gravlok"
    chmod +x "$home/gravlok"
    e2e_start "$home/gravlok"
}

# The program on ALSA's default device, which the test HOME's .asoundrc makes PipeWire's ALSA plug-in
# (unpacked from the pipewire-alsa package by tools/install-deps.sh, never installed) on the sink and
# source of e2e_pipewire, with no JACK server for the program. The script's own JACK clients run on
# PipeWire's libjack; the sink's monitors are what the program plays.
e2e_pipewire_alsa()   # standalone pipewire_alsa_dir
{
    local plugin
    plugin=$(compgen -G "$2/usr/lib/*/alsa-lib/libasound_module_pcm_pipewire.so" | head -1 || true)
    [ -n "$plugin" ] || { echo "PipeWire's ALSA plug-in is not unpacked in $2 (make deps): skipped"; exit 0; }

    client="Built-in Audio Analog Stereo"
    e2e_pipewire "$client"

    printf '%s\n' \
        "pcm_type.pipewire { lib \"$plugin\" }" \
        'pcm.!default {' \
        '    type pipewire' \
        '    playback_node "hw-sink"' \
        '    capture_node "hw-src"' \
        '    hint { show on  description "Default ALSA Output (currently PipeWire Media Server)" }' \
        '}' > "$HOME/.asoundrc"
    e2e_takes_folder

    # The program finds no JACK server (its libjack is jackd2's): it plays through ALSA.
    printf '#!/bin/sh\nJACK_DEFAULT_SERVER=gravlok-absent-%s JACK_NO_START_SERVER=1 exec "%s"\n' "$$" "$1" > "$home/gravlok"
    chmod +x "$home/gravlok"
    e2e_start "$home/gravlok"

    export LD_LIBRARY_PATH='/usr/${LIB}/pipewire-0.3/jack'
    outputs="$client:monitor_FL"$'\n'"$client:monitor_FR"
    wait_until "no merged client of the sink and the source" has_port "$client:capture_FL"
}

pipewire_sounds() { e2e_expect_running && has_port "$client:monitor_FL" && awk -v p="$(output_peak "$1")" 'BEGIN { exit !(p > 0.01) }'; }

tone_into_source()
{
    e2e_tone ""
    wait_until "no input port of the source" has_port "$client:input_FL"
    # PipeWire's jack_connect may crash on a graph that has just come back: asked again.
    wait_until "could not feed the source" jack_connect gravlok-tone:120_bpm "$client:input_FL"
}

# A PulseAudio of the script's own, unpacked from Debian's packages into PULSEAUDIO_DIR by
# tools/install-deps.sh (never installed, so it never replaces a desktop's pipewire-pulse), and the
# program on ALSA's default device through ALSA's pulse plug-in, as on Debian 12's XFCE, MATE and
# KDE desktops. None of the machine's configuration: no default.pa (-n), an empty daemon.conf, no
# autospawn (a client would start the machine's pulseaudio), its socket under a runtime directory
# of its own, no session bus (with a display, libdbus would start one). Run as root, as the CI
# does, it only warns.
e2e_pulseaudio()   # pulseaudio_dir
{
    pulse_dir=$1
    pulse_modules=$(compgen -G "$pulse_dir/usr/lib/pulse-*/modules" | head -1 || true)
    local plugins; plugins=$(compgen -G "$pulse_dir/usr/lib/*/alsa-lib" | head -1 || true)
    [ -x "$pulse_dir/usr/bin/pulseaudio" ] && [ -n "$pulse_modules" ] && [ -f "$plugins/libasound_module_pcm_pulse.so" ] \
        || { echo "PulseAudio is not unpacked in $pulse_dir (make deps): skipped"; exit 0; }

    export JACK_DEFAULT_SERVER="gravlok-absent-$$-$RANDOM"
    export JACK_NO_START_SERVER=1
    export XDG_RUNTIME_DIR=$home/run
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    export PULSE_SERVER=unix:$XDG_RUNTIME_DIR/pulse/native
    export PULSE_CLIENTCONFIG=$home/pulse-client.conf PULSE_CONFIG=$home/pulse-daemon.conf
    echo 'autospawn = no' > "$PULSE_CLIENTCONFIG"
    : > "$PULSE_CONFIG"
    printf '%s\n' 'load-module module-native-protocol-unix auth-anonymous=1' \
        'load-module module-null-sink sink_name=gravlok-sink rate=48000' \
        'load-module module-sine-source source_name=gravlok-source rate=48000 frequency=440' \
        'set-default-sink gravlok-sink' 'set-default-source gravlok-source' > "$home/pulse.pa"
    # As Debian's pulse.conf makes it when PulseAudio runs.
    printf '%s\n' \
        "pcm_type.pulse { lib \"$plugins/libasound_module_pcm_pulse.so\" }" \
        "ctl_type.pulse { lib \"$plugins/libasound_module_ctl_pulse.so\" }" \
        'pcm.!default { type pulse  hint { show on  description "Default ALSA Output (currently PulseAudio Sound Server)" } }' \
        'ctl.!default { type pulse }' > "$HOME/.asoundrc"
    e2e_pulseaudio_start
}

e2e_pulseaudio_start()   # the PulseAudio of e2e_pulseaudio, again after e2e_pulseaudio_stop
{
    env -u DISPLAY DBUS_SESSION_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/no-bus" \
        LD_LIBRARY_PATH="$(compgen -G "$pulse_dir/usr/lib/*/pulseaudio" | head -1):$pulse_modules" \
        "$pulse_dir/usr/bin/pulseaudio" -n -F "$home/pulse.pa" --daemonize=no --use-pid-file=no --exit-idle-time=-1 \
        --disallow-exit --realtime=no --high-priority=no --dl-search-path="$pulse_modules" --log-target=stderr \
        >> "$out/pulseaudio.log" 2>&1 &
    pulse_pid=$!
    e2e_servers+=($!)
    wait_until "PulseAudio did not come up" pulse_answers
}

pulse_answers() { "$pulse_dir/usr/bin/pactl" info > /dev/null 2>&1; }

e2e_pulseaudio_stop()   # as a crash: SIGKILL
{
    kill -KILL "$pulse_pid" 2>/dev/null || true
    wait "$pulse_pid" 2>/dev/null || true
}

# On an X server of its own, the program on that route at 48 kHz and that buffer size, playing.
e2e_pulseaudio_program()   # standalone pulseaudio_dir buffer_size
{
    e2e_xserver 1280x1024
    e2e_pulseaudio "$2"
    e2e_takes_folder
    e2e_audio_setup "Default ALSA Output (currently PulseAudio Sound Server)" 48000 "$3"
    e2e_start "$1"
    wait_until "the program plays nothing through PulseAudio" pulse_playing
}

pulse_playing() { e2e_expect_running && "$pulse_dir/usr/bin/pactl" list short sink-inputs 2> /dev/null | grep -q .; }

# A second and a half of the null sink's monitor, kept as NAME.wav: the program plays.
pulse_sounds()   # name
{
    e2e_expect_running
    local file="$out/$1.wav"
    rm -f "$file"
    timeout 1.5 "$pulse_dir/usr/bin/parec" -d gravlok-sink.monitor --file-format=wav --format=s16le --rate=48000 \
        --channels=2 "$file" 2> /dev/null || true
    awk -v p="$("$(dirname "${BASH_SOURCE[0]}")/output_peak.py" "$file" "$silence_peak" 2> /dev/null)" 'BEGIN { exit !(p > 0.01) }'
}

has_port() { grep -qx "$1" <<< "$(jack_lsp 2>/dev/null)"; }
connected() { grep -qx "   $2" <<< "$(jack_lsp -c "$1" 2>/dev/null)"; }

e2e_tone()   # port
{
    # Short gaps, so a tuner's reading never goes stale between beats.
    jack_metro -n gravlok-tone -f 440 -A 0.5 -b 120 -D 400 > /dev/null 2>&1 &
    tone_pid=$!
    e2e_servers+=($!)
    wait_until "no tone port" has_port gravlok-tone:120_bpm
    feed "$1"
}

feed()   # input port: the tone goes to this port only
{
    jack_disconnect gravlok-tone:120_bpm GRAVLOK:in_1 2>/dev/null || true
    jack_disconnect gravlok-tone:120_bpm GRAVLOK:in_2 2>/dev/null || true
    if [ -n "$1" ]; then
        wait_until "the program has no port $1" has_port "$1"   # it opens its device after its window
        jack_connect gravlok-tone:120_bpm "$1" || fail "could not connect the tone to $1"
    fi
}

# The loudest sample of a second of both outputs, as a fraction of full scale. The recorder's new
# connection replays a stale period until the program's device takes it: output_peak.py judges
# from there.
silence_peak=0.0005

output_peak()   # name
{
    local file="$out/$1.wav"
    rm -f "$file"
    local ports
    mapfile -t ports <<< "$outputs"   # names may hold spaces (PipeWire's clients)
    timeout 10 jack_rec -f "$file" -d 1 "${ports[@]}" > /dev/null 2>&1 || fail "could not record $1"
    "$(dirname "${BASH_SOURCE[0]}")/output_peak.py" "$file" "$silence_peak"
}

expect_sound()   # name what
{
    local p; p=$(output_peak "$1")
    echo "$1: output peak $p"
    awk -v p="$p" 'BEGIN { exit !(p > 0.01) }' || fail "$2 (peak $p)"
}

expect_silence()   # name what
{
    local p; p=$(output_peak "$1")
    echo "$1: output peak $p"
    awk -v p="$p" -v s="$silence_peak" 'BEGIN { exit !(p < s) }' || fail "$2 (peak $p)"
}

e2e_quit()   # [allowed]: SIGTERM, a clean exit and no framework assertion in the log but the allowed ones
{
    e2e_expect_running
    kill -TERM "$pid"
    local rc=0
    wait "$pid" || rc=$?
    pid=""
    [ "$rc" -eq 0 ] || fail "the program quit with $rc on SIGTERM"
    ! grep -h "JUCE Assertion" "$out/standalone.log" | grep -v -x "${1:-^$}" || fail "the program logged framework assertions"
}
