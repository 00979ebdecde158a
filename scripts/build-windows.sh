#!/usr/bin/env bash
# Cross-builds the plug-in for Windows x64 with Debian's MinGW-w64 in build-windows/:
# the VST3 bundle, the standalone app, ondrel-render.exe and the .zip package, all
# statically linked. The static dependencies come from scripts/windows/build-deps.sh
# (built once, then cached outside the checkout).
#
# build-windows.sh [TARGET...]: builds these targets as well (the Windows tests).
# ONDREL_WARNINGS_AS_ERRORS=ON turns warnings in our own code into errors.
set -euo pipefail
cd "$(dirname "$0")/.."
# The commit's time for __DATE__ and the zip's file times; one umask and locale.
source scripts/lib/release-environment.sh

scripts/install-deps.sh \
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools libz-mingw-w64-dev \
    googletest dpkg-dev zip

export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$PWD")}"
export CCACHE_NOHASHDIR=1

deps="$(scripts/windows/build-deps.sh)"

cmake -S . -B build-windows -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchains/mingw-w64-x86_64.cmake" \
    -DONDREL_WINDOWS_DEPS="$deps" \
    -DJUCE_DIR="$(dirname "$(dpkg -L juce-modules-source | grep -m1 '/JUCEConfig.cmake$')")" \
    -DONDREL_WARNINGS_AS_ERRORS="${ONDREL_WARNINGS_AS_ERRORS:-OFF}" \
    ${ONDREL_LINUX_BUILD:+-DONDREL_LINUX_BUILD="$ONDREL_LINUX_BUILD"}

with_caller_locale cmake --build build-windows --target Ondrel_VST3 Ondrel_Standalone ondrel-render "$@"
(cd build-windows && cpack -G ZIP > cpack.log) || { cat build-windows/cpack.log; exit 1; }
ls build-windows/*.zip
