#!/usr/bin/env bash
# Makes the three release artefacts in dist/ from a Release build in build-package/
# (no tests, no benchmarks):
#   zelvarin-ondrel_<version>_amd64.deb             Debian 12 / Ubuntu 22.04 and later
#   zelvarin-ondrel-<version>-linux-x86_64.tar.gz   portable, with install.sh for ~/
#   zelvarin-ondrel-<version>-source.tar.gz         the tracked files (git archive)
# and dist/lintian.txt, lintian's findings on the .deb (no errors allowed).
set -euo pipefail
cd "$(dirname "$0")/.."

app=zelvarin-ondrel
build=build-package
dist=dist

scripts/install-deps.sh file lintian mandoc

# The manual pages are hand-written roff: no warnings allowed.
mandoc -T lint -W warning docs/man/*.1

export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$PWD")}"
export CCACHE_NOHASHDIR=1

# Same compiler flags as scripts/build.sh (so ccache serves them); only the links
# get Debian's hardening.
hardening="-Wl,-z,relro -Wl,-z,now"
configure() {
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DONDREL_BUILD_TESTS=OFF -DONDREL_BUILD_BENCHMARKS=OFF \
        -DONDREL_WARNINGS_AS_ERRORS="${ONDREL_WARNINGS_AS_ERRORS:-OFF}" \
        -DCMAKE_EXE_LINKER_FLAGS="$hardening" \
        -DCMAKE_SHARED_LINKER_FLAGS="$hardening" \
        -DCMAKE_MODULE_LINKER_FLAGS="$hardening" \
        "$@" > "$build/configure.log"
}
mkdir -p "$build"
configure
cmake --build "$build" --target Ondrel_VST3 Ondrel_LV2 Ondrel_Standalone ondrel-render ondrel_compressed_docs

version="$(sed -n 's/^constexpr const char\* version = "\(.*\)";/\1/p' "$build/generated/OndrelVersion.h")"
revision="$(sed -n 's/^constexpr const char\* revision = "\(.*\)";/\1/p' "$build/generated/OndrelVersion.h")"
portable="$app-$version-linux-x86_64"
rm -rf "$dist" "$build/portable"
mkdir -p "$dist"

# The install tree, stripped: what the tarball carries and what gets measured.
stage="$build/portable/$portable"
cmake --install "$build" --prefix "$stage" --strip > /dev/null

# The pages keep their folder and images where they are installed: every link works there.
scripts/check-links.sh "$stage/share/doc/$app" > /dev/null ||
    { echo "package.sh: the installed documentation has broken links (above)" >&2; exit 1; }

binaries=("$stage/bin/$app" "$stage/bin/ondrel-render" "$stage"/lib/vst3/*.vst3/Contents/*/*.so "$stage"/lib/lv2/*.lv2/*.so)
scripts/abi-floor.sh "${binaries[@]}" > "$build/abi-floor.env"
abi() { sed -n "s/^$1=//p" "$build/abi-floor.env"; }

# The Debian package of each library the framework opens itself (dpkg-shlibdeps
# only sees linked ones).
package_of() {
    local path
    path="$(ldconfig -p | awk -v so="$1" '$1 == so && /x86-64/ { print $NF; exit }')"
    [ -n "$path" ] && dpkg -S "$(readlink -f "$path")" 2> /dev/null | head -n 1 | cut -d: -f1
}
runtime_packages=()
for soname in $(abi runtime); do
    package="$(package_of "$soname" || true)"
    [ -n "$package" ] || { echo "package.sh: no Debian package provides $soname here" >&2; exit 1; }
    runtime_packages+=("$package")
done
runtime_depends="$(printf '%s\n' "${runtime_packages[@]}" | sort -u | paste -sd, - | sed 's/,/, /g')"

# The .deb
configure -DONDREL_DEB_RUNTIME_DEPENDS="$runtime_depends"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$PWD/$dist" > "$build/cpack-deb.log" ||
    { cat "$build/cpack-deb.log" >&2; exit 1; }
rm -rf "$dist/_CPack_Packages"
deb="$(ls "$dist"/*.deb)"
lintian --fail-on error --display-info "$deb" > "$dist/lintian.txt" || { cat "$dist/lintian.txt" >&2; exit 1; }

# The portable tarball: the install tree, install.sh and a README with the floor.
cp packaging/portable/install.sh "$stage/"
linked_packages=()
for soname in $(abi needed) $(abi runtime); do
    package="$(package_of "$soname" || true)"
    [ -n "$package" ] && linked_packages+=("$package")
done
indented() { fold -s -w 72 | sed -e 's/^/    /' -e 's/ *$//'; }
readme="$(cat packaging/portable/README.in)"
readme="${readme//@VERSION@/$version}"
readme="${readme//@REVISION@/$revision}"
readme="${readme//@GLIBC@/$(abi glibc)}"
readme="${readme//@LIBSTDCXX@/$(abi libstdcxx)}"
readme="${readme//@CXXABI@/$(abi cxxabi)}"
readme="${readme//@NEEDED@/$(abi needed | indented)}"
readme="${readme//@RUNTIME@/$(abi runtime | indented)}"
readme="${readme//@PACKAGES@/$(printf '%s\n' "${linked_packages[@]}" | sort -u | grep -vx libc6 | paste -sd' ' -)}"
printf '%s\n' "$readme" > "$stage/README"
epoch="$(git log -1 --format=%ct 2> /dev/null || date +%s)"
tar --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$epoch" \
    -C "$build/portable" -czf "$dist/$portable.tar.gz" "$portable"

# The source release: the committed tree, REVISION filled in by git archive.
if [ -n "$(git status --porcelain --untracked-files=no 2> /dev/null)" ]; then
    echo "package.sh: note: uncommitted changes are not in the source release" >&2
fi
git archive --format=tar.gz --prefix="$app-$version/" -o "$dist/$app-$version-source.tar.gz" HEAD

# Nothing may carry the build machine's folders.
check_no_build_paths() {
    local tree="$1"
    if grep -rlaF -e "$PWD" "$tree" 2> /dev/null; then
        echo "package.sh: the files above carry the build folder $PWD" >&2
        exit 1
    fi
}
check_no_build_paths "$stage"
unpacked="$(mktemp -d)"
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
check_no_build_paths "$unpacked"

# The installed paths that --help and the manual pages name are in the package.
for path in $({ "$stage/bin/ondrel-render" --help; cat docs/man/*.1; } | grep -o '/usr/[A-Za-z0-9/._-]*' | sort -u); do
    [ -e "$unpacked$path" ] || { echo "package.sh: $path is named in --help or a manual page but not in the package" >&2; exit 1; }
done

(cd "$dist" && sha256sum -- *.deb *.tar.gz > SHA256SUMS)
echo
echo "glibc floor: $(abi glibc), GLIBCXX_$(abi libstdcxx)"
echo "lintian: $(grep -c '^W: ' "$dist/lintian.txt" || true) warnings, no errors (dist/lintian.txt)"
ls -l "$dist"
