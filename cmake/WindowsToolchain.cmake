# Cross-builds 64-bit Windows binaries on Debian with MinGW-w64 (posix thread model, which gives
# std::thread, std::mutex and atomic waits), runs them under Wine, and links every runtime library
# statically so that the plug-ins need no DLL beyond Windows' own.
#
# SAMPLER_WINDOWS_DEPS_PREFIX: where scripts/windows-deps.sh installed libpng, libjpeg and GoogleTest.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingw_triplet x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_triplet}-windres)
set(CMAKE_AR ${mingw_triplet}-gcc-ar-posix CACHE FILEPATH "Archiver")
set(CMAKE_RANLIB ${mingw_triplet}-gcc-ranlib-posix CACHE FILEPATH "Archive indexer")

set(SAMPLER_WINDOWS_DEPS_PREFIX "" CACHE PATH "Prefix of the cross-built libpng, libjpeg and GoogleTest")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES SAMPLER_WINDOWS_DEPS_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${mingw_triplet} ${SAMPLER_WINDOWS_DEPS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# Debian's JUCE is a source package with a native helper (juceaide) that runs as it is; its CMake
# package lives in the build machine's multiarch folder, which a Windows target does not search.
set(JUCE_DIR /usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5 CACHE PATH "Debian's JUCE CMake package")

# pkg-config sees only the Windows libraries.
set(ENV{PKG_CONFIG_LIBDIR} "${SAMPLER_WINDOWS_DEPS_PREFIX}/lib/pkgconfig:/usr/${mingw_triplet}/lib/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

set(static_runtime "-static -static-libgcc -static-libstdc++")
foreach(kind EXE SHARED MODULE)
    set(CMAKE_${kind}_LINKER_FLAGS_INIT "${static_runtime}")
    set(CMAKE_${kind}_LINKER_FLAGS_RELEASE_INIT "-s")
endforeach()

set(CMAKE_CROSSCOMPILING_EMULATOR wine)
# Tests are listed when they run, so that building never starts Wine.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
