#!/usr/bin/env bash
# Runs a Windows program under Wine in the project's own Wine prefix, which is made
# on first use: wine-run.sh PROGRAM.exe [ARGUMENTS...]
#
# ONDREL_WINEPREFIX: the prefix (default: ondrel-wine in the user's cache folder).
set -euo pipefail

export WINEPREFIX="${ONDREL_WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/ondrel-wine}"
export WINEDEBUG=-all
# no prompts to install Mono or Gecko
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64

if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$WINEPREFIX"
    wineboot --init > /dev/null 2>&1
    wineserver --wait
fi

exec wine "$@"
