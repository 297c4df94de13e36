#!/usr/bin/env bash
# Cross-builds the libraries the Windows builds link that Debian ships for Linux only: libpng and
# libjpeg from Debian's source packages, GoogleTest from the googletest package's sources. Installs
# them into BUILD-DIR/deps/prefix and checks that they are the versions, with the same headers, as
# Debian's Linux packages of this machine. Does nothing when the prefix is complete.
#
# Usage: scripts/windows-deps.sh BUILD-DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=$(realpath -m "${1:?usage: scripts/windows-deps.sh BUILD-DIR}")
deps=$build_dir/deps
prefix=$deps/prefix
jobs=${JOBS:-$(nproc)}
[ -f "$prefix/.complete" ] && exit 0

fail() {
    echo "windows-deps: $*" >&2
    exit 1
}

rm -rf "$deps"
mkdir -p "$deps/src" "$prefix"

# Unpacks the newest source of a Debian source package that the archive serves into deps/src (an
# archive may list a security update whose source it does not carry); prints its folder.
unpack_source() { # source-package upstream-folder-prefix
    local version log=$deps/$1-source.log
    for version in $(apt-cache showsrc "$1" | sed -n 's/^Version: //p' | sort -rV | uniq); do
        if (cd "$deps/src" && apt-get source -qq "$1=$version") >>"$log" 2>&1; then
            local folder
            folder=$(find "$deps/src" -mindepth 1 -maxdepth 1 -type d -name "$2-*" | head -1)
            [ -n "$folder" ] || fail "no source folder $2-* after apt-get source $1=$version"
            echo "$folder"
            return
        fi
    done
    fail "apt-get source $1 found no version to fetch (scripts/setup.sh adds the deb-src entries):
$(tail -5 "$log")"
}

cmake_install() { # name source-folder cmake-options...
    local name=$1 source=$2
    shift 2
    local log=$deps/$name.log
    if ! { cmake -S "$source" -B "$deps/build/$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/WindowsToolchain.cmake" -DCMAKE_INSTALL_PREFIX="$prefix" \
        "$@" &&
        cmake --build "$deps/build/$name" -j"$jobs" --target install; } >"$log" 2>&1; then
        tail -30 "$log" >&2
        fail "building $name for Windows failed; log: $log"
    fi
}

same_file() { # built-header debian-header
    cmp -s "$1" "$2" || fail "$(basename "$1") differs from Debian's $2"
}

define_value() { # header macro
    sed -n "s/^#define[[:space:]]\+$2[[:space:]]\+//p" "$1" | head -1
}

png_source=$(unpack_source libpng1.6 libpng1.6)
cmake_install libpng "$png_source" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF
for header in png.h pngconf.h; do
    same_file "$prefix/include/$header" "/usr/include/libpng16/$header"
done

jpeg_source=$(unpack_source libjpeg-turbo libjpeg-turbo)
cmake_install libjpeg "$jpeg_source" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF
# JUCE's JPEG reader includes the library's internal header, which Debian installs with the others.
cp "$jpeg_source/jpegint.h" "$prefix/include/"
# windows.h, included before jpeglib.h, defines `boolean` through rpcndr.h; the library's guard would
# then leave out its own typedef, and JUCE's loader needs the library's.
sed -i '/^#ifndef __RPCNDR_H__/,/^#endif/{/^#ifndef __RPCNDR_H__/d;/^#endif/d}' "$prefix/include/jconfig.h"
for header in jpeglib.h jmorecfg.h jerror.h jpegint.h; do
    same_file "$prefix/include/$header" "/usr/include/$header"
done
linux_jconfig=$(find /usr/include -name jconfig.h -path '*linux-gnu*' | head -1)
for macro in JPEG_LIB_VERSION LIBJPEG_TURBO_VERSION; do
    [ "$(define_value "$prefix/include/jconfig.h" $macro)" = "$(define_value "$linux_jconfig" $macro)" ] ||
        fail "jconfig.h: $macro differs from Debian's $linux_jconfig"
done

cmake_install googletest /usr/src/googletest -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON
for library in gtest gmock; do
    diff -rq "$prefix/include/$library" "/usr/include/$library" >/dev/null ||
        fail "the $library headers differ from Debian's libgtest-dev/libgmock-dev"
done

touch "$prefix/.complete"
echo "windows-deps: libpng $(define_value "$prefix/include/png.h" PNG_LIBPNG_VER_STRING | tr -d \"), libjpeg-turbo" \
    "$(define_value "$prefix/include/jconfig.h" LIBJPEG_TURBO_VERSION), GoogleTest from /usr/src/googletest in $prefix"
