#!/usr/bin/env bash
# Installs, builds and installs the plug-in, then masters the built-in demo
# programme with ondrel-render and prints the loudness report.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
scripts/build.sh
scripts/install-plugin.sh

mkdir -p build/demo
build/tools/render/ondrel-render --demo build/demo/ondrel-demo.wav \
    --plot build/demo/ondrel-demo.png --force

echo
echo "rendered: build/demo/ondrel-demo.wav"
echo "picture:  build/demo/ondrel-demo.png"
