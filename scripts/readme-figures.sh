#!/usr/bin/env bash
# Measures the loudness and true-peak figures README.md and docs/render.md quote: generated
# music-like material (a plucked riff, kick, hats and a pad) as a quiet mix, a
# loud master and a 6-minute song with a 5-minute build, the demo programme, and
# the album example of docs/render.md; each output read by the report (loudness by libebur128, true peak by the renderer's own meter) and by
# ffmpeg's ebur128=peak=true. Needs a built ondrel-render, sox, ffmpeg, python3.
set -euo pipefail
cd "$(dirname "$0")/.."
tool="$PWD/build/tools/render/ondrel-render"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

r=44100
i=0
for n in C3 G3 E4 G3 A2 E3 C4 E3; do
    sox -n -r $r -c 1 -b 24 n$i.wav synth 0.25 pluck $n fade 0 0.25 0.2 gain -3
    i=$((i + 1))
done
sox n0.wav n1.wav n2.wav n3.wav n4.wav n5.wav n6.wav n7.wav notes.wav
sox -n -r $r -c 1 -b 24 kick.wav synth 0.5 sine 110-40 fade 0 0.5 0.45 gain -1
sox kick.wav kick.wav kick.wav kick.wav kicks.wav
sox -n -r $r -c 1 -b 24 hat.wav synth 0.04 whitenoise highpass 6000 gain -12 pad 0.25 0.21
sox hat.wav hat.wav hat.wav hat.wav hats.wav
sox -n -r $r -c 1 -b 24 pad.wav synth 2 sine C4 sine E4 sine G4 remix - gain -14
sox -m notes.wav kicks.wav hats.wav pad.wav -c 1 bar.wav
sox -V1 bar.wav -c 2 song.wav repeat 89 # 180 s

sox song.wav quiet.wav gain -3
sox -V1 song.wav loud.wav compand 0.002,0.05 -60,-60,-30,-8,0,-1 gain -n -0.1
sox song.wav song.wav build.wav fade t 300
"$tool" --quiet --demo demo.wav

ffmpegPeak() { ffmpeg -nostats -hide_banner -i "$1" -af ebur128=peak=true -f null - 2>&1 | awk '/True peak/ { getline; print $2 }'; }

printf '%-8s %22s %18s %16s %8s\n' file "integrated LUFS" "range LU" "dBTP report" ffmpeg
for f in quiet loud build demo; do
    if [[ $f == demo ]]; then
        "$tool" --json --power off demo.wav out-demo.wav >report.json # the demo output measured as it is
    else
        "$tool" --json $f.wav out-$f.wav >report.json
    fi
    python3 - "$f" "$(ffmpegPeak out-$f.wav)" <<'PY'
import json, sys
j = json.load(open("report.json"))
i, o = j["loudness"]["input"], j["loudness"]["output"]
print("%-8s %9.1f -> %6.1f %8.1f -> %5.1f %16.2f %8s" % (sys.argv[1], i["integratedLufs"], o["integratedLufs"],
      i["loudnessRangeLu"], o["loudnessRangeLu"], o["truePeakDbtp"], sys.argv[2]))
PY
done

mkdir album && cd album
sox ../song.wav "01 opening.wav" trim 0 120 fade t 90
sox ../loud.wav "02 single.flac"
sox ../song.wav "03 ballad.wav" gain -9 trim 0 150
PATH="$(dirname "$tool"):$PATH"
ondrel-render "01 opening.wav" "02 single.flac" "03 ballad.wav" --output-dir masters --format flac 2>/dev/null | sed -n '/album of/,$p'
