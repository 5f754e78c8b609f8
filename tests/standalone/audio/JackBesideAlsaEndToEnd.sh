#!/usr/bin/env bash
# An ALSA card playing, and a JACK server started beside it, as QjackCtl or another program starts
# one: the card plays on while SETTINGS opens, after RESET AUDIO, and at the next start beside the
# running server. The program registers no JACK port, and the settings file names the card once
# it played. The card is the suite's (VanishingAlsaDevice.c), ALSA's default in the test HOME's
# .asoundrc, driven from outside on an X server of its own beside a JACK dummy server of its own:
#   chosen: the player chose it in the device boxes (the driver box untouched, as most leave it);
#   heard:  nothing was ever chosen or saved: a first start played it as ALSA's default.
#
# usage: JackBesideAlsaEndToEnd.sh STANDALONE PLUG_IN OUT_DIR [chosen|heard]
#        (needs Xvfb, xdotool, ImageMagick, jackd2)
set -euo pipefail

command -v jackd > /dev/null || { echo "jackd is not installed: skipped"; exit 0; }

source "$(dirname "$0")/../../support/EndToEnd.sh"

standalone=$1
e2e_begin "$3"
e2e_test_device "$2"
jack_server_name   # the program looks for the server that starts later under this name
jack_capture_ports=2

case=${4:-chosen}
card="A device that can be pulled out"
settingsFile="$HOME/.config/GRAVLOK/GRAVLOK.settings"
[ "$case" = heard ] || cat > "$settingsFile" << XML
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="recordingsFolderPrompted" val="1"/>
  <VALUE name="shouldMuteInput" val="0"/>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="ALSA" audioOutputDeviceName="$card" audioInputDeviceName="$card"
                 audioDeviceRate="48000.0" audioDeviceBufferSize="256" audioDeviceInChans="1"
                 audioDeviceOutChans="11"/>
  </VALUE>
</PROPERTIES>
XML

names_card() { grep -q "audioOutputDeviceName=\"$card\"" "$settingsFile"; }
on_jack() { jack_lsp 2> /dev/null | grep -q '^GRAVLOK:'; }

# The card plays, and goes on playing while the page's rules run: judged through ten looks.
card_plays_on()   # what
{
    local i
    for i in 1 2 3 4 5 6 7 8 9 10; do
        wait_for 30 "the card stopped playing $1" device_sounds
        ! on_jack || fail "the program moved to the JACK server $1"
    done
}

e2e_xserver 1280x1024
e2e_start "$standalone"
if [ "$case" = heard ]; then
    wait_for 60 "the card takes no frames at the first start" device_takes_frames
    banner_click 72 24   # MUTED -> LIVE: a first start is muted
    wait_until "the settings do not name the card that played" names_card
fi
wait_for 60 "the program does not play the card" device_sounds
status_shot playing

e2e_jack_start
card_plays_on "once a JACK server ran beside it"

banner_click 920 24   # SETTINGS
wait_until "the settings page did not open" status_differs settings "$out/playing-status.png"
card_plays_on "as SETTINGS opened"
click 496 599   # RESET AUDIO
card_plays_on "after RESET AUDIO"
click 747 599   # CLOSE
wait_until "the settings page did not close" status_like closed "$out/playing-status.png"
e2e_quit
names_card || fail "the settings no longer name the card after a quit beside the JACK server"

e2e_start "$standalone"
wait_for 60 "a start beside the running JACK server does not play the card" device_sounds
card_plays_on "at a start beside the JACK server"
e2e_quit
names_card || fail "the settings no longer name the card after the second quit"
echo "PASS"
