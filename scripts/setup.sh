#!/usr/bin/env bash
# Installs every Debian package the build, the tests, the benchmarks and the demo need, and makes
# Debian's source packages reachable (the Windows builds compile libpng and libjpeg from them).
# Idempotent and non-interactive; runs as root or through sudo.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config git
    clang libclang-rt-14-dev
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    juce-modules-source fst-dev
    libasound2-dev libx11-dev libxext-dev libxrandr-dev libxinerama-dev libxcursor-dev libxcomposite-dev
    libfreetype-dev libfontconfig-dev libpng-dev libjpeg-dev zlib1g-dev
    xvfb xauth
    # A window manager for the end-to-end tests of how the plug-in's windows stack over a host's.
    openbox
    # Windows builds: the MinGW-w64 cross compiler (posix threads), its zlib, and Wine to run them.
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-x86-64-dev libz-mingw-w64-dev
    wine wine64 dpkg-dev
    # Benchmarks only: the references they are measured against, and a General MIDI soundfont.
    libfftw3-dev libfluidsynth-dev timgm6mb-soundfont
)

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done

# Source entries for the same archives and suites as the binary ones, so that `apt-get source`
# finds the versions installed here.
has_sources() {
    grep -qsE '^[[:space:]]*(deb-src[[:space:]]|Types:.*deb-src)' /etc/apt/sources.list \
        /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources
}
source_entries() {
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
        sed -e 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources
    elif [ -f /etc/apt/sources.list ]; then
        sed -n -e 's/^[[:space:]]*deb[[:space:]]\+\(.*debian.*\)$/deb-src \1/p' /etc/apt/sources.list
    fi
}
new_sources=""
has_sources || new_sources=$(source_entries)

[ ${#missing[@]} -eq 0 ] && [ -z "$new_sources" ] && exit 0

sudo_prefix=()
[ "$(id -u)" -eq 0 ] || sudo_prefix=(sudo)
export DEBIAN_FRONTEND=noninteractive
if [ -n "$new_sources" ]; then
    source_list=/etc/apt/sources.list.d/debian-sources.list
    grep -q '^Types:' <<<"$new_sources" && source_list=${source_list%.list}.sources
    "${sudo_prefix[@]}" tee "$source_list" >/dev/null <<<"$new_sources"
fi
"${sudo_prefix[@]}" apt-get update -qq
[ ${#missing[@]} -eq 0 ] || "${sudo_prefix[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
