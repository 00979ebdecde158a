#!/usr/bin/env bash
# Cross-builds the plug-in for Windows x64 with Debian's MinGW-w64 in build-windows/:
# the VST3 bundle, the standalone app, ondrel-render.exe and the .zip package, all
# statically linked; the zip is the same bytes from the same commit. The static
# dependencies come from scripts/windows/build-deps.sh (built once, then cached
# outside the checkout).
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
# The zip is made here from the install rules of cmake/Windows.cmake, not by CPack,
# whose member order is the file system's: members in name order, all dated at the
# commit, without extra fields.
make_zip() {
    local name stage=build-windows/zip-stage
    name="$(sed -n 's/^set(CPACK_PACKAGE_FILE_NAME "\(.*\)")$/\1/p' build-windows/CPackConfig.cmake)"
    rm -rf "$stage" build-windows/*.zip
    cmake --install build-windows --prefix "$stage/$name" > /dev/null
    find "$stage" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
    (cd "$stage" && find "$name" | sort | zip -q -X -@ "../$name.zip")
    rm -rf "$stage"
    zip="build-windows/$name.zip"
}
# It holds the three programs and the README, in one folder.
check_zip() {
    local files
    files="$(unzip -Z1 "$zip" | grep -v '/$' | sed 's|^[^/]*/||' | sort | paste -sd'|' -)"
    [ "$files" = "README.txt|Zelvarin Ondrel 4.1.exe|Zelvarin Ondrel 4.1.vst3/Contents/x86_64-win/Zelvarin Ondrel 4.1.vst3|ondrel-render.exe" ] ||
        { echo "build-windows.sh: the zip holds the wrong files: $files" >&2; exit 1; }
}
make_zip
check_zip
echo "$zip"
