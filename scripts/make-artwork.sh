#!/usr/bin/env bash
# Builds the artwork tool and renders the panel pictures into resources/ and the
# application icons into resources/icons/.
set -euo pipefail; cd "$(dirname "$0")/.."; export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$PWD")}" CCACHE_NOHASHDIR=1; cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null && cmake --build build --target ondrel-artwork && build/tools/artwork/ondrel-artwork resources resources && build/tools/artwork/ondrel-artwork --icons resources/icons resources
