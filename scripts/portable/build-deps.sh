#!/usr/bin/env bash
# Builds the static, position-independent libraries that the portable tarball's
# programs and plug-ins carry inside them (zlib, libpng, libjpeg-turbo, FreeType, ogg,
# vorbis, flac) from Debian's source packages, into a cached prefix outside the
# checkout, keyed by the source versions, the compiler and this script. Debian's own
# static archives cannot go into a shared object: they are not position-independent.
# Prints the prefix on stdout (everything else goes to stderr).
#
# ONDREL_PORTABLE_CACHE: the cache folder (default /var/cache/ondrel-portable-deps).
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
cache="${ONDREL_PORTABLE_CACHE:-/var/cache/ondrel-portable-deps}"
packages=(zlib libpng1.6 libjpeg-turbo freetype libogg libvorbis flac)
key_extra() { gcc --version | head -1; }
source "$root/scripts/lib/static-deps.sh"

start_prefix
cmake_args=(-DCMAKE_C_FLAGS="-fstack-protector-strong" -DCMAKE_POSITION_INDEPENDENT_CODE=ON
    -DCMAKE_INSTALL_LIBDIR=lib -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF)

# Debian's zlib source leaves out what its CMake build names: its own script builds it.
log "building zlib"
unpack_source zlib "$work/zlib"
(cd "$work/zlib" && CC="ccache gcc" CFLAGS="-O2 -fPIC -fstack-protector-strong" ./configure --static --prefix="$prefix" &&
    make -j"$(nproc)" install) > "$work/zlib.log" 2>&1 || { tail -30 "$work/zlib.log" >&2; exit 1; }
zlib=(-DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include")

unpack_source libpng1.6 "$work/libpng"
cmake_build libpng "$work/libpng" -DPNG_SHARED=OFF -DPNG_EXECUTABLES=OFF -DPNG_TESTS=OFF "${zlib[@]}"

unpack_source libjpeg-turbo "$work/libjpeg-turbo"
# libjpeg-turbo reads a relative library folder against its own idea of the prefix.
cmake_build libjpeg-turbo "$work/libjpeg-turbo" -DENABLE_SHARED=OFF -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF \
    -DCMAKE_INSTALL_LIBDIR="$prefix/lib"

unpack_source freetype "$work/freetype"
cmake_build freetype "$work/freetype" -DFT_REQUIRE_ZLIB=ON -DFT_REQUIRE_PNG=ON \
    -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_BROTLI=ON -DFT_DISABLE_HARFBUZZ=ON \
    -DPNG_LIBRARY="$prefix/lib/libpng16.a" -DPNG_PNG_INCLUDE_DIR="$prefix/include" "${zlib[@]}"

build_audio_codecs

finish_prefix
