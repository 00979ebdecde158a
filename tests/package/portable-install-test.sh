#!/usr/bin/env bash
# The portable tarball's install.sh, without a fresh system: this build's install
# tree (what the tarball holds) with install.sh, installed into temporary HOMEs,
# checked, and uninstalled. Each HOME must then be exactly as it was: nothing of
# the install left, nothing that was there before gone.
#
#   tests/package/portable-install-test.sh BUILD_DIR      (ctest: PortableInstall)
#
# The HOMEs' paths hold a space and a $. Needs gio (libglib2.0-bin) and
# desktop-file-validate (desktop-file-utils). tests/package/fresh-root-test.sh
# does the same with the real tarball in a fresh Debian root.
set -euo pipefail
cd "$(dirname "$0")/../.."
build="$(cd "${1:?usage: portable-install-test.sh BUILD_DIR}" && pwd)"
app=zelvarin-ondrel

fail() { echo "portable-install-test: FAILED: $*" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The tarball's folder (scripts/package.sh also strips the binaries and adds a README).
tree="$work/$app-linux-x86_64"
cmake --install "$build" --prefix "$tree" > /dev/null
cp packaging/portable/install.sh "$tree/"

# Every entry below a folder with its type, to compare a HOME before and after.
listing() { (cd "$1" && find . -mindepth 1 -printf '%y %p\n' | sort); }

# As a user whose PATH lacks ~/.local/bin, without a desktop session.
as_user() {
    local home="$1"
    shift
    env -i HOME="$home" PATH=/usr/bin:/bin LANG=C.UTF-8 "$@"
}

# Folders (one of them empty) and files a HOME holds before the install; they must
# survive --uninstall.
furnish() {
    local home="$1"
    case "$2" in
        empty) ;;
        lived-in)
            mkdir -p "$home/.lv2" "$home/.local/bin" "$home/.local/share/applications" "$home/.local/share/doc"
            echo "#!/bin/sh" > "$home/.local/bin/other-tool"
            printf '[Desktop Entry]\nType=Application\nName=Other\nExec=other-tool\n' > "$home/.local/share/applications/other.desktop"
            ;;
    esac
}

# What the user puts into a folder that install.sh made, after the install; it and
# its folder must survive --uninstall.
add_own_files() {
    local home="$1"
    [ "$2" = lived-in ] || return 0
    mkdir -p "$home/.vst3/Other.vst3"
    echo other > "$home/.vst3/Other.vst3/other.so"
    printf 'd ./.vst3\nd ./.vst3/Other.vst3\nf ./.vst3/Other.vst3/other.so\n' >> "$work/before"
    sort -o "$work/before" "$work/before"
}

check_menu_entry() {
    local home="$1" entry="$1/.local/share/applications/$app.desktop"
    desktop-file-validate "$entry" || fail "the menu entry does not validate"
    grep -q "^Exec=\".*/\.local/bin/$app\" %f\$" "$entry" || fail "the menu entry's Exec: $(grep '^Exec=' "$entry")"

    # A launcher refuses an entry whose program it cannot find; the app it starts
    # (no display here) gets a HOME of its own.
    mkdir -p "$work/launched"
    (ulimit -c 0 && as_user "$work/launched" gio launch "$entry" "$work/song.wav") > "$work/gio.log" 2>&1 ||
        { cat "$work/gio.log"; fail "gio cannot launch the menu entry"; }
}

check_documentation() {
    local home="$1" data="$1/.local/share" guide
    scripts/check-links.sh "$data/doc/$app" > /dev/null || fail "links broken in the installed documentation"

    guide="$(as_user "$home" "$home/.local/bin/ondrel-render" --help | grep -o '[~]/\.local/share/doc/[^ )]*' | head -n 1)"
    [ -f "$home/${guide#\~/}catalogue.md" ] || fail "--help names '$guide', which holds no catalogue.md"

    local script
    for script in submit.sh render-shard.sh summarise.sh; do
        [ -x "$data/$app/cluster/$script" ] || fail "$script is not installed in $data/$app/cluster"
    done
}

for kind in empty lived-in; do
    home="$work/$kind home \$USER"
    mkdir -p "$home"
    furnish "$home" "$kind"
    listing "$home" > "$work/before"

    as_user "$home" "$tree/install.sh" > "$work/install.log" || { cat "$work/install.log"; fail "$kind: install.sh"; }
    as_user "$home" "$tree/install.sh" > /dev/null || fail "$kind: install.sh over an earlier install"
    check_menu_entry "$home"
    check_documentation "$home"
    echo "$kind HOME: installed $(find "$home" -type f | wc -l) files, the menu entry launches, the documentation's links work"
    add_own_files "$home" "$kind"

    as_user "$home" "$tree/install.sh" --uninstall > /dev/null || fail "$kind: install.sh --uninstall"
    diff "$work/before" <(listing "$home") || fail "$kind: HOME after --uninstall differs from HOME before the install (< expected, > found)"
    as_user "$home" "$tree/install.sh" --uninstall > /dev/null || fail "$kind: install.sh --uninstall with nothing installed"
    listing "$home" | cmp -s "$work/before" - || fail "$kind: a second --uninstall changed HOME"
    echo "$kind HOME: --uninstall left it as it was"
done
