#!/usr/bin/env bash
# Copies the built VST3 bundle into ~/.vst3, where Linux hosts look for it.
set -euo pipefail
cd "$(dirname "$0")/.."

bundle="build/Ondrel_artefacts/Release/VST3/Zelvarin Ondrel 4.1.vst3"
[ -d "$bundle" ] || { echo "no built plug-in at $bundle: run scripts/build.sh first" >&2; exit 1; }

mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Zelvarin Ondrel 4.1.vst3"
cp -R "$bundle" "$HOME/.vst3/"
echo "installed: $HOME/.vst3/Zelvarin Ondrel 4.1.vst3"
