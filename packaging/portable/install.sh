#!/usr/bin/env bash
# Installs Zelvarin Ondrel 4.1 from this folder for the current user, no root needed:
#   the VST3 bundle into ~/.vst3, the LV2 bundle into ~/.lv2, zelvarin-ondrel and
#   ondrel-render into ~/.local/bin, and the menu entry, icons, manual pages,
#   documentation and cluster scripts into ~/.local/share.
#
#   ./install.sh              install (replaces an earlier install)
#   ./install.sh --uninstall  remove what install.sh put there and the folders it made
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
: "${HOME:?HOME is not set}"
data="${XDG_DATA_HOME:-$HOME/.local/share}"
bin="$HOME/.local/bin"
app=zelvarin-ondrel
# The folders install.sh made, one a line, for --uninstall.
record="$data/$app/folders-made-by-install"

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
    echo "$here/share/doc/$app|$data/doc"
    echo "$here/share/$app/cluster|$data/$app"
}

# Makes a folder with its missing parents and notes each one made in the record.
make_folder() {
    local folder="$1" made=()
    while [ ! -d "$folder" ]; do
        made+=("$folder")
        folder="$(dirname "$folder")"
    done
    [ ${#made[@]} -gt 0 ] || return 0
    mkdir -p "$1"
    printf '%s\n' "${made[@]}" >> "$record"
}

# The path as one argument of a desktop entry's Exec line: quoted, the characters
# reserved in quotes escaped, then every backslash doubled for the entry's own escapes.
quoted_for_exec() {
    local path="$1" b="\\"
    path="${path//"$b"/"$b$b$b$b"}"
    path="${path//'"'/"$b$b\""}"
    path="${path//'`'/"$b$b\`"}"
    path="${path//'$'/"$b$b\$"}"
    path="${path//'%'/'%%'}"
    printf '"%s"' "$path"
}

# The menu entry starts the app by its full path (~/.local/bin may not be on PATH),
# keeping the arguments of its Exec line.
point_menu_entry_at_app() {
    local entry="$data/applications/$app.desktop" exec line
    exec="Exec=$(quoted_for_exec "$bin/$app")"
    while IFS= read -r line; do
        case "$line" in
            "Exec=$app" | "Exec=$app "*) line="$exec${line#"Exec=$app"}" ;;
        esac
        printf '%s\n' "$line"
    done < "$entry" > "$entry.new"
    mv -f "$entry.new" "$entry"
}

# Copies beside the old copy first, so that a failed copy leaves the old one in place.
put() {
    local source="$1" target="$2" name staging
    name="$(basename "$source")"
    make_folder "$target"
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

    make_folder "$(dirname "$record")"
    while IFS='|' read -r source target; do
        put "$source" "$target"
    done < <(items)
    point_menu_entry_at_app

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
    remove_folders_made
}

# The folders install.sh made, deepest first, each only if nothing else is in it.
remove_folders_made() {
    [ -f "$record" ] || return 0
    local made folder
    mapfile -t made < <(sort -u "$record" | awk '{ print length($0) "\t" $0 }' | sort -rn | cut -f 2-)
    rm -f "$record"
    for folder in "${made[@]}"; do
        if rmdir -- "$folder" 2> /dev/null; then
            echo "removed: $folder/"
        fi
    done
}

if [ "$mode" = install ]; then install_all; else uninstall_all; fi
