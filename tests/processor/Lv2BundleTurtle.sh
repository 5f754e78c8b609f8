#!/usr/bin/env bash
# Lv2BundleTurtle.sh BUNDLE URI: the bundle's Turtle files parse, describe the plug-in by its URI
# (never one relative to the bundle), hold no empty link and no preset (the one the framework writes
# does nothing), and lilv lists the plug-in from LV2_PATH.
set -euo pipefail
bundle=$(cd "$1" && pwd)
uri=$2

fail() { echo "FAIL: $*" >&2; exit 1; }

triples=$(mktemp)
trap 'rm -f "$triples"' EXIT

for name in manifest dsp ui; do
    file="$bundle/$name.ttl"
    [ -s "$file" ] || fail "no $name.ttl in $bundle"
    serdi -q -i turtle -o ntriples "$file" >> "$triples" || fail "$name.ttl does not parse"
    ! grep -n '<>' "$file" || fail "$name.ttl holds an empty link"
done

lv2="http://lv2plug.in/ns/lv2core#"
expect() { grep -qF -- "$1" "$triples" || fail "no triple: $1"; }
expect "<$uri> <http://www.w3.org/1999/02/22-rdf-syntax-ns#type> <${lv2}Plugin> ."
expect "<$uri> <http://usefulinc.com/ns/doap#name> \"GRAVLOK\" ."
expect "<$uri> <http://lv2plug.in/ns/extensions/ui#ui> <$uri:UI> ."
expect "<$uri:UI> <${lv2}optionalFeature> <http://lv2plug.in/ns/extensions/ui#noUserResize> ."
expect "<$uri:inputGain> <http://www.w3.org/2000/01/rdf-schema#label> \"Input\" ."

parameters=$(grep -cF "<http://www.w3.org/1999/02/22-rdf-syntax-ns#type> <${lv2}Parameter> ." "$triples")
[ "$parameters" -eq 102 ] || fail "$parameters parameters described, not 102"
writable=$(grep -cF "<$uri> <http://lv2plug.in/ns/ext/patch#writable> " "$triples")
[ "$writable" -eq 102 ] || fail "a host may set $writable parameters, not 102"
! grep -F "<http://lv2plug.in/ns/ext/presets#Preset>" "$triples" || fail "a preset is offered"
! grep -F "file://" "$triples" | grep -v "\.so>\|\.ttl>" || fail "a subject resolved against the bundle's path"

listed=$(LV2_PATH=$(dirname "$bundle") lv2ls)
[ "$listed" = "$uri" ] || fail "lv2ls lists '$listed'"
info=$(LV2_PATH=$(dirname "$bundle") lv2info "$uri")
grep -q "Has latency: *yes" <<< "$info" || fail "no latency port"
presets=$(awk '/^\tPresets:/ { listing = 1; sub(/^\tPresets:/, "") } listing { if ($0 == "") exit; print }' <<< "$info" | tr -d '[:space:]')
[ -z "$presets" ] || fail "lv2info lists presets: $presets"
echo "ok: $uri, $parameters parameters, $writable writable"
