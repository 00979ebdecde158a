#!/usr/bin/env bash
# Makes the release artefacts in dist/ from one Release build in build-package/
# (no tests, no benchmarks):
#   zelvarin-ondrel_<version>_amd64.deb             Debian 12 / Ubuntu 23.04 and later, on Debian's libraries
#   zelvarin-ondrel-<version>-linux-x86_64.tar.gz   portable: glibc 2.35 and later, with install.sh for ~/
#   zelvarin-ondrel-<version>-source.tar.gz         the tracked files (git archive)
# with SHA256SUMS, BUILDINFO (what they were built with) and lintian.txt (lintian's
# findings on the .deb; no errors allowed).
#
# The portable binaries carry the codec, image and font libraries inside them
# (ONDREL_PORTABLE); the .deb's are the same objects linked against Debian's shared
# libraries. From the same commit with the same Debian packages, the artefacts are
# the same bytes (scripts/check-reproducible.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/release-environment.sh

app=zelvarin-ondrel
build=build-package
dist=dist
# The portable build runs where glibc is this old (Ubuntu 22.04's) or newer...
glibc_floor=2.35
# ...and may link only the C and C++ runtimes and ALSA, and open only X11 libraries.
portable_may_link='ld-linux-x86-64\.so\.2|lib(c|m|dl|pthread|rt)\.so\.[0-9]+|libstdc\+\+\.so\.6|libgcc_s\.so\.1|libasound\.so\.2'
portable_may_open='libX[A-Za-z0-9]*\.so\.[0-9]+'
# The Debian packages whose versions decide the artefacts' bytes (dist/BUILDINFO).
build_packages=(gcc-12 g++-12 binutils libc6-dev libstdc++-12-dev cmake ninja-build pkg-config dpkg-dev
    juce-modules-source libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg62-turbo-dev
    libfreetype-dev libasound2-dev zlib1g-dev libcli11-dev)

fail() { echo "package.sh: $*" >&2; exit 1; }

scripts/install-deps.sh file lintian mandoc dpkg-dev

# The manual pages are hand-written roff: no warnings allowed.
mandoc -T lint -W warning docs/man/*.1

export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$PWD")}"
export CCACHE_NOHASHDIR=1

portable_deps="$(scripts/portable/build-deps.sh)"

# Same compiler flags as scripts/build.sh (so ccache serves them); only the links
# get Debian's hardening. The two variants differ in their links alone.
hardening="-Wl,-z,relro -Wl,-z,now"
configure() {
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DONDREL_BUILD_TESTS=OFF -DONDREL_BUILD_BENCHMARKS=OFF \
        -DONDREL_WARNINGS_AS_ERRORS="${ONDREL_WARNINGS_AS_ERRORS:-OFF}" \
        -DCMAKE_EXE_LINKER_FLAGS="$hardening" \
        -DCMAKE_SHARED_LINKER_FLAGS="$hardening" \
        -DCMAKE_MODULE_LINKER_FLAGS="$hardening" \
        -DONDREL_PORTABLE_DEPS="$portable_deps" \
        "$@" > "$build/configure.log"
}
build_products() {
    with_caller_locale cmake --build "$build" --target Ondrel_VST3 Ondrel_LV2 Ondrel_Standalone ondrel-render ondrel_compressed_docs
}
version_field() { sed -n "s/^constexpr const char\* $1 = \"\(.*\)\";/\1/p" "$build/generated/OndrelVersion.h"; }

#==============================================================================
# The portable build, installed into the tarball's tree and measured.
mkdir -p "$build"
configure -DONDREL_PORTABLE=ON
build_products

version="$(version_field version)"
revision="$(version_field revision)"
portable="$app-$version-linux-x86_64"
rm -rf "$dist" "$build/portable"
mkdir -p "$dist"

stage="$build/portable/$portable"
cmake --install "$build" --prefix "$stage" --strip > /dev/null

# The pages keep their folder and images where they are installed: every link works there.
scripts/check-links.sh "$stage/share/doc/$app" > /dev/null ||
    fail "the installed documentation has broken links (above)"

binaries=("$stage/bin/$app" "$stage/bin/ondrel-render" "$stage"/lib/vst3/*.vst3/Contents/*/*.so "$stage"/lib/lv2/*.lv2/*.so)
scripts/abi-floor.sh "${binaries[@]}" > "$build/abi-floor.env"
abi() { sed -n "s/^$1=//p" "$build/abi-floor.env"; }

check_portable_abi() {
    local extra
    [ "$(printf '%s\n' "$(abi glibc)" "$glibc_floor" | sort -V | tail -n 1)" = "$glibc_floor" ] ||
        fail "the portable binaries need glibc $(abi glibc), newer than $glibc_floor"
    extra="$(abi needed | tr ' ' '\n' | grep -vxE "$portable_may_link" || true)"
    [ -z "$extra" ] || fail "the portable binaries link libraries a bare system may lack: $extra"
    extra="$(abi runtime | tr ' ' '\n' | grep -vxE "$portable_may_open" || true)"
    [ -z "$extra" ] || fail "the portable binaries open libraries a bare system may lack: $extra"
}
# The libraries linked in stay private: a host's own libpng or FreeType must never
# be bound to our copies.
check_nothing_linked_in_is_exported() {
    local ours module leaked
    ours="$(nm --defined-only --extern-only "$portable_deps"/lib/*.a 2> /dev/null | awk 'NF == 3 { print $3 }' | sort -u)"
    for module in "${binaries[@]}"; do
        leaked="$(nm -D --defined-only "$module" | awk '{ print $3 }' | sed 's/@.*//' | sort -u | comm -12 - <(echo "$ours") | head -n 5)"
        [ -z "$leaked" ] || fail "$(basename "$module") exports the static libraries' symbols: $leaked"
    done
}
check_portable_abi
check_nothing_linked_in_is_exported

# The Debian package of each library the framework opens itself (dpkg-shlibdeps
# only sees linked ones).
package_of() {
    local path
    path="$(ldconfig -p | awk -v so="$1" '$1 == so && /x86-64/ { print $NF; exit }')"
    # The dynamic loader is not in ldconfig's cache.
    [ -n "$path" ] || path="/lib64/$1"
    { dpkg -S "$path" || dpkg -S "$(readlink -f "$path")"; } 2> /dev/null | head -n 1 | cut -d: -f1
}
packages_of() {
    local soname package
    for soname in "$@"; do
        package="$(package_of "$soname" || true)"
        [ -n "$package" ] || fail "no Debian package provides $soname here"
        echo "$package"
    done | sort -u
}
runtime_packages="$(packages_of $(abi runtime))"

#==============================================================================
# The portable tarball: the install tree, install.sh and a README with what the
# system needs.
install -m 755 packaging/portable/install.sh "$stage/"
indented() { fold -s -w 72 | sed -e 's/^/    /' -e 's/ *$//'; }
readme="$(cat packaging/portable/README.in)"
readme="${readme//@VERSION@/$version}"
readme="${readme//@REVISION@/$revision}"
readme="${readme//@GLIBC@/$(abi glibc)}"
readme="${readme//@LIBSTDCXX@/$(abi libstdcxx)}"
readme="${readme//@CXXABI@/$(abi cxxabi)}"
readme="${readme//@NEEDED@/$(abi needed | indented)}"
readme="${readme//@RUNTIME@/$(abi runtime | indented)}"
readme="${readme//@PACKAGES@/$(packages_of $(abi needed) $(abi runtime) | grep -vx libc6 | paste -sd' ' -)}"
printf '%s\n' "$readme" > "$stage/README"

# Members sorted, owned by root, dated at the commit, with one set of permissions.
reproducible_tar() {
    tar --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$SOURCE_DATE_EPOCH" \
        --mode='u+rwX,go+rX,go-w' --format=gnu "$@"
}
reproducible_tar -C "$build/portable" -cf - "$portable" | gzip -9 -n > "$dist/$portable.tar.gz"

#==============================================================================
# The .deb: the same objects linked against Debian's libraries.
configure -DONDREL_PORTABLE=OFF \
    -DONDREL_DEB_RUNTIME_DEPENDS="$(echo "$runtime_packages" | paste -sd, - | sed 's/,/, /g')"
build_products
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$PWD/$dist" > "$build/cpack-deb.log" ||
    { cat "$build/cpack-deb.log" >&2; exit 1; }
rm -rf "$dist/_CPack_Packages"
deb="$(ls "$dist"/*.deb)"
lintian --fail-on error --display-info "$deb" > "$dist/lintian.txt" || { cat "$dist/lintian.txt" >&2; exit 1; }

#==============================================================================
# The source release: the committed tree, REVISION filled in by git archive.
if [ -n "$(git status --porcelain --untracked-files=no 2> /dev/null)" ]; then
    echo "package.sh: note: uncommitted changes are not in the source release" >&2
fi
git -c tar.umask=0022 archive --format=tar --prefix="$app-$version/" HEAD | gzip -9 -n > "$dist/$app-$version-source.tar.gz"

#==============================================================================
# Nothing may carry the build machine's folders.
check_no_build_paths() {
    if grep -rlaF -e "$PWD" "$1" 2> /dev/null; then
        fail "the files above carry the build folder $PWD"
    fi
}
check_no_build_paths "$stage"
unpacked="$(mktemp -d)"
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
check_no_build_paths "$unpacked"

# The installed paths that --help and the manual pages name are in the package.
for path in $({ "$stage/bin/ondrel-render" --help; cat docs/man/*.1; } | grep -o '/usr/[A-Za-z0-9/._-]*' | sort -u); do
    [ -e "$unpacked$path" ] || fail "$path is named in --help or a manual page but not in the package"
done

# What decides the bytes, for whoever rebuilds them (docs/install.md).
{
    echo "revision: $(git rev-parse HEAD 2> /dev/null || echo "$revision")"
    echo "SOURCE_DATE_EPOCH: $SOURCE_DATE_EPOCH"
    echo "system: $(. /etc/os-release && echo "$PRETTY_NAME"), $(uname -m)"
    echo "packages:"
    dpkg-query -W -f='  ${Package} ${Version}\n' "${build_packages[@]}"
    echo "static libraries of the portable build (Debian source packages):"
    ls -1 "$(dirname "$portable_deps")"/sources/*/ | grep -E '\.dsc$|\.orig\.tar\.' | sed 's/^/  /'
} > "$dist/BUILDINFO"

(cd "$dist" && sha256sum -- *.deb *.tar.gz > SHA256SUMS)
echo
echo "portable build: glibc $(abi glibc), GLIBCXX_$(abi libstdcxx); links $(abi needed)"
echo "lintian: $(grep -c '^W: ' "$dist/lintian.txt" || true) warnings, no errors (dist/lintian.txt)"
ls -l "$dist"
