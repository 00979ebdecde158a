#!/usr/bin/env bash
# Masters a catalogue on a Slurm cluster: one job-array task per shard of the
# manifest, then a job that merges the shards' reports once every task has ended.
#
#   submit.sh [-n SHARDS] [-c CPUS] [-r REPORTS] MANIFEST OUTDIR [ondrel-render options...]
#
#   -n SHARDS   array tasks, each rendering 1/SHARDS of the manifest (default 10)
#   -c CPUS     cores per task, used as --jobs (default 2)
#   -r REPORTS  folder for the shards' JSON reports and logs and the summary
#               (default: OUTDIR-reports beside OUTDIR)
#
# Options after OUTDIR go to every ondrel-render (e.g. --skip-existing, --format flac).
# The summary is REPORTS/summary.txt and REPORTS/summary.csv. ONDREL_RENDER names
# the command (default: ondrel-render on PATH, else the one installed with this
# script); sbatch's own SBATCH_* variables (SBATCH_PARTITION, SBATCH_ACCOUNT, ...)
# choose where the jobs run. Prints the array's job id and the summary's job id.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
shards=10 cpus=2 reports=""

usage() { sed -n '2,16p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }

while getopts "n:c:r:h" option; do
    case "$option" in
        n) shards="$OPTARG" ;;
        c) cpus="$OPTARG" ;;
        r) reports="$OPTARG" ;;
        *) usage ;;
    esac
done
shift $((OPTIND - 1))
[ $# -ge 2 ] || usage

[[ "$shards" =~ ^[1-9][0-9]{0,4}$ ]] || { echo "submit.sh: -n takes a number of shards from 1 to 99999" >&2; exit 2; }
[[ "$cpus" =~ ^[1-9][0-9]{0,2}$ ]] || { echo "submit.sh: -c takes a number of cores from 1 to 999" >&2; exit 2; }
[ -f "$1" ] || { echo "submit.sh: manifest $1 does not exist" >&2; exit 2; }

manifest="$(realpath -- "$1")"
mkdir -p -- "$2"
outdir="$(realpath -- "$2")"
shift 2
reports="$(realpath -m -- "${reports:-$outdir-reports}")"
mkdir -p -- "$reports"

render="${ONDREL_RENDER:-$(command -v ondrel-render || true)}"
case "$here" in
    */share/zelvarin-ondrel/cluster) [ -n "$render" ] || render="${here%/share/*}/bin/ondrel-render" ;;
esac
[ -n "$render" ] && [ -x "$render" ] || { echo "submit.sh: ondrel-render not found (set ONDREL_RENDER)" >&2; exit 2; }
export ONDREL_RENDER="$render"

array="$(sbatch --parsable --job-name=ondrel-render --array="1-$shards" --cpus-per-task="$cpus" \
    --output="$reports/shard-%a.log" \
    "$here/render-shard.sh" "$shards" "$manifest" "$outdir" "$reports" "$@")"
array="${array%%;*}"

summary="$(sbatch --parsable --job-name=ondrel-summary --dependency="afterany:$array" --cpus-per-task=1 \
    --output="$reports/summary.log" \
    "$here/summarise.sh" "$shards" "$reports")"

echo "$array ${summary%%;*}"
