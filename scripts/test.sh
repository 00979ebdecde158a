#!/usr/bin/env bash
# Installs the dependencies, builds, and runs every test (GUI tests under Xvfb).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
scripts/build.sh

cd build
xvfb-run -a -s "-screen 0 1280x800x24" ctest --output-on-failure
