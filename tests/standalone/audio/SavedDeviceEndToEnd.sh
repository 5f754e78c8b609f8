#!/usr/bin/env bash
# The device saved in the settings missing at start, then plugged in, driven from outside on an X
# server of its own with no JACK server: the saved device is the test device (VanishingAlsaDevice.c,
# ALSA's default in the test HOME's .asoundrc), its presence file gone at start.
#   alone:  nothing else to play through: the banner says the saved device is not connected and
#           that there is nothing to play through.
#   beside: a working null device "works" beside it: the program plays through it meanwhile, and
#           the banner says so.
# Meanwhile SETTINGS opens with no box over it and draws whole (settings-missing.png, its middle
# hardly black, as settings-back.png once the device plays) and closes again.
# Plugged in, the program plays through the saved device on its own, LIVE as it was, and the
# banner says no more of it. The settings file names the saved device throughout, and after the
# quit. No framework assertion may be logged. Screenshots stay in OUT_DIR.
#
# usage: SavedDeviceEndToEnd.sh STANDALONE PLUG_IN OUT_DIR alone|beside   (needs Xvfb, xdotool, ImageMagick)
set -euo pipefail

source "$(dirname "$0")/../../support/EndToEnd.sh"

standalone=$1
plugin=$2
case=$4
e2e_begin "$3"

e2e_test_device "$plugin"
saved="A device that can be pulled out"
if [ "$case" = beside ]; then
    echo 'pcm.works { type null  hint { show on  description "A working device" } }' >> "$HOME/.asoundrc"
fi

settingsFile="$HOME/.config/GRAVLOK/GRAVLOK.settings"
names_saved() { grep -q "audioOutputDeviceName=\"$saved\"" "$settingsFile"; }
cat > "$settingsFile" << XML
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="recordingsFolderPrompted" val="1"/>
  <VALUE name="shouldMuteInput" val="0"/>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="ALSA" audioOutputDeviceName="$saved" audioInputDeviceName="$saved"
                 audioDeviceRate="48000.0" audioDeviceBufferSize="256" audioDeviceInChans="1"
                 audioDeviceOutChans="11"/>
  </VALUE>
</PROPERTIES>
XML

rm "$device/present"
e2e_xserver 1280x1024
e2e_start "$standalone"

if [ "$case" = beside ]; then
    wait_until "the log does not say what plays in the saved device's place" \
        grep -q "$saved is not connected: playing through A working device." "$out/standalone.log"
else
    wait_until "the log does not say that there is nothing to play through" \
        grep -q "$saved is not connected: nothing to play through." "$out/standalone.log"
fi
status_shot missing

boxes() { xdotool search --onlyvisible --name '^Error when trying to open audio device!$' 2>/dev/null || true; }
settings_open() { shot "$1"; awk -v d="$(difference "$out/$1.png" "$out/missing.png")" 'BEGIN { exit !(d != "" && d > 0.08) }'; }
page_closed() { shot closed; awk -v d="$(difference "$out/closed.png" "$out/missing.png")" 'BEGIN { exit !(d != "" && d < 0.04) }'; }

banner_click 920 24   # SETTINGS
wait_until "SETTINGS did not open the page" settings_open settings-missing
sleep 2
shot settings-missing
[ -z "$(boxes)" ] || fail "a box covers the page while the saved device is missing"
names_saved || fail "the settings file no longer names the saved device"
xdotool key Escape
wait_until "Escape did not close the settings page" page_closed

touch "$device/present"
plugged=$(date +%s.%N)
wait_for 60 "the program does not play through the saved device once it is plugged in" device_sounds
echo "playing through the saved device $(seconds_since "$plugged") s after it was plugged in"
wait_until "the banner still says that the saved device is missing" status_differs back "$out/missing-status.png"

banner_click 920 24
wait_until "SETTINGS did not open the page again" settings_open settings-back
sleep 2
shot settings-back
[ -z "$(boxes)" ] || fail "a box covers the page with the saved device playing"

# The page's middle (where a box stood, which a picture of the window alone shows black) is drawn:
# hardly any of it black, as with the device playing.
for name in settings-missing settings-back; do
    crop "$out/$name.png" "$out/$name-middle.png" 180 280 640 200
    black=$(convert "$out/$name-middle.png" -colorspace gray -threshold 2% -format "%[fx:1-mean]" info:)
    echo "$name: $black of the page's middle black"
    awk -v b="$black" 'BEGIN { exit !(b < 0.3) }' || fail "the page's middle is black ($name.png)"
done
xdotool key Escape
e2e_quit
names_saved || fail "the quit's settings do not name the saved device"
echo "PASS"
