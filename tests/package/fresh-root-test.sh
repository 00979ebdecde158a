#!/usr/bin/env bash
# Proves the release artefacts in a fresh Debian system (run as root; CI runs it).
#
#  1. scripts/package.sh makes the .deb, the portable tarball and the source release.
#  2. A minimal Debian root (debootstrap --variant=minbase) from the archive this
#     machine's apt uses, cached in /var/cache/ondrel-package-test/ and copied fresh
#     for every run.
#  3. In it, bare but for the packages the tarball's README lists (no codec, image
#     or font library): the tarball's install.sh into an empty HOME; every binary's
#     libraries resolve; ondrel-render --version and the demo, the VST3 probe on the
#     installed bundle, the app's window on an X server reached through its socket
#     alone, lv2ls; then --uninstall, and the README's packages purged again.
#  4. `apt-get install ./<deb>` (apt resolves every dependency from the declared
#     list), the same checks with Xvfb in the root, and `apt-get remove` leaving
#     none of the package's files.
#  5. The source release builds and installs with the README's commands.
#
# ONDREL_PACKAGE_TEST_CACHE overrides the cache folder.
set -euo pipefail
cd "$(dirname "$0")/../.."
repo="$PWD"

[ "$(id -u)" -eq 0 ] || { echo "fresh-root-test: run as root (debootstrap, chroot, mount)" >&2; exit 1; }

suite=bookworm
cache="${ONDREL_PACKAGE_TEST_CACHE:-/var/cache/ondrel-package-test}"
app=zelvarin-ondrel
lv2_uri="$(sed -n 's/^set(ONDREL_LV2_URI "\(.*\)")$/\1/p' CMakeLists.txt)"
product="Zelvarin Ondrel 4.1"
tester_id=4321

started=$SECONDS
stamp() { echo "== $(date -u +%H:%M:%S) (+$((SECONDS - started)) s) $*"; }
fail() { echo "fresh-root-test: FAILED: $*" >&2; exit 1; }

scripts/install-deps.sh debootstrap xvfb x11-utils

#==============================================================================
stamp "packages"
bash scripts/package.sh > /tmp/ondrel-package.log 2>&1 || { tail -n 40 /tmp/ondrel-package.log; fail "scripts/package.sh"; }
tail -n 9 /tmp/ondrel-package.log
deb="$(ls "$repo"/dist/*.deb)"
tarball="$(ls "$repo"/dist/*-linux-x86_64.tar.gz)"
source_release="$(ls "$repo"/dist/*-source.tar.gz)"
revision="$(sed -n 's/^constexpr const char\* revision = "\(.*\)";/\1/p' build-package/generated/OndrelVersion.h)"
runtime_libs="$(sed -n 's/^runtime=//p' build-package/abi-floor.env)"

# The probe is built with the test host (tests/host) in the ordinary build folder.
stamp "VST3 probe"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$repo")}" CCACHE_NOHASHDIR=1
[ -f build/build.ninja ] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DONDREL_WARNINGS_AS_ERRORS="${ONDREL_WARNINGS_AS_ERRORS:-OFF}" > /dev/null
cmake --build build --target ondrel-vst3-probe > /dev/null
probe="$repo/build/tests/host/ondrel-vst3-probe"

#==============================================================================
# The Debian archive this machine's apt uses, for the suite (never written down here).
archive_address() {
    local file
    for file in /etc/apt/sources.list.d/*.sources; do
        [ -f "$file" ] || continue
        awk -v suite="$suite" '
            function emit() { if (!done && uris != "" && has) { print uris; done = 1 } }
            /^[[:space:]]*$/ { emit(); uris = ""; has = 0; next }
            tolower($1) == "uris:" { uris = $2 }
            tolower($1) == "suites:" { for (i = 2; i <= NF; i++) if ($i == suite) has = 1 }
            END { emit() }' "$file"
    done
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$file" ] || continue
        awk -v suite="$suite" '$1 == "deb" {
            i = 2; if ($i ~ /^\[/) { while ($i !~ /\]$/) i++; i++ }
            if ($(i + 1) == suite) print $i }' "$file"
    done
}
mirror="$(archive_address | head -n 1)"
[ -n "$mirror" ] || fail "no apt source for $suite on this machine"

pristine="$cache/$suite-minbase"
debs="$cache/$suite-debs"
mkdir -p "$cache" "$debs"
if [ ! -f "$pristine/.complete" ]; then
    stamp "debootstrap $suite (cold: nothing cached in $cache)"
    rm -rf --one-file-system "$pristine.tmp"
    keyring=()
    [ -f /usr/share/keyrings/debian-archive-keyring.gpg ] && keyring=(--keyring=/usr/share/keyrings/debian-archive-keyring.gpg)
    debootstrap --variant=minbase "${keyring[@]}" "$suite" "$pristine.tmp" "$mirror" > "$cache/debootstrap.log" 2>&1 ||
        { tail -n 20 "$cache/debootstrap.log"; fail "debootstrap"; }
    rm -rf "$pristine.tmp"/var/cache/apt/archives/*.deb
    touch "$pristine.tmp/.complete"
    rm -rf --one-file-system "$pristine"
    mv "$pristine.tmp" "$pristine"
else
    stamp "restoring the cached $suite root"
fi

root="$(mktemp -d /var/tmp/ondrel-fresh-root.XXXXXX)"
mounts=()
cleanup() {
    local pid i
    # Whatever still runs inside the root (a stray X server) was started by this script.
    for pid in /proc/[0-9]*; do
        [ "$(readlink "$pid/root" 2> /dev/null)" = "$root" ] && kill -9 "${pid#/proc/}" 2> /dev/null
    done
    for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
        mountpoint -q "${mounts[i]}" || continue
        umount "${mounts[i]}" 2> /dev/null || umount -l "${mounts[i]}" || true
    done
    if findmnt -rn -o TARGET | grep -q "^$root"; then
        echo "fresh-root-test: $root still has mounts; left in place" >&2
    else
        rm -rf --one-file-system "$root"
    fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

cp -a "$pristine/." "$root/"
rm -f "$root/.complete"
mount_into() { mount "$@"; mounts+=("${!#}"); }
mount_into -t proc proc "$root/proc"
mount_into --bind /dev "$root/dev"
mount_into --bind /dev/pts "$root/dev/pts"
mount_into --bind "$debs" "$root/var/cache/apt/archives"
cp /etc/resolv.conf "$root/etc/resolv.conf" 2> /dev/null || true

in_root() {
    chroot "$root" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        HOME=/root LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"
}
as_tester() {
    chroot --userspec="$tester_id:$tester_id" "$root" /usr/bin/env -i \
        PATH=/home/tester/.local/bin:/usr/bin:/bin HOME=/home/tester LANG=C.UTF-8 "$@"
}
# Every file and link of the root outside the run-time and package-manager state.
# The test user's account files (and their backups) are the test's own doing.
files_of_root() {
    (cd "$root" && find . -xdev \( -path ./proc -o -path ./dev -o -path ./tmp -o -path ./run \
        -o -path ./var/cache -o -path ./var/log -o -path ./var/lib/apt -o -path ./var/lib/dpkg \
        -o -path ./root -o -path ./home \) -prune -o \( -type f -o -type l \) -print |
        grep -vxE '\./etc/(passwd|group|shadow|gshadow|subuid|subgid)-?' | sort)
}
files_of_root > "$root/tmp/files-before"

check_programs() {
    local who="$1" bin="$2" vst3="$3"
    local run=(in_root)
    [ "$who" = tester ] && run=(as_tester)

    version="$("${run[@]}" "$bin/ondrel-render" --version)"
    echo "   $version"
    case "$version" in *"$revision"*) ;; *) fail "--version does not name the revision $revision" ;; esac

    "${run[@]}" "$bin/ondrel-render" --demo /tmp/demo-$who.wav --quiet --force || fail "ondrel-render --demo"
    [ "$(head -c 4 "$root/tmp/demo-$who.wav")" = RIFF ] || fail "the demo is not a WAV file"
    echo "   demo rendered: $(stat -c %s "$root/tmp/demo-$who.wav") bytes"

    "${run[@]}" /tmp/dist/ondrel-vst3-probe "$vst3" > "$root/tmp/probe-$who.log" || { cat "$root/tmp/probe-$who.log"; fail "VST3 probe"; }
    sed 's/^/   /' "$root/tmp/probe-$who.log"
    grep -q "^latency: 100 samples at 48000 Hz$" "$root/tmp/probe-$who.log" || fail "VST3 latency"
}

list_lv2() {
    local who="$1"
    local run=(in_root)
    [ "$who" = tester ] && run=(as_tester)
    "${run[@]}" lv2ls > "$root/tmp/lv2ls-$who" 2>&1 || true
    grep -qxF "$lv2_uri" "$root/tmp/lv2ls-$who" || { cat "$root/tmp/lv2ls-$who"; fail "lv2ls does not list $lv2_uri"; }
    echo "   lv2ls: $lv2_uri"
}

# Waits until the app running as "$@" has put up its window on $DISPLAY of this
# machine's xwininfo; then stops it. Fails if it never does.
wait_for_window() {
    local log="$1"
    shift
    : > "$log"
    chmod 666 "$log"
    "$@" >> "$log" 2>&1 &
    local app=$! found="" i
    for i in $(seq 60); do
        xwininfo -root -tree 2> /dev/null | grep -qF "\"$product\"" && { found=1; break; }
        kill -0 $app 2> /dev/null || break
        sleep 0.5
    done
    kill $app 2> /dev/null
    wait $app 2> /dev/null || true
    [ -n "$found" ] || { cat "$log"; fail "the app showed no window"; }
}

# The app on an X server of this machine's, reached through its socket alone: an X
# server in the root would bring FreeType and libpng along.
show_app_through_socket() {
    local who="$1" bin="$2" number=$((200 + RANDOM % 300)) xvfb
    local run=(in_root)
    [ "$who" = tester ] && run=(as_tester)
    Xvfb ":$number" -screen 0 1280x800x24 -nolisten tcp > "$root/tmp/xvfb.log" 2>&1 &
    xvfb=$!
    for _ in $(seq 50); do [ -S "/tmp/.X11-unix/X$number" ] && break; sleep 0.1; done
    mkdir -p "$root/tmp/.X11-unix"
    mount_into --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
    (
        export DISPLAY=":$number"
        wait_for_window "$root/tmp/app-$who.log" "${run[@]}" DISPLAY=":$number" "$bin/$app"
    ) || { kill $xvfb; umount "$root/tmp/.X11-unix"; exit 1; }
    kill $xvfb
    wait $xvfb 2> /dev/null || true
    umount "$root/tmp/.X11-unix"
    echo "   $app opened its window on an X server outside the root"
}

#==============================================================================
stamp "the portable tarball in the bare root"
in_root apt-get update -qq > /dev/null
mkdir -p "$root/tmp/dist"
cp "$deb" "$tarball" "$probe" "$root/tmp/dist/"
in_root useradd -u "$tester_id" -U -m -k /dev/null tester
[ -z "$(ls -A "$root/home/tester")" ] || fail "the test user's HOME is not empty"
as_tester sh -c "cd /tmp && tar xzf /tmp/dist/$(basename "$tarball")"
unpacked="/tmp/$(basename "$tarball" .tar.gz)"

# Exactly what the README tells its reader to install, and no recommended extras.
readme_packages="$(sed -n 's/^ *sudo apt install //p' "$root$unpacked/README")"
[ -n "$readme_packages" ] || fail "the tarball's README names no packages to install"
in_root apt-get install -y -q --no-install-recommends $readme_packages > "$root/tmp/apt-readme.log" 2>&1 ||
    { tail -n 20 "$root/tmp/apt-readme.log"; fail "installing the README's packages: $readme_packages"; }
echo "   the README's packages: $readme_packages"
codecs="$(in_root ldconfig -p | grep -oE 'lib(FLAC|ogg|vorbis|vorbisenc|vorbisfile|png16|jpeg|freetype|sndfile)\.so\.[0-9]+' | sort -u || true)"
[ -z "$codecs" ] || fail "the bare root has codec or image libraries: $codecs"
echo "   no codec, image or font library in the root"

as_tester "$unpacked/install.sh" > "$root/tmp/install-sh.log" || { cat "$root/tmp/install-sh.log"; fail "install.sh"; }
as_tester "$unpacked/install.sh" > /dev/null || fail "install.sh over an earlier install"
installed_home="$(cd "$root/home/tester" && find . -mindepth 1 | sort)"
echo "   installed $(cd "$root/home/tester" && find . \( -type f -o -type l \) | wc -l) files into HOME"
grep -qx "Exec=\"/home/tester/.local/bin/$app\" %f" "$root/home/tester/.local/share/applications/$app.desktop" ||
    fail "the menu entry does not start the app by its full path: $(grep '^Exec=' "$root/home/tester/.local/share/applications/$app.desktop")"

# The dynamic loader itself says whether every library each binary links is there.
for binary in "/home/tester/.local/bin/$app" /home/tester/.local/bin/ondrel-render \
    "/home/tester/.vst3/$product.vst3/Contents/x86_64-linux/$product.so" "/home/tester/.lv2/$product.lv2/lib$product.so"; do
    as_tester /lib64/ld-linux-x86-64.so.2 --list "$binary" > "$root/tmp/ld-list" 2>&1 && ! grep -q "not found" "$root/tmp/ld-list" ||
        { cat "$root/tmp/ld-list"; fail "$(basename "$binary") cannot be loaded in the bare root"; }
done
echo "   every binary's libraries resolve"

check_programs tester /home/tester/.local/bin "/home/tester/.vst3/$product.vst3"
show_app_through_socket tester /home/tester/.local/bin

# lv2ls reads the bundle's Turtle files only; its own libraries bring codecs along,
# so it comes last.
in_root apt-get install -y -q --no-install-recommends lilv-utils > "$root/tmp/apt-lilv.log" 2>&1 ||
    { tail -n 20 "$root/tmp/apt-lilv.log"; fail "installing lilv-utils"; }
list_lv2 tester

as_tester "$unpacked/install.sh" --uninstall > /dev/null || fail "install.sh --uninstall"
remaining="$(cd "$root/home/tester" && find . -mindepth 1 | sort)"
# Of what install.sh made, only folders that the programs have since written into may stay.
left="$(comm -12 <(echo "$installed_home") <(echo "$remaining") | while read -r path; do
    if [ ! -d "$root/home/tester/$path" ] || [ -z "$(ls -A "$root/home/tester/$path")" ]; then echo "$path"; fi
done)"
[ -z "$left" ] || fail "install.sh --uninstall left: $left"
echo "   --uninstall removed every installed file and folder; HOME keeps: ${remaining:-nothing}" | tr '\n' ' '
echo
# Whatever the root had before (libstdc++, libgcc) stays; the rest goes.
in_root apt-mark auto $readme_packages > /dev/null
in_root apt-get purge -y -q lilv-utils > /dev/null
in_root apt-get autoremove --purge -y -q > /dev/null

#==============================================================================
stamp "apt-get install ./$(basename "$deb")"
in_root sh -c "cd /tmp/dist && apt-get install -y -q ./$(basename "$deb")" > "$root/tmp/apt-install.log" 2>&1 ||
    { tail -n 30 "$root/tmp/apt-install.log"; fail "apt-get install of the .deb"; }
grep -E "^(Get|Setting up)" -c "$root/tmp/apt-install.log" | sed 's/^/   apt lines: /'
in_root dpkg -L "$app" > "$root/tmp/package-files"

for soname in $runtime_libs; do
    in_root ldconfig -p | grep -q "^[[:space:]]$soname " || fail "the package did not bring $soname (opened at run time)"
done
echo "   run-time libraries present: $runtime_libs"

stamp "the installed package"
check_programs root /usr/bin "/usr/lib/vst3/$product.vst3"
in_root apt-get install -y -q --no-install-recommends lilv-utils > "$root/tmp/apt-tools.log" 2>&1 ||
    { tail -n 20 "$root/tmp/apt-tools.log"; fail "installing the test tools"; }
list_lv2 root
show_app_through_socket root /usr/bin

stamp "apt-get remove $app"
in_root apt-get remove -y -q "$app" > /dev/null
leftover="$(while read -r path; do
    [ -e "$root$path" ] && [ ! -e "$pristine$path" ] || continue
    if [ -d "$root$path" ]; then
        [ -n "$(ls -A "$root$path")" ] || echo "$path (empty folder)"
    else
        echo "$path"
    fi
done < "$root/tmp/package-files")"
[ -z "$leftover" ] || fail "apt-get remove left: $leftover"
echo "   no file of the package left"

#==============================================================================
stamp "nothing left in the system"
in_root userdel -r tester 2> /dev/null || true
in_root apt-get purge -y -q lilv-utils > /dev/null
in_root apt-get autoremove --purge -y -q > /dev/null
files_of_root > "$root/tmp/files-after"
diff "$root/tmp/files-before" "$root/tmp/files-after" > "$root/tmp/files-diff" ||
    { cat "$root/tmp/files-diff"; fail "the root differs from the pristine one"; }
echo "   the root's files are those of the pristine root again"

#==============================================================================
stamp "the source release builds with the README's commands"
cleanup
trap - EXIT
src="$(mktemp -d /var/tmp/ondrel-source.XXXXXX)"
trap 'rm -rf --one-file-system "$src"' EXIT
tar xzf "$source_release" -C "$src"
(
    cd "$src"/*/
    export CCACHE_BASEDIR="$src"
    cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DONDREL_BUILD_TESTS=OFF -DONDREL_BUILD_BENCHMARKS=OFF > "$src/configure.log"
    cmake --build build -j "$(nproc)" > "$src/build.log" 2>&1 || { tail -n 30 "$src/build.log"; exit 1; }
    cmake --install build --prefix "$src/prefix" > /dev/null
) || fail "building the source release"
"$src/prefix/bin/ondrel-render" --version | grep -qF "$revision" || fail "the source release does not know its revision"
echo "   $("$src/prefix/bin/ondrel-render" --version)"

stamp "passed"
