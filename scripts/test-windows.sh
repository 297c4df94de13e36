#!/usr/bin/env bash
# The Windows stage of the tests: cross-builds the Windows plug-ins, the headless host, the demo tools
# and the engine, effects and platform tests (build-windows/), then runs under Wine the test programs,
# the check of the DLLs the binaries import, both plug-in formats created and destroyed many times by
# several Windows hosts at once, and both formats loaded by the Windows host, whose report and renders
# must equal the Linux build's and whose editor must show what the Linux editor shows (build/, whose
# host, plug-ins and demo tool are built here when missing). Wine runs headless on a private Xvfb
# display, which the Linux editor uses too, with a Wine prefix inside build-windows/; both are stopped
# when the script ends.
#
#     JOBS=4 scripts/test-windows.sh     # alone; scripts/test.sh runs it after the Linux builds
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
scripts/setup.sh

jobs=${JOBS:-$(nproc)}
linux_build=$root/build
windows_build=$root/build-windows

step() { echo "== windows: $*"; }

step "cross build"
scripts/build-windows.sh

step "Linux host, plug-ins and demo tool to compare with"
[ -f "$linux_build/CMakeCache.txt" ] || cmake -S . -B "$linux_build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$linux_build" -j"$jobs" --target sampler_host QuiltonZezuduv_VST3 QuiltonZezuduv_VST make_demo_instrument

step "private display and Wine prefix"
run_dir=$(mktemp -d)
xvfb_pid=""
export WINEPREFIX=$windows_build/wine-prefix WINEDEBUG=-all
# No installers for .NET and HTML components; no debugger waiting on a crashed program.
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
stop_wine() {
    [ -d "$WINEPREFIX" ] && wineserver -k 2>/dev/null || true
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    rm -rf "$run_dir"
}
trap stop_wine EXIT

# A free display from :100 on (JUCE falls back to :0 when DISPLAY is unset, so other programs on this
# machine must not find ours there). Xvfb refuses a display whose lock another server holds, and
# writes the number to the pipe once it accepts connections.
mkfifo "$run_dir/display"
display_number=""
for candidate in $(seq 100 199); do
    Xvfb ":$candidate" -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$run_dir/display" \
        >"$run_dir/xvfb.log" 2>&1 &
    xvfb_pid=$!
    if read -r -t 30 display_number <"$run_dir/display"; then
        break
    fi
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
    display_number=""
done
if [ -z "$display_number" ]; then
    cat "$run_dir/xvfb.log" >&2
    echo "windows: Xvfb did not start" >&2
    exit 1
fi
export DISPLAY=:$display_number
if ! wine wineboot -u >"$run_dir/wineboot.log" 2>&1 || ! wineserver -w; then
    cat "$run_dir/wineboot.log" >&2
    echo "windows: the Wine prefix $WINEPREFIX could not be set up" >&2
    exit 1
fi

step "tests under Wine"
ctest --test-dir "$windows_build" --output-on-failure -j"$jobs"
