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
packages=(libjpeg-turbo libpng1.6 libogg libvorbis flac libebur128)
key_extra() {
    x86_64-w64-mingw32-g++-posix --version | head -1
    dpkg-query -W -f='${Version}\n' libz-mingw-w64-dev googletest
    sha256sum < "$toolchain"
}
source "$root/scripts/lib/static-deps.sh"

start_prefix
cmake_args=(-DCMAKE_TOOLCHAIN_FILE="$toolchain" -DONDREL_WINDOWS_DEPS="$prefix")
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

build_audio_codecs -DWITH_STACK_PROTECTOR=OFF

unpack_source libebur128 "$work/libebur128"
cmake_build libebur128 "$work/libebur128" -DENABLE_INTERNAL_QUEUE_H=ON

cmake_build googletest /usr/src/googletest -DBUILD_GMOCK=OFF -Dgtest_force_shared_crt=ON

finish_prefix
