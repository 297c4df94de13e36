#!/usr/bin/env bash
# Runs every test: the release build (unit tests and the built plug-ins in the headless host), the
# Windows builds under Wine (scripts/test-windows.sh), the unit tests, the plug-ins and the host under
# AddressSanitizer with UndefinedBehaviorSanitizer, the unit tests under ThreadSanitizer, and each fuzz
# target for a bounded number of inputs.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

jobs=${JOBS:-$(nproc)}  # JOBS=N shares the machine with other builds
build() { # build-dir, cmake options...
    local dir=$1
    shift
    cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
    cmake --build "$dir" -j"$jobs"
}
summary=$(mktemp)
trap 'rm -f "$summary"' EXIT
run() { # build-dir, ctest options...
    local dir=$1
    shift
    ctest --test-dir "$dir" --output-on-failure -j"$jobs" "$@" | tee -a "$summary"
}

build build -DCMAKE_BUILD_TYPE=Release
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir build --output-on-failure -j"$jobs" | tee -a "$summary"

# Windows builds under Wine, compared with the release build above.
JOBS=$jobs scripts/test-windows.sh | tee -a "$summary"

# The plug-ins and the headless host are built with the sanitizers too: the end-to-end tests then run
# the plug-in's own threads against JUCE's hosting under AddressSanitizer.
build build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSAMPLER_SANITIZE=address,undefined
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir build-asan --output-on-failure -j"$jobs" |
    tee -a "$summary"

build build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSAMPLER_BUILD_PLUGINS=OFF -DSAMPLER_SANITIZE=thread
TSAN_OPTIONS=halt_on_error=1 run build-tsan

CC=clang CXX=clang++ build build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSAMPLER_BUILD_PLUGINS=OFF \
    -DSAMPLER_BUILD_TESTS=OFF -DSAMPLER_BUILD_FUZZ=ON
run build-fuzz

# One closing line over every configuration.
awk '/tests passed, [0-9]+ tests? failed out of/ { failed += $4; total += $NF }
     END { printf "all configurations: %d passed, %d failed\n", total - failed, failed }' "$summary"
