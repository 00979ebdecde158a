#!/usr/bin/env bash
# Configures and builds everything (plug-in, tests, benchmarks, tools) in build/.
# ONDREL_WARNINGS_AS_ERRORS=ON in the environment (CI sets it) turns warnings in our
# own code into errors.
set -euo pipefail
cd "$(dirname "$0")/.."

export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$PWD")}"
export CCACHE_NOHASHDIR=1

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DONDREL_WARNINGS_AS_ERRORS="${ONDREL_WARNINGS_AS_ERRORS:-OFF}"
cmake --build build
