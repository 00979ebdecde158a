#!/usr/bin/env bash
# Installs Zelvarin Ondrel 4.1 from this folder for the current user, no root needed:
#   the VST3 bundle into ~/.vst3, the LV2 bundle into ~/.lv2,
#   zelvarin-ondrel and ondrel-render into ~/.local/bin,
#   the desktop entry, icons and manual pages into ~/.local/share.
#
#   ./install.sh              install (replaces an earlier install)
#   ./install.sh --uninstall  remove exactly what install.sh puts there
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
: "${HOME:?HOME is not set}"
data="${XDG_DATA_HOME:-$HOME/.local/share}"
bin="$HOME/.local/bin"
app=zelvarin-ondrel

usage() {
    echo "usage: $0 [--uninstall]" >&2
    exit 2
}

case "${1:-}" in
    "") mode=install ;;
    --uninstall) mode=uninstall ;;
    -h | --help) sed -n '2,8p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) usage ;;
esac
[ $# -le 1 ] || usage

# What goes where: "source in this folder|target folder", one per line.
items() {
    local bundle
    for bundle in "$here"/lib/vst3/*.vst3; do echo "$bundle|$HOME/.vst3"; done
    for bundle in "$here"/lib/lv2/*.lv2; do echo "$bundle|$HOME/.lv2"; done
    echo "$here/bin/$app|$bin"
    echo "$here/bin/ondrel-render|$bin"
    echo "$here/share/applications/$app.desktop|$data/applications"
    local icon
    for icon in "$here"/share/icons/hicolor/*/apps/$app.png; do
        echo "$icon|$data/icons/hicolor/$(basename "$(dirname "$(dirname "$icon")")")/apps"
    done
    local page
    for page in "$here"/share/man/man1/*.1.gz; do echo "$page|$data/man/man1"; done
    echo "$here/share/bash-completion/completions/ondrel-render|$data/bash-completion/completions"
}

# Copies beside the old copy first, so that a failed copy leaves the old one in place.
put() {
    local source="$1" target="$2" name staging
    name="$(basename "$source")"
    mkdir -p "$target"
    staging="$(mktemp -d "$target/.$app-install.XXXXXX")"
    cp -R "$source" "$staging/"
    rm -rf "${target:?}/$name"
    mv "$staging/$name" "$target/"
    rmdir "$staging"
    echo "installed: $target/$name"
}

install_all() {
    local source target
    while IFS='|' read -r source target; do
        [ -e "$source" ] || { echo "install.sh: $source is missing: unpack the whole archive again" >&2; exit 1; }
    done < <(items)

    while IFS='|' read -r source target; do
        put "$source" "$target"
    done < <(items)

    # The menu entry starts the app by its full path: ~/.local/bin may not be on PATH.
    sed -i "s|^Exec=$app\$|Exec=\"$bin/$app\"|" "$data/applications/$app.desktop"

    case ":$PATH:" in
        *":$bin:"*) ;;
        *) echo "note: $bin is not on your PATH; add it to run zelvarin-ondrel and ondrel-render by name" ;;
    esac
}

uninstall_all() {
    local source target
    while IFS='|' read -r source target; do
        if [ -e "$target/$(basename "$source")" ]; then
            rm -rf "${target:?}/$(basename "$source")"
            echo "removed: $target/$(basename "$source")"
        fi
    done < <(items)
}

if [ "$mode" = install ]; then install_all; else uninstall_all; fi
