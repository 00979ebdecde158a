# Static libraries built from Debian's source packages into a cached prefix, keyed
# by the source versions and the building script (sourced by
# scripts/windows/build-deps.sh and scripts/portable/build-deps.sh). The caller
# sets $cache and the array packages, and defines key_extra (what else its build
# depends on); then start_prefix, cmake_build (with the array cmake_args) and
# build_audio_codecs, and finish_prefix.

sources="$cache/sources"
log() { echo "build-deps: $*" >&2; }

# Source packages need a deb-src entry: derive one from the machine's own Debian entries.
ensure_deb_src() {
    if grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/; then
        return
    fi
    log "adding deb-src entries beside the machine's Debian entries"
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -e "$f" ] || continue
        grep -q 'debian-archive-keyring' "$f" || continue
        sed 's/^Types:.*/Types: deb-src/' "$f"
        echo
    done > /etc/apt/sources.list.d/ondrel-deb-src.sources
    if [ -f /etc/apt/sources.list ]; then
        sed -n 's/^deb \(.*debian.*\)/deb-src \1/p' /etc/apt/sources.list > /etc/apt/sources.list.d/ondrel-deb-src.list
    fi
    apt-get update -qq
}

# Downloads one source package: the newest version whose files the archive still
# holds whole (Debian's patches are security fixes too); failing every one, the
# newest upstream tarball on its own.
fetch_source() {
    local package="$1" dir="$sources/$1"
    if ls "$dir"/*.dsc > /dev/null 2>&1 || [ -f "$dir/upstream-only" ]; then
        return
    fi
    mkdir -p "$dir"
    local version
    for version in $(apt-cache showsrc "$package" | sed -n 's/^Version: //p' | sort -urV); do
        if (cd "$dir" && apt-get source --download-only -qq "$package=$version" > /dev/null 2>&1); then
            return
        fi
        # keep the upstream tarball for the next try, not a half set of Debian files
        rm -f "$dir"/*.dsc "$dir"/*.debian.tar.* "$dir"/*.diff.gz
    done
    if ls "$dir"/*.orig.tar.* > /dev/null 2>&1; then
        log "warning: no whole source package of $package; building its upstream tarball without Debian's patches"
        touch "$dir/upstream-only"
        return
    fi
    log "cannot download the source package $package"
    exit 1
}

# The unpacked source tree: upstream plus Debian's patches where the Debian files are there.
unpack_source() {
    local package="$1" into="$2"
    rm -rf "$into"
    if ls "$sources/$package"/*.dsc > /dev/null 2>&1; then
        dpkg-source --no-check -x "$sources/$package"/*.dsc "$into" > /dev/null
    else
        mkdir -p "$into"
        tar -xf "$sources/$package"/*.orig.tar.* -C "$into" --strip-components=1
    fi
}

# Fetches the sources; then either prints the cached prefix and exits, or sets
# $prefix and an empty $work to build in.
start_prefix() {
    local p key
    ensure_deb_src
    for p in "${packages[@]}"; do
        fetch_source "$p"
    done
    key="$({
        for p in "${packages[@]}"; do (cd "$sources/$p" && ls); done
        key_extra
        cat "$0" "${BASH_SOURCE[0]}" | sha256sum
    } | sha256sum | cut -c1-16)"
    prefix="$cache/$key"
    if [ -f "$prefix/.complete" ]; then
        log "cached: $prefix"
        echo "$prefix"
        exit 0
    fi
    work="$cache/work-$key"
    rm -rf "$prefix" "$work"
    mkdir -p "$work"
}

# cmake_build NAME SOURCE [CMAKE SETTINGS...]: one library, installed into $prefix.
cmake_build() {
    local name="$1" source="$2"
    shift 2
    log "building $name"
    cmake -S "$source" -B "$work/build-$name" -G Ninja \
        -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
        -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DBUILD_SHARED_LIBS=OFF \
        "${cmake_args[@]}" "$@" > "$work/$name.log" 2>&1 || { tail -30 "$work/$name.log" >&2; exit 1; }
    cmake --build "$work/build-$name" --target install >> "$work/$name.log" 2>&1 || { tail -30 "$work/$name.log" >&2; exit 1; }
}

# ogg, vorbis and flac, in that order; FLAC takes the extra settings given.
build_audio_codecs() {
    unpack_source libogg "$work/libogg"
    cmake_build libogg "$work/libogg" -DINSTALL_DOCS=OFF
    unpack_source libvorbis "$work/libvorbis"
    cmake_build libvorbis "$work/libvorbis" -DOGG_ROOT="$prefix"
    unpack_source flac "$work/flac"
    cmake_build flac "$work/flac" -DBUILD_CXXLIBS=OFF -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF \
        -DBUILD_TESTING=OFF -DBUILD_DOCS=OFF -DINSTALL_MANPAGES=OFF -DWITH_OGG=ON "$@"
}

finish_prefix() {
    touch "$prefix/.complete"
    rm -rf "$work"
    log "built: $prefix"
    echo "$prefix"
}
