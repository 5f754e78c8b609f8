#!/usr/bin/env bash
# The standalone program on a settings file cut short (441 bytes lost, as a crash mid-write leaves
# one), kept in a dotfiles folder behind a symbolic link: it starts, says in its log and in a box
# what it kept, keeps the cut file beside as GRAVLOK.settings.damaged, and on SIGTERM writes the
# settings through the link, the recordings folder still in them. Then on a damaged file that
# crashed every start. Screenshots stay in OUT_DIR.
#
# usage: DamagedSettingsEndToEnd.sh STANDALONE OUT_DIR   (needs Xvfb, xdotool, ImageMagick)
set -euo pipefail

source "$(dirname "$0")/../../support/EndToEnd.sh"

standalone=$1
e2e_begin "$2"
export JACK_DEFAULT_SERVER="gravlok-absent-$$-$RANDOM" JACK_NO_START_SERVER=1
e2e_xserver 1280x1024

dotfiles="$HOME/dotfiles"
mkdir -p "$dotfiles" "$HOME/takes"
rm "$HOME/.config/GRAVLOK/GRAVLOK.settings"
ln -s "$dotfiles/GRAVLOK.settings" "$HOME/.config/GRAVLOK/GRAVLOK.settings"
{
    printf '<?xml version="1.0" encoding="UTF-8"?>\n\n<PROPERTIES>\n'
    printf '  <VALUE name="recordingsFolderPrompted" val="1"/>\n'
    printf '  <VALUE name="recordingsFolderPath" val="%s"/>\n' "$HOME/takes"
    printf '  <VALUE name="windowX" val="40"/>\n  <VALUE name="windowY" val="30"/>\n'
    printf '  <VALUE name="filterState" val="%s"/>\n' "$(head -c 3000 /dev/urandom | base64 -w 0)"
    printf '</PROPERTIES>\n'
} > "$HOME/whole.settings"
head -c $(( $(stat -c %s "$HOME/whole.settings") - 441 )) "$HOME/whole.settings" > "$dotfiles/GRAVLOK.settings"
cp "$dotfiles/GRAVLOK.settings" "$HOME/cut.settings"

e2e_start "$standalone"
wait_until "nothing said of the cut file" grep -q "could not read its settings file whole: it was cut short" "$out/standalone.log"
grep -q "Kept from it: the recordings folder and the window's place" "$out/standalone.log" || fail "the log does not say what was kept"
cmp -s "$HOME/cut.settings" "$dotfiles/GRAVLOK.settings.damaged" || fail "the cut file was not kept beside as it was"
shot damaged-settings

expect_quit_on TERM
[ -L "$HOME/.config/GRAVLOK/GRAVLOK.settings" ] || fail "the settings file is no longer a link"
grep -q "name=\"recordingsFolderPath\" val=\"$HOME/takes\"" "$dotfiles/GRAVLOK.settings" || fail "the recordings folder was lost"
[ "$(ls -A "$dotfiles")" = "$(printf 'GRAVLOK.settings\nGRAVLOK.settings.damaged')" ] || fail "left beside: $(ls -A "$dotfiles")"

# Nesting the framework's reader recursed into once an unquoted value had ended its attribute, and
# a saved sound whose size it allocated before reading it: each ended every start before the
# window. Now the start goes on, says both and keeps the file beside.
rm "$dotfiles/GRAVLOK.settings.damaged"
{
    printf '<PROPERTIES><VALUE name="windowX" val="40"/><VALUE name="filterState" val="-1.A"/><X y=z"'
    printf '<B>%.0s' $(seq 30000)
    printf '"/></PROPERTIES>\n'
} > "$dotfiles/GRAVLOK.settings"
cp "$dotfiles/GRAVLOK.settings" "$HOME/hidden-nesting.settings"

e2e_start "$standalone"
wait_until "nothing said of the damaged file" grep -q "could not read its settings file whole: it is damaged" "$out/standalone.log"
grep -q "The saved sound could not be read" "$out/standalone.log" || fail "nothing said of the saved sound"
cmp -s "$HOME/hidden-nesting.settings" "$dotfiles/GRAVLOK.settings.damaged" || fail "the damaged file was not kept beside as it was"
shot hidden-nesting
expect_quit_on TERM
echo "PASS"
