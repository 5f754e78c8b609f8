#!/bin/sh
# fix-turtle.sh DSP_TTL: two corrections to the plug-in description the framework's helper writes.
# - It gives the company's homepage and mailbox as empty links "<>"; the company has neither.
# - It gives an enumeration's scale points in the parameter's normalised 0..1 values, where the
#   range around them is in plain values: a host that picks a label would send the wrong value.
set -eu
ttl=$1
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
' "$ttl" > "$ttl.tmp"
mv "$ttl.tmp" "$ttl"
