#!/usr/bin/env bash
# Installs the Debian 12 packages GRAVLOK builds and tests with; does nothing when all are there.
set -euo pipefail

packages=(
    cmake ninja-build pkg-config g++ make
    juce-modules-source
    zlib1g-dev libpng-dev libjpeg-dev libflac-dev libvorbis-dev libogg-dev
    libasound2-dev libjack-jackd2-dev libdbus-1-dev libfreetype-dev libfontconfig1-dev
    libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libgl-dev
    libgtest-dev libbenchmark-dev
    xvfb xauth xdotool imagemagick
    jackd2 openbox x11-utils wmctrl
    pipewire pipewire-bin wireplumber pipewire-jack dbus-daemon
    libpulse0 libtdb1 libsoxr0 libspeexdsp1 libwrap0
    jalv serdi lilv-utils
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"

if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    $sudo apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

deps="$(cd "$(dirname "$0")/.." && pwd)/.deps"

unpack()   # folder, the file that tells it is there, packages (name=version)...
{
    local folder=$deps/$1 check=$2 download deb
    shift 2
    ! compgen -G "$folder/$check" > /dev/null || return 0
    download=$(mktemp -d)
    echo "Unpacking $* into $folder"
    (cd "$download" && { apt-get download "$@" 2>/dev/null || { $sudo apt-get update && apt-get download "$@"; }; })
    mkdir -p "$folder"
    for deb in "$download"/*.deb; do dpkg -x "$deb" "$folder"; done
    rm -rf "$download"
}

# Sound servers' ALSA plug-ins, which the tests name in a .asoundrc of their own, and a PulseAudio
# daemon the tests run privately: unpacked beside the sources, never installed. Installed, a plug-in
# becomes ALSA's default device for every program and test, and pulseaudio would replace a desktop's
# pipewire-pulse; its libraries above (libpulse0 to libwrap0) change nothing of the kind.
unpack pipewire-alsa "usr/lib/*/alsa-lib/libasound_module_pcm_pipewire.so" \
    "pipewire-alsa=$(dpkg-query -W -f='${Version}' pipewire)"
pulseVersion=$(dpkg-query -W -f='${Version}' libpulse0)
unpack pulseaudio "usr/lib/*/alsa-lib/libasound_module_pcm_pulse.so" \
    "pulseaudio=$pulseVersion" "pulseaudio-utils=$pulseVersion" libasound2-plugins
