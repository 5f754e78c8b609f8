#!/bin/sh
# fix-turtle.sh BUNDLE: three corrections to the plug-in description the framework's helper writes.
# - It gives the company's homepage and mailbox as empty links "<>"; the company has neither.
# - It gives an enumeration's scale points in the parameter's normalised 0..1 values, where the
#   range around them is in plain values: a host that picks a label would send the wrong value.
# - It offers one preset per program, and the plug-in's one program does nothing: a host would
#   list a "Default" that changes nothing. The presets live in the editor, so none is offered.
set -eu
bundle=$1
awk '
    /^plug:/                        { minimum = 0; maximum = 1; enumeration = 0 }
    /<> ;$/                         { next }
    /^\tlv2:minimum /               { minimum = $2 + 0 }
    /^\tlv2:maximum /               { maximum = $2 + 0 }
    /lv2:enumeration/ && !/toggled/ { enumeration = 1 }
    enumeration && /^\t\trdf:value / {
        printf "\t\trdf:value %.5g ;\n", minimum + ($2 + 0) * (maximum - minimum)
        next
    }
    { print }
' "$bundle/dsp.ttl" > "$bundle/dsp.ttl.tmp"
mv "$bundle/dsp.ttl.tmp" "$bundle/dsp.ttl"

# Each preset is one statement from its subject line to the line that ends in " .".
awk '
    /^<[^>]*:preset[0-9]+>$/ { preset = 1 }
    preset                   { if (/ \.$/) preset = 0; next }
    { print }
' "$bundle/manifest.ttl" > "$bundle/manifest.ttl.tmp"
mv "$bundle/manifest.ttl.tmp" "$bundle/manifest.ttl"
