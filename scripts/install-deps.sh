#!/usr/bin/env bash
# Installs everything needed to build, test and run the plug-in on Debian 12,
# and any further packages given as arguments.
set -euo pipefail

packages=(
    build-essential cmake ninja-build ccache pkg-config
    juce-modules-source
    libebur128-dev
    libcli11-dev ffmpeg
    # scripts/check-links.sh, scripts/maths-tables.py
    python3 python3-mpmath
    libgtest-dev libbenchmark-dev
    xvfb xauth x11-utils xdotool imagemagick
    # LV2: the host tests (lilv), Turtle validation, and PipeWire's filter-chain
    liblilv-dev lv2-dev sordi
    pipewire-bin libpipewire-0.3-modules libspa-0.2-modules wireplumber dbus-daemon sox
    # tests/package/portable-install-test.sh: the menu entry checked and launched
    desktop-file-utils libglib2.0-bin
    # tests/render/html-page-test.sh: the --html page in a real browser, its PDF checked
    chromium poppler-utils
    "$@"
)

# tests/browser: the catalogue page through puppeteer-core (npm ci), with Node.js 18
# or later; a Node.js that brings its own npm (not Debian's) is kept as it is.
if ! command -v node > /dev/null || ! command -v npm > /dev/null; then
    packages+=(nodejs npm)
fi

# scripts/format.sh (Debian 12's clang-format is version 14)
packages+=(clang-format)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO="sudo"
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update -qq
    $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
