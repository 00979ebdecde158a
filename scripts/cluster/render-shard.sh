#!/usr/bin/env bash
# One task of the job array that submit.sh submits: renders shard
# $SLURM_ARRAY_TASK_ID of SHARDS and writes its JSON report to REPORTS/shard-I.json.
# Re-run one shard by hand with: sbatch --array=I render-shard.sh SHARDS MANIFEST OUTDIR REPORTS [options...]
#
#   render-shard.sh SHARDS MANIFEST OUTDIR REPORTS [ondrel-render options...]
set -uo pipefail

[ $# -ge 4 ] || { echo "usage: render-shard.sh SHARDS MANIFEST OUTDIR REPORTS [options...]" >&2; exit 2; }
shards="$1" manifest="$2" outdir="$3" reports="$4"
shift 4
task="${SLURM_ARRAY_TASK_ID:?render-shard.sh runs as a task of a Slurm job array}"

report="$reports/shard-$task.json"
"${ONDREL_RENDER:-ondrel-render}" --files-from "$manifest" --output-dir "$outdir" \
    --shard "$task/$shards" --jobs "${SLURM_CPUS_PER_TASK:-1}" --json "$@" >"$report.part"
status=$?

# the report is kept whatever the status (it lists the files that failed), and
# moved into place whole so that the summary never reads half of one
mv -f -- "$report.part" "$report"
exit "$status"
