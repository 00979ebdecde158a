#!/usr/bin/env bash
# Cross-builds the Windows programs (scripts/build-windows.sh) and tests them under
# Wine: the processor's tests and the VST3 host tests built for Windows,
# ondrel-render.exe against the Linux command, and the standalone app under Xvfb.
# Builds the few Linux programs it compares with in build/ when they are missing.
set -euo pipefail
cd "$(dirname "$0")/.."
start=$SECONDS

export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$PWD")}"
export CCACHE_NOHASHDIR=1

scripts/install-deps.sh wine wine64
if [ ! -f build/build.ninja ]; then
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DONDREL_WARNINGS_AS_ERRORS="${ONDREL_WARNINGS_AS_ERRORS:-OFF}"
fi
cmake --build build --target ondrel-render ondrel_standalone_tests

ONDREL_LINUX_BUILD="$PWD/build" scripts/build-windows.sh ondrel_engine_tests ondrel_processor_tests ondrel_allocation_tests ondrel_host_tests

# One Wine prefix in the cache, made once; the standalone test gives the app a home
# of its own, so the prefix is named here.
export ONDREL_WINEPREFIX="${ONDREL_WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/ondrel-wine}"
export WINEPREFIX="$ONDREL_WINEPREFIX"
scripts/windows/wine-run.sh cmd /c exit

cd build-windows
# Now and then a program under Wine ends at once with a failure and no output (about
# one start in a few hundred here); a test that fails that way gets two more tries,
# so a real failure still fails all three.
ctest --output-on-failure --repeat until-pass:3 --label-exclude gui
# A Wine server started without a display keeps windows from appearing.
wineserver -k || true
ctest --output-on-failure --repeat until-pass:3 --label-regex gui
wineserver -k || true

echo "test-windows.sh: $((SECONDS - start)) s"
