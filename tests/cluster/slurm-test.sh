#!/usr/bin/env bash
# Masters a small catalogue on a real single-node Slurm cluster (Debian's slurm-wlm
# and munge, started by the test on 127.0.0.1, everything in a temp folder) with
# scripts/cluster/submit.sh: three shards of a manifest of generated albums with one
# damaged file among them, then the summary. Checks that every output is bit for bit
# a single render's, that the damaged file is reported as failed, and that the same
# array submitted again with --skip-existing renders nothing.
#
#   tests/cluster/slurm-test.sh      (as root; ONDREL_RENDER names the command to test)
set -euo pipefail
cd "$(dirname "$0")/../.."
root="$PWD"

render="${ONDREL_RENDER:-$root/build/tools/render/ondrel-render}"
[ -x "$render" ] || { echo "slurm-test: build ondrel-render first (scripts/build.sh)" >&2; exit 1; }
export ONDREL_RENDER="$render"

scripts/install-deps.sh slurmctld slurmd slurm-client munge >/dev/null

# shellcheck source=slurm-cluster.sh
source tests/cluster/slurm-cluster.sh
# shellcheck source=catalogue-fixture.sh
source tests/cluster/catalogue-fixture.sh
work="$(mktemp -d)"
cleanup() { slurm_cluster_stop; rm -rf "$work"; }
trap cleanup EXIT
trap 'exit 130' INT TERM

started=$SECONDS
slurm_cluster_start "$work/cluster"
echo "slurm-test: cluster up in $((SECONDS - started)) s"

lib="$work/library"
make_catalogue "$lib"
out="$work/masters"
reports="$work/reports"

submit() {
    local ids
    ids="$(scripts/cluster/submit.sh -n 3 -c 1 -r "$reports" "$lib/manifest.txt" "$out" "$@")"
    echo "slurm-test: submitted array and summary as jobs $ids"
    slurm_wait_for_jobs 180
}

submit
echo "slurm-test: array and summary done $((SECONDS - started)) s after start"

summary="$reports/summary.csv"
check "three shard reports" test "$(ls "$reports"/shard-*.json | wc -l)" -eq 3
check_summary "$summary" 8 0
check "the summary's text counts the failure" grep -q '8 rendered, 1 failed' "$reports/summary.txt"
for album in "First Album" Second Third; do
    check "album $album rendered whole by one shard" \
        test "$(grep -l "\"album\": \"$album\"" "$reports"/shard-*.json | wc -l)" -eq 1
done
check_outputs "$lib" "$out"

# Submitted again with --skip-existing: nothing rendered, no output touched.
check_rerun_touches_nothing "$out" submit --skip-existing
check_summary "$summary" 0 8

finish slurm-test
