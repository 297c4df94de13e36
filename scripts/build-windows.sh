#!/usr/bin/env bash
# Cross-builds the Windows x64 binaries into build-windows/ (MinGW-w64, cmake/WindowsToolchain.cmake):
# first the libraries from Debian's sources (scripts/windows-deps.sh), then the given targets, or
# everything. The Windows tests compare with the Linux release build in build/.
#
#     scripts/build-windows.sh [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
windows_build=$root/build-windows

scripts/windows-deps.sh "$windows_build"
cmake -S . -B "$windows_build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/WindowsToolchain.cmake" \
    -DSAMPLER_WINDOWS_DEPS_PREFIX="$windows_build/deps/prefix" \
    -DSAMPLER_LINUX_BUILD_DIR="$root/build" >/dev/null
targets=()
for target in "$@"; do targets+=(--target "$target"); done
cmake --build "$windows_build" -j"${JOBS:-$(nproc)}" "${targets[@]}"
