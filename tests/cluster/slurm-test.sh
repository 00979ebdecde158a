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
work="$(mktemp -d)"
cleanup() { slurm_cluster_stop; rm -rf "$work"; }
trap cleanup EXIT
trap 'exit 130' INT TERM

failures=0
check() { # check DESCRIPTION COMMAND...
    if "${@:2}"; then echo "  ok: $1"; else echo "  FAILED: $1" >&2; failures=$((failures + 1)); fi
}

started=$SECONDS
slurm_cluster_start "$work/cluster"
echo "slurm-test: cluster up in $((SECONDS - started)) s"

# Three albums and a single track, seconds long; one file of album "Second" is not audio.
lib="$work/library"
mkdir -p "$lib/First Album" "$lib/Second" "$lib/Third" "$lib/singles"
tone() { sox -n -r "$1" -b 24 -c "$2" "$3" synth "$4" "${@:5}"; }
tone 44100 2 "$lib/First Album/01 intro.wav" 1.5 pinknoise gain -25
tone 44100 2 "$lib/First Album/02 song.flac" 2 pinknoise synth 2 sine mix 110 gain -12
tone 44100 2 "$lib/First Album/03 outro.wav" 1 sine 440 gain -30
tone 48000 1 "$lib/Second/01 mono.wav" 2 sine 220 gain -6
echo "this is no audio file" >"$lib/Second/02 damaged.wav"
tone 48000 2 "$lib/Second/03 loud.aiff" 1 pinknoise gain -3
tone 96000 2 "$lib/Third/a.wav" 1 pinknoise gain -18
tone 96000 2 "$lib/Third/b.wav" 1 sine 1000 gain -20
tone 44100 2 "$lib/singles/single.wav" 2 pinknoise gain -16

cat >"$lib/manifest.txt" <<MANIFEST
# the catalogue: album folders and a single, relative to this file

First Album
singles/single.wav
Second
Third
MANIFEST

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
check "summary written" test -s "$summary"
check "the damaged file is reported as failed" \
    grep -q '^track,[0-9]*,Second,Second/02 damaged.wav,,failed,' "$summary"
check "the other eight tracks are rendered" test "$(grep -c '^track,.*,rendered,' "$summary")" -eq 8
check "tracks in manifest order" \
    test "$(grep '^track,' "$summary" | cut -d, -f2 | tr '\n' ' ')" = "0 1 2 3 4 5 6 7 8 "
check "the summary's text counts the failure" grep -q '8 rendered, 1 failed' "$reports/summary.txt"
for album in "First Album" Second Third; do
    check "album $album rendered whole by one shard" \
        test "$(grep -l "\"album\": \"$album\"" "$reports"/shard-*.json | wc -l)" -eq 1
done

# every output is exactly what a render of that file alone gives
mkdir "$work/single"
identical=0 outputs=0
while IFS= read -r -d '' input; do
    relative="${input#"$lib"/}"
    case "$relative" in
        *damaged*|manifest.txt) continue ;;
        singles/*) expected="$out/$(basename "${relative%.*}").wav" ;;
        *) expected="$out/${relative%.*}.wav" ;;
    esac
    outputs=$((outputs + 1))
    alone="$work/single/$outputs.wav"
    "$render" "$input" "$alone" --quiet
    cmp -s "$alone" "$expected" && identical=$((identical + 1)) || echo "  differs: $expected" >&2
done < <(find "$lib" -type f -print0)
check "all $outputs outputs bit-identical to single renders" test "$identical" -eq "$outputs" -a "$outputs" -eq 8
check "nothing of the damaged file is left" test ! -e "$out/Second/02 damaged.wav"

# Submitted again with --skip-existing: nothing rendered, no output touched.
before="$(find "$out" -type f -printf '%p %i %T@\n' | sort)"
submit --skip-existing
after="$(find "$out" -type f -printf '%p %i %T@\n' | sort)"
check "re-run leaves every output alone" test "$before" = "$after"
check "re-run renders nothing" test "$(grep -c '^track,.*,rendered,' "$summary")" -eq 0
check "re-run reports the eight as skipped" test "$(grep -c '^track,.*,skipped,' "$summary")" -eq 8
check "re-run still reports the damaged file" grep -q '^track,.*damaged.wav,,failed,' "$summary"

echo "slurm-test: $((SECONDS - started)) s in all"
[ "$failures" -eq 0 ] || { echo "slurm-test: $failures checks failed" >&2; exit 1; }
echo "slurm-test: all checks passed"
