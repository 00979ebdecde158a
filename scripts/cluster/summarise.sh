#!/usr/bin/env bash
# The job that submit.sh runs after the whole array: merges the
# shards' reports into REPORTS/summary.txt and REPORTS/summary.csv, in manifest order.
# A shard whose report is missing shows up as missing tracks (exit status 1).
#
#   summarise.sh SHARDS REPORTS
set -uo pipefail

[ $# -eq 2 ] || { echo "usage: summarise.sh SHARDS REPORTS" >&2; exit 2; }
shards="$1" reports="$2"

found=()
for i in $(seq 1 "$shards"); do
    if [ -f "$reports/shard-$i.json" ]; then
        found+=("$reports/shard-$i.json")
    else
        echo "summarise.sh: no report from shard $i of $shards" >&2
    fi
done
[ ${#found[@]} -gt 0 ] || exit 1

"${ONDREL_RENDER:-ondrel-render}" --summarise "${found[@]}" --csv "$reports/summary.csv" --force \
    >"$reports/summary.txt.part"
status=$?
mv -f -- "$reports/summary.txt.part" "$reports/summary.txt"
exit "$status"
