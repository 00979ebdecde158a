#!/usr/bin/env bash
# Copies the built plug-ins where Linux hosts look for them: the VST3 bundle into
# ~/.vst3 and the LV2 bundle into ~/.lv2.
set -euo pipefail
cd "$(dirname "$0")/.."

artefacts="build/Ondrel_artefacts/Release"
name="Zelvarin Ondrel 4.1"

install_bundle() {
    local bundle="$1" target="$2"
    [ -d "$bundle" ] || { echo "no built plug-in at $bundle: run scripts/build.sh first" >&2; exit 1; }

    mkdir -p "$target"
    # Copy beside the old bundle first, so that a failed copy leaves the old one in place.
    local staging
    staging="$(mktemp -d "$target/.ondrel-install.XXXXXX")"
    trap 'rm -rf "$staging"' EXIT
    cp -R "$bundle" "$staging/"
    rm -rf "$target/$(basename "$bundle")"
    mv "$staging/$(basename "$bundle")" "$target/"
    rm -rf "$staging"
    trap - EXIT
    echo "installed: $target/$(basename "$bundle")"
}

install_bundle "$artefacts/VST3/$name.vst3" "$HOME/.vst3"
install_bundle "$artefacts/LV2/$name.lv2" "$HOME/.lv2"
