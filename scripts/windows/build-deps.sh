#!/usr/bin/env bash
# Builds the static Windows x64 libraries that Debian's JUCE and ondrel-render need
# (libjpeg-turbo, libpng, ogg, vorbis, flac, libebur128, GoogleTest) from Debian's
# source packages with the MinGW-w64 toolchain, into a cached prefix outside the
# checkout, keyed by the source versions, the compiler and this script.
# Prints the prefix on stdout (everything else goes to stderr).
#
# ONDREL_WINDOWS_CACHE: the cache folder (default /var/cache/ondrel-mingw-deps).
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
toolchain="$root/cmake/toolchains/mingw-w64-x86_64.cmake"
cache="${ONDREL_WINDOWS_CACHE:-/var/cache/ondrel-mingw-deps}"
sources="$cache/sources"
packages=(libjpeg-turbo libpng1.6 libogg libvorbis flac libebur128)

log() { echo "build-deps: $*" >&2; }
# ensure_deb_src, fetch_source, unpack_source
source "$root/scripts/lib/debian-sources.sh"

cmake_build() {
    local name="$1" source="$2"
    shift 2
    log "building $name"
    cmake -S "$source" -B "$work/build-$name" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DONDREL_WINDOWS_DEPS="$prefix" \
        -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
        -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DBUILD_SHARED_LIBS=OFF \
        "$@" > "$work/$name.log" 2>&1 || { tail -30 "$work/$name.log" >&2; exit 1; }
    cmake --build "$work/build-$name" --target install >> "$work/$name.log" 2>&1 || { tail -30 "$work/$name.log" >&2; exit 1; }
}

ensure_deb_src
for p in "${packages[@]}"; do
    fetch_source "$p"
done

key_input() {
    for p in "${packages[@]}"; do
        (cd "$sources/$p" && ls)
    done
    x86_64-w64-mingw32-g++-posix --version | head -1
    dpkg-query -W -f='${Version}\n' libz-mingw-w64-dev googletest
    cat "$0" "$root/scripts/lib/debian-sources.sh" | sha256sum
    sha256sum < "$toolchain"
}
key="$(key_input | sha256sum | cut -c1-16)"
prefix="$cache/$key"

if [ -f "$prefix/.complete" ]; then
    log "cached: $prefix"
    echo "$prefix"
    exit 0
fi

work="$cache/work-$key"
rm -rf "$prefix" "$work"
mkdir -p "$work"
zlib_a=/usr/x86_64-w64-mingw32/lib/libz.a
zlib_include=/usr/x86_64-w64-mingw32/include

unpack_source libjpeg-turbo "$work/libjpeg-turbo"
cmake_build libjpeg-turbo "$work/libjpeg-turbo" -DENABLE_SHARED=OFF -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF
# JUCE compiles the loader with JPEG_INTERNALS, and includes jpeglib.h inside a
# namespace after windows.h, where the RPC headers' boolean is out of reach.
cp "$work/libjpeg-turbo/jpegint.h" "$prefix/include/"
sed -i 's/^#ifndef __RPCNDR_H__/#if 1/' "$prefix/include/jconfig.h"

unpack_source libpng1.6 "$work/libpng"
cmake_build libpng "$work/libpng" -DPNG_SHARED=OFF -DPNG_EXECUTABLES=OFF -DPNG_TESTS=OFF \
    -DZLIB_LIBRARY="$zlib_a" -DZLIB_INCLUDE_DIR="$zlib_include"

unpack_source libogg "$work/libogg"
cmake_build libogg "$work/libogg" -DINSTALL_DOCS=OFF
unpack_source libvorbis "$work/libvorbis"
cmake_build libvorbis "$work/libvorbis" -DOGG_ROOT="$prefix"
unpack_source flac "$work/flac"
cmake_build flac "$work/flac" -DBUILD_CXXLIBS=OFF -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF \
    -DBUILD_TESTING=OFF -DBUILD_DOCS=OFF -DINSTALL_MANPAGES=OFF -DWITH_STACK_PROTECTOR=OFF -DWITH_OGG=ON

unpack_source libebur128 "$work/libebur128"
cmake_build libebur128 "$work/libebur128" -DENABLE_INTERNAL_QUEUE_H=ON

cmake_build googletest /usr/src/googletest -DBUILD_GMOCK=OFF -Dgtest_force_shared_crt=ON

touch "$prefix/.complete"
rm -rf "$work"
log "built: $prefix"
echo "$prefix"
