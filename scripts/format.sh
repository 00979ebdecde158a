#!/usr/bin/env bash
# Formats every first-party C++ source (plug-in, tests, tools, benchmarks) in place
# with .clang-format. Generated code (build/) and resources/ are left alone.
#   scripts/format.sh          formats
#   scripts/format.sh --check  lists the files that would change; exits 1 if any
set -euo pipefail
cd "$(dirname "$0")/.."

clang_format="${CLANG_FORMAT:-clang-format}"

if ! command -v "$clang_format" >/dev/null; then
    echo "format.sh: $clang_format not found (apt-get install clang-format)" >&2
    exit 2
fi

mapfile -t files < <(git ls-files --cached --others --exclude-standard -- \
    'source/*.cpp' 'source/*.h' 'tests/*.cpp' 'tests/*.h' \
    'tools/*.cpp' 'tools/*.h' 'benchmarks/*.cpp' 'benchmarks/*.h' | sort -u)

if [[ "${1:-}" == "--check" ]]; then
    status=0
    for file in "${files[@]}"; do
        if ! "$clang_format" --style=file "$file" | cmp -s - "$file"; then
            echo "$file"
            status=1
        fi
    done
    exit "$status"
fi

"$clang_format" --style=file -i "${files[@]}"
