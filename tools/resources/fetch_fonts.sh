#!/usr/bin/env bash
# Remakes Resources/fonts/ from the npm packages that carry the open-licensed TTF files.
# Usage: tools/resources/fetch_fonts.sh   (needs npm and tar; reaches the npm registry)
set -euo pipefail

JOST_VERSION=0.4.2
MONTSERRAT_VERSION=0.4.2

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
out="$repo/Resources/fonts"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cd "$work"
npm pack --silent "@expo-google-fonts/jost@$JOST_VERSION" "@expo-google-fonts/montserrat@$MONTSERRAT_VERSION" >/dev/null
mkdir jost montserrat
tar xzf "expo-google-fonts-jost-$JOST_VERSION.tgz" -C jost
tar xzf "expo-google-fonts-montserrat-$MONTSERRAT_VERSION.tgz" -C montserrat

mkdir -p "$out"
cp jost/package/900Black/Jost_900Black.ttf               "$out/JostBlack.ttf"
cp montserrat/package/700Bold/Montserrat_700Bold.ttf     "$out/MontserratBold.ttf"
cp montserrat/package/300Light/Montserrat_300Light.ttf   "$out/MontserratLight.ttf"
cp montserrat/package/500Medium/Montserrat_500Medium.ttf "$out/MontserratMedium.ttf"

# One licence file for both families: their copyright lines, then the shared OFL 1.1 text.
{
    head -n 1 jost/package/LICENSE_FONT
    head -n 1 montserrat/package/LICENSE_FONT
    tail -n +2 jost/package/LICENSE_FONT
} > "$out/OFL.txt"

ls -l "$out"
