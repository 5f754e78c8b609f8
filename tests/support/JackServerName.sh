# Sourced. JACK keeps a machine's server names in a registry of eight, and frees a dead server's
# entry only when a server of the same name registers again: a test server killed with its hung
# clients would hold its entry for good. So the tests take their names from a small pool, each
# held under a file lock while in use (the C++ JACK tests share it) and reclaimed by the next
# server of that name. Entries that servers of other names left (an older suite's, another
# checkout's) are freed first by jack_registry.py.

jack_server_name()   # sets JACK_DEFAULT_SERVER; the name is held until the script and its children end
{
    local dir="${TMPDIR:-/tmp}/gravlok-jack-names-$(id -u)" slot
    mkdir -p "$dir"
    for slot in 0 1 2 3; do
        exec {jack_name_lock}>> "$dir/$slot"
        if flock -n "$jack_name_lock"; then
            export JACK_DEFAULT_SERVER="gravlok-$slot"
            "$(dirname "${BASH_SOURCE[0]}")/jack_registry.py" || true
            return 0
        fi
        exec {jack_name_lock}>&-
    done
    # Every name busy: waits for the first.
    exec {jack_name_lock}>> "$dir/0"
    flock -w 300 "$jack_name_lock" || { echo "FAIL: no JACK server name came free" >&2; exit 1; }
    export JACK_DEFAULT_SERVER="gravlok-0"
    "$(dirname "${BASH_SOURCE[0]}")/jack_registry.py" || true
}
