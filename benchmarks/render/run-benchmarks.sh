#!/usr/bin/env bash
# Times ondrel-render on a generated 6-minute stereo 48 kHz programme against
# ffmpeg's loudnorm filter (single pass, I=-9, TP=-0.3), and a batch of four
# such files with --jobs 2 against the four rendered one after another. Then the
# catalogue throughput, in files per hour per core: --analyse against Debian's
# loudgain (a libebur128 scanner) on one file and on four, and a batch render of
# four files on every core. Last, the CPU time per file of a master and of --analyse
# beside loudgain's, and beside an older build's when ONDREL_RENDER_BEFORE names one.
#
#   benchmarks/render/run-benchmarks.sh [RUNS] [throughput|cpu]
#
# RUNS: runs of each command (default 3); "throughput" times the catalogue passes only,
# "cpu" the CPU per file only.
#
# Needs a built ondrel-render (scripts/build.sh), sox, ffmpeg, hyperfine, loudgain and GNU time.
set -euo pipefail
cd "$(dirname "$0")/../.."

runs="${1:-3}"
only="${2:-all}"
render="${ONDREL_RENDER:-$PWD/build/tools/render/ondrel-render}"

if ! command -v hyperfine >/dev/null || ! command -v sox >/dev/null || ! command -v ffmpeg >/dev/null \
    || ! command -v loudgain >/dev/null || [ ! -x /usr/bin/time ]; then
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO="sudo"
    $SUDO apt-get install -y -qq --no-install-recommends hyperfine sox ffmpeg loudgain time
fi

[ -x "$render" ] || { echo "build ondrel-render first (scripts/build.sh)" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/out" "$work/sequential" "$work/batch"

# Pink noise and a bass tone under a slow tremolo: loud and quiet passages.
sox -n -r 48000 -b 24 -c 2 "$work/programme.wav" \
    synth 360 pinknoise synth 360 sine mix 55 tremolo 0.25 60 gain -9
for i in 1 2 3 4; do cp "$work/programme.wav" "$work/track$i.wav"; done

echo "machine: $(nproc) hardware threads; load before: $(cut -d' ' -f1-3 /proc/loadavg)"

cd "$work"
if [ "$only" != throughput ] && [ "$only" != cpu ]; then
    hyperfine --warmup 1 --runs "$runs" --export-csv single.csv --export-markdown single.md \
        -n "ondrel-render one file" \
        "$render programme.wav out/ondrel.wav --force --quiet" \
        -n "ffmpeg loudnorm I=-9 TP=-0.3" \
        "ffmpeg -v error -y -i programme.wav -af loudnorm=I=-9:TP=-0.3:print_format=none -ar 48000 -c:a pcm_s24le out/ffmpeg.wav"

    hyperfine --warmup 1 --runs "$runs" --export-csv batch.csv --export-markdown batch.md \
        -n "four files one after another" \
        "for i in 1 2 3 4; do $render track\$i.wav sequential/track\$i.wav --force --quiet; done" \
        -n "four files with --jobs 2" \
        "$render track1.wav track2.wav track3.wav track4.wav --output-dir batch --jobs 2 --force --quiet"
fi

# CPU seconds (user + system) per file: the median of RUNS rounds, each taking the
# commands in turn, so that a change in the machine's load falls on all of them alike.
if [ "$only" = cpu ]; then
    before="${ONDREL_RENDER_BEFORE:-}"
    commands=("$render programme.wav out/ondrel.wav --force --quiet" "$render --analyse programme.wav --quiet"
        "loudgain -q -O programme.wav")
    [ -z "$before" ] || commands+=("$before programme.wav out/before.wav --force --quiet"
        "$before --analyse programme.wav --quiet")
    for ((round = 0; round < runs; round++)); do
        for i in "${!commands[@]}"; do
            # shellcheck disable=SC2086 # the command's words
            /usr/bin/time -f "%U %S" -o time.txt ${commands[$i]} > /dev/null 2>&1
            awk -v i="$i" '{ print i, $1 + $2 }' time.txt >> cpu.txt
        done
    done
    echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
    median() { awk -v i="$1" '$1 == i { print $2 }' cpu.txt | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
    master="$(median 0)"; analyse="$(median 1)"; loudgain="$(median 2)"
    echo
    echo "| CPU per 6-minute 48 kHz stereo file, median of $runs | CPU | ratio | goal |"
    echo "|---|---|---|---|"
    awk -v l="$loudgain" 'BEGIN { printf "| loudgain | %.2f s | | |\n", l }'
    awk -v a="$analyse" -v l="$loudgain" 'BEGIN { printf "| ondrel-render --analyse | %.2f s | %.2f x loudgain | <= 0.35 |\n", a, a / l }'
    if [ -n "$before" ]; then
        masterBefore="$(median 3)"; analyseBefore="$(median 4)"
        awk -v a="$analyseBefore" -v l="$loudgain" 'BEGIN { printf "| ondrel-render --analyse, before | %.2f s | %.2f x loudgain | |\n", a, a / l }'
        awk -v b="$masterBefore" 'BEGIN { printf "| ondrel-render master, before | %.2f s | | |\n", b }'
        awk -v m="$master" -v b="$masterBefore" 'BEGIN { printf "| ondrel-render master | %.2f s | %.2f x before | <= 0.50 |\n", m, m / b }'
    else
        awk -v m="$master" 'BEGIN { printf "| ondrel-render master | %.2f s | | |\n", m }'
    fi
    exit 0
fi

cores="$(nproc)"
tracks="track1.wav track2.wav track3.wav track4.wav"
hyperfine --warmup 1 --runs "$runs" --export-csv throughput.csv --export-markdown throughput.md \
    -n "loudgain one file" "loudgain -q -O programme.wav" \
    -n "ondrel-render --analyse one file" "$render --analyse programme.wav --quiet" \
    -n "loudgain four files" "loudgain -q -O $tracks" \
    -n "ondrel-render --analyse four files --jobs $cores" "$render --analyse $tracks --jobs $cores --quiet" \
    -n "ondrel-render four files --jobs $cores" "$render $tracks --output-dir batch --jobs $cores --force --quiet"

echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"

# mean seconds of the CSV's rows, then the ratios the goals are stated in
mean() { awk -F, -v row="$2" 'NR == row + 1 { print $2 }' "$1"; }
# mean CPU seconds (user + system) of a row: what a file costs a core, however busy the machine
cpu() { awk -F, -v row="$2" 'NR == row + 1 { print $5 + $6 }' "$1"; }
loudgainOne="$(mean throughput.csv 1)"; analyseOne="$(mean throughput.csv 2)"
loudgainFour="$(mean throughput.csv 3)"; analyseFour="$(mean throughput.csv 4)"; renderFour="$(mean throughput.csv 5)"
cpuLoudgain="$(cpu throughput.csv 3)"; cpuAnalyse="$(cpu throughput.csv 4)"; cpuRender="$(cpu throughput.csv 5)"

if [ "$only" != throughput ]; then
    single="$(mean single.csv 1)"; ffmpeg="$(mean single.csv 2)"
    sequential="$(mean batch.csv 1)"; batch="$(mean batch.csv 2)"
    echo
    echo "| task | mean time | ratio | goal |"
    echo "|---|---|---|---|"
    awk -v s="$single" -v f="$ffmpeg" -v q="$sequential" -v b="$batch" 'BEGIN {
        printf "| ffmpeg loudnorm, one file | %.2f s | | |\n", f
        printf "| ondrel-render, one file | %.2f s | %.2f x ffmpeg | <= 0.30 |\n", s, s / f
        printf "| ondrel-render, four files one after another | %.2f s | | |\n", q
        printf "| ondrel-render, four files with --jobs 2 | %.2f s | %.2f x sequential | <= 0.60 |\n", b, b / q
    }'
fi

# Files per hour per core = 3600 s over the CPU time one file costs (user + system,
# from the four-file batches): the figure to size a cluster with, and one that a busy
# machine hardly changes. Wall times beside it; the goals compare loudgain with
# --analyse on one core (one file each) and on the batch (wall time, --jobs on every core).
echo
echo "| catalogue pass, 6-minute 48 kHz stereo file | wall time | CPU per file | files per hour per core | goal |"
echo "|---|---|---|---|---|"
awk -v c="$cores" -v l1="$loudgainOne" -v a1="$analyseOne" -v l4="$loudgainFour" -v a4="$analyseFour" -v r4="$renderFour" \
    -v cl="$cpuLoudgain" -v ca="$cpuAnalyse" -v cr="$cpuRender" 'BEGIN {
    printf "| loudgain, one file | %.2f s | | | |\n", l1
    printf "| ondrel-render --analyse, one file | %.2f s | | | <= loudgain (%.2fx) |\n", a1, a1 / l1
    printf "| loudgain, four files | %.2f s | %.2f s | %.0f | |\n", l4, cl / 4, 4 * 3600 / cl
    printf "| ondrel-render --analyse, four files, --jobs %d | %.2f s | %.2f s | %.0f | < loudgain (%.2fx) |\n", c, a4, ca / 4, 4 * 3600 / ca, a4 / l4
    printf "| ondrel-render, four files, --jobs %d | %.2f s | %.2f s | %.0f | |\n", c, r4, cr / 4, 4 * 3600 / cr
}'
