#!/usr/bin/env bash
# Checks that the product computes with its own maths (source/engine/Maths.h).
#
#   scripts/check-maths.sh --symbols [FOLDER...]
#       fails if an object file of the product's own code calls a function of the
#       platform's maths library (exp, sin, log10f, pow, ...). Without folders it
#       looks in $ONDREL_BUILD_DIR (default build/) at the plug-in's objects
#       (CMakeFiles/Ondrel*.dir/source) and the renderer's (source/render, tools/render); every
#       folder given must hold object files. $NM chooses the nm to use.
#   scripts/check-maths.sh --exhaustive
#       runs every float through the engine's float functions and glibc's and
#       reports the mismatches (builds build/'s ondrel_maths_sweep first; minutes).
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir="${ONDREL_BUILD_DIR:-build}"
nm_tool="${NM:-nm}"

# exp, exp10, ... with their float and long double forms and glibc's __*_finite names
maths_symbols='^(__)?(exp|exp2|exp10|expm1|log|log2|log10|log1p|pow|sin|cos|tan|sincos|ceil)[fl]?(_finite)?(@.*)?$'

usage() {
    sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//' >&2
    exit 2
}

check_symbols() {
    local objects=() found=0

    if [[ $# -eq 0 ]]; then
        # the formats' folders hold objects only once those targets are built
        mapfile -t objects < <(find "$build_dir"/CMakeFiles/Ondrel*.dir/source \( -name '*.o' -o -name '*.obj' \) \
            2>/dev/null | sort)

        if [[ ${#objects[@]} -eq 0 ]]; then
            echo "check-maths.sh: no plug-in objects under $build_dir/CMakeFiles (build the plug-in first)" >&2
            exit 2
        fi

        local renderer=()
        mapfile -t renderer < <(find "$build_dir"/source/render/CMakeFiles/ondrel_render_core.dir \
            "$build_dir"/source/render/CMakeFiles/ondrel_render_report.dir \
            "$build_dir"/source/render/CMakeFiles/ondrel_true_peak.dir \
            "$build_dir"/tools/render/CMakeFiles/ondrel_render_command.dir \
            "$build_dir"/tools/render/CMakeFiles/ondrel-render.dir \( -name '*.o' -o -name '*.obj' \) 2>/dev/null | sort)

        if [[ ${#renderer[@]} -eq 0 ]]; then
            echo "check-maths.sh: no renderer objects under $build_dir/source/render and tools/render (build ondrel-render first)" >&2
            exit 2
        fi

        objects+=("${renderer[@]}")
    fi

    for folder in "$@"; do
        local in_folder=()
        mapfile -t in_folder < <(find "$folder" \( -name '*.o' -o -name '*.obj' \) 2>/dev/null | sort)

        if [[ ${#in_folder[@]} -eq 0 ]]; then
            echo "check-maths.sh: no object files in $folder" >&2
            exit 2
        fi

        objects+=("${in_folder[@]}")
    done

    for object in "${objects[@]}"; do
        local calls
        calls=$("$nm_tool" -u "$object" | awk '{ print $NF }' | grep -E "$maths_symbols" || true)

        if [[ -n "$calls" ]]; then
            echo "$object calls the maths library: $(echo "$calls" | tr '\n' ' ')"
            found=1
        fi
    done

    if [[ $found -ne 0 ]]; then
        echo "check-maths.sh: use ondrel::maths (source/engine/Maths.h) instead" >&2
        exit 1
    fi

    echo "check-maths.sh: no maths-library calls in ${#objects[@]} object files"
}

run_exhaustive() {
    cmake --build "$build_dir" --target ondrel_maths_sweep >/dev/null
    "$build_dir/tests/engine/ondrel_maths_sweep"
}

case "${1:-}" in
    --symbols) shift; check_symbols "$@" ;;
    --exhaustive) run_exhaustive ;;
    *) usage ;;
esac
