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

# PipeWire's ALSA plug-in, which the tests name in a .asoundrc of their own: unpacked beside the
# sources, never installed (installed, it becomes ALSA's default device for every program and test).
pipewireAlsa="$(cd "$(dirname "$0")/.." && pwd)/.deps/pipewire-alsa"
if ! compgen -G "$pipewireAlsa/usr/lib/*/alsa-lib/libasound_module_pcm_pipewire.so" > /dev/null; then
    version=$(dpkg-query -W -f='${Version}' pipewire)
    download=$(mktemp -d)
    echo "Unpacking pipewire-alsa $version into $pipewireAlsa"
    (cd "$download" && { apt-get download "pipewire-alsa=$version" 2>/dev/null \
        || { $sudo apt-get update && apt-get download "pipewire-alsa=$version"; }; })
    mkdir -p "$pipewireAlsa"
    dpkg -x "$download"/pipewire-alsa_*.deb "$pipewireAlsa"
    rm -rf "$download"
fi
