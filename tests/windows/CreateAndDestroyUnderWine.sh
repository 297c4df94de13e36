#!/usr/bin/env bash
# One plug-in format of the Windows build created and destroyed many times under Wine, by several
# Windows hosts at once, as a host does when it opens and closes projects: every host must report and
# go through all its cycles within the time limit. An instance's threads end while it is destroyed,
# and threads of the plug-in that end together must not deadlock in their exit (a hang that showed in
# about one destruction in a hundred); the limit turns such a hang into a failure.
#
# Usage: CreateAndDestroyUnderWine.sh WINE HOST PLUGIN PROCESSES CYCLES LIMIT-SECONDS WORK
# Environment: WINEPREFIX (and DISPLAY), as scripts/test-windows.sh sets them.
set -euo pipefail
[ $# -eq 7 ] || { echo "usage: $0 WINE HOST PLUGIN PROCESSES CYCLES LIMIT-SECONDS WORK" >&2; exit 2; }
wine=$1 host=$2 plugin=$3 processes=$4 cycles=$5 limit=$6 work=$7
[ -n "${WINEPREFIX:-}" ] || { echo "WINEPREFIX is not set: run the Windows tests through scripts/test-windows.sh" >&2; exit 2; }

# The plug-in alone in its folder and no settings file: no instrument to load, nothing written to the
# settings the other Wine tests use.
rm -rf "$work"
mkdir -p "$work/plugins"
cp -r "$plugin" "$work/plugins/"
rm -rf "$WINEPREFIX"/drive_c/users/*/AppData/Roaming/"Vorna Sampler Player"
name=$(basename "$plugin")

host_pids=()
for process in $(seq "$processes"); do
    (cd "$work" && exec timeout -k 10 "$limit" "$wine" "$host" --plugin "plugins/$name" --report \
        --cycles "$cycles" >"$work/host-$process.out" 2>&1) &
    host_pids+=($!)
done

failed=0
for process in $(seq "$processes"); do
    status=0
    wait "${host_pids[$((process - 1))]}" || status=$?
    output=$work/host-$process.out
    if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
        echo "host $process hung: still running after $limit s" >&2
        failed=1
    elif [ "$status" -ne 0 ] || ! grep -qE "^cycles: $cycles"$'\r?$' "$output"; then
        echo "host $process failed (exit status $status):" >&2
        tail -20 "$output" >&2
        failed=1
    fi
done
[ "$failed" -eq 0 ] || exit 1
echo "$processes hosts created and destroyed $name $((cycles + 1)) times each"
rm -rf "$work"
