#!/bin/bash
# Xruns per minute of the program's ALSA driver beside a plain ALSA reader and a JACK client, at the
# same period under the same busy loops, all pinned to the same cores. Prints one row a run:
#   loops period contestant xruns seconds xruns_per_minute
# Usage: tools/sound/alsa_xrun_bench.sh BUILD_DIR [seconds] [cores]
#   BUILD_DIR holds GravlokTests and the fixture plug-in; defaults: 30 s, cores 6,7.
# The program and the reader run SCHED_FIFO 70 (the program's own I/O thread priority), jackd -P 70.
set -u
build=$(cd "$1" && pwd)
seconds=${2:-30}
cores=${3:-6,7}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
loops=()

cleanup()
{
    for pid in "${loops[@]}"; do kill "$pid" 2>/dev/null; done
    [ -n "${jackd:-}" ] && kill "$jackd" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

gcc -O2 -o "$work/reader" "$here/plain_alsa_reader.c" -lasound || exit 1
mkdir -p "$work/home" && touch "$work/home/present"
cat > "$work/home/.asoundrc" <<EOF
pcm_type.gravlok_vanishing { lib "$build/libasound_module_pcm_gravlok_vanishing.so" }
pcm.gravlok_in { type gravlok_vanishing presence "$work/home/present" overruns 1 }
pcm.gravlok_out { type gravlok_vanishing presence "$work/home/present" status "$work/home/status" }
EOF

row()
{
    if [ $# -lt 5 ]; then echo "$1 $2 $3 failed"; return; fi
    awk -v l="$1" -v p="$2" -v c="$3" -v x="$4" -v s="$5" 'BEGIN { printf "%s %s %s %s %.1f %.1f\n", l, p, c, x, s, x * 60 / s }'
}

program()
{
    local out
    out=$(GRAVLOK_BENCH_PERIOD=$1 GRAVLOK_BENCH_SECONDS=$seconds taskset -c "$cores" "$build/GravlokTests" \
            --gtest_also_run_disabled_tests --gtest_filter=AlsaStreams.DISABLED_XRunsUnderTheMachinesLoad 2>/dev/null \
          | grep -E '^[0-9]+ [0-9]+ [0-9.]+$')
    set -- $out
    [ $# -eq 3 ] && echo "$1 $3"
}

reader()
{
    local out
    out=$(HOME="$work/home" taskset -c "$cores" "$work/reader" -d -P "$1" -s "$seconds" -f 70)
    set -- $out
    [ $# -eq 3 ] && echo "$1 $3"
}

# The dummy driver logs each late timer wake-up (a few microseconds) as "JackTimedDriver::Process
# XRun"; what a client is told as an xrun is the engine's "JackEngine::XRun" (a client not done in
# its period), and that is what is counted.
jack()
{
    export JACK_DEFAULT_SERVER=gravlok-bench-$$ JACK_NO_AUDIO_RESERVATION=1
    taskset -c "$cores" jackd -n "$JACK_DEFAULT_SERVER" -R -P 70 -d dummy -p "$1" -r 48000 > "$work/jackd.log" 2>&1 &
    jackd=$!
    for _ in $(seq 50); do jack_lsp > /dev/null 2>&1 && break; sleep 0.1; done
    taskset -c "$cores" jack_metro -b 120 > /dev/null 2>&1 &
    local metro=$!
    for _ in $(seq 50); do jack_connect metro:120_bpm system:playback_1 2> /dev/null && break; sleep 0.1; done
    local before
    before=$(grep -c 'JackEngine::XRun' "$work/jackd.log")
    local began=$SECONDS
    sleep "$seconds"
    local after
    after=$(grep -c 'JackEngine::XRun' "$work/jackd.log")
    kill "$metro"; wait "$metro" 2>/dev/null
    kill "$jackd"; wait "$jackd" 2>/dev/null
    jackd=
    echo "$((after - before)) $((SECONDS - began))"
}

echo "loops period contestant xruns seconds xruns_per_minute"
for count in 4 8; do
    for _ in $(seq "$count"); do taskset -c "$cores" sh -c 'while :; do :; done' & loops+=($!); done
    for period in 64 128 256; do
        for contestant in program reader jack; do
            row "$count" "$period" "$contestant" $($contestant "$period")
        done
    done
    for pid in "${loops[@]}"; do kill "$pid"; done
    loops=()
done
