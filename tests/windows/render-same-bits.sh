#!/usr/bin/env bash
# ondrel-render.exe under Wine against the Linux ondrel-render: the same output bits,
# the same report, the same messages and exit status for damaged input.
# render-same-bits.sh WINE_RUN WINDOWS_RENDER LINUX_RENDER CORPUS_DIR
set -uo pipefail

wine_run="$1" windows_render="$2" linux_render="$3" corpus="$4"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/linux" "$work/windows"
failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# Runs both commands in their own folders with the same relative arguments; the
# exit status, stdout and stderr (line ends as on Linux) go to files beside them.
run_both() {
    local name="$1"
    shift
    (cd "$work/linux" && "$linux_render" "$@" > "$name.out" 2> "$name.err"; echo $? > "$name.status")
    (cd "$work/windows" && "$wine_run" "$windows_render" "$@" > "$name.out" 2> "$name.err"; echo $? > "$name.status")
    for f in out err; do
        sed -i 's/\r$//' "$work/windows/$name.$f"
    done
}

same_file() {
    local what="$1" file="$2"
    if ! cmp -s "$work/linux/$file" "$work/windows/$file"; then
        fail "$what: $file differs"
        diff "$work/linux/$file" "$work/windows/$file" 2> /dev/null | head -20
    fi
}

# The same outcome: exit status, messages and (when given) output files.
same_run() {
    local name="$1"
    shift
    same_file "$name" "$name.status"
    same_file "$name" "$name.err"
    same_file "$name" "$name.out"
    for output in "$@"; do
        [ -f "$work/linux/$output" ] || fail "$name: the Linux command wrote no $output"
        same_file "$name" "$output"
    done
    echo "$name: exit status $(cat "$work/linux/$name.status") on both"
}

run_both demo --quiet --demo demo.wav
same_run demo demo.wav

# Inputs both commands read: the demo master and small files of each format.
cp "$work/linux/demo.wav" "$work/windows/demo.wav"
for side in linux windows; do
    cp "$corpus/render_wav/stereo16.wav" "$corpus/render_aiff/mono24.aiff" "$work/$side/"
    cp "$corpus/render_flac/stereo16.flac" "$work/$side/third.flac"
done

run_both master --json --plot master.png demo.wav master.flac
same_run master master.flac
for side in linux windows; do
    [ "$(head -c 8 "$work/$side/master.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "master: no PNG plot on $side"
done

# An existing output is kept without --force and replaced with it.
run_both again --quiet --power off demo.wav master.flac
same_run again master.flac
[ "$(cat "$work/linux/again.status")" = 1 ] || fail "again: exit status $(cat "$work/linux/again.status"), not 1"
run_both forced --quiet --force --power off demo.wav master.flac
same_run forced master.flac

mkdir "$work/linux/masters" "$work/windows/masters"
run_both album --json --jobs 1 stereo16.wav mono24.aiff third.flac --output-dir masters --format flac
same_run album masters/stereo16.flac masters/mono24.flac masters/third.flac

run_both off --quiet --power off --block 64 stereo16.wav off.wav
same_run off off.wav

# A WAV cut short: rendered as far as it goes, with a warning and exit status 3.
head -c 100000 "$work/linux/demo.wav" > "$work/linux/cut.wav"
cp "$work/linux/cut.wav" "$work/windows/cut.wav"
run_both cut --quiet cut.wav cut-master.wav
same_run cut cut-master.wav
[ "$(cat "$work/linux/cut.status")" = 3 ] || fail "cut: exit status $(cat "$work/linux/cut.status"), not 3"

# Not audio at all: refused with exit status 1, nothing written.
yes "not audio" | head -c 4096 > "$work/linux/noise.wav"
cp "$work/linux/noise.wav" "$work/windows/noise.wav"
run_both noise --quiet noise.wav noise-master.wav
same_run noise
[ "$(cat "$work/linux/noise.status")" = 1 ] || fail "noise: exit status $(cat "$work/linux/noise.status"), not 1"
[ ! -e "$work/windows/noise-master.wav" ] || fail "noise: the Windows command left an output"
! compgen -G "$work/windows/*_temp*" > /dev/null || fail "temporary files left: $(ls -A "$work/windows")"

# Standard input to standard output, WAV and FLAC: no line-end translation on the way.
for format in wav flac; do
    for side in linux windows; do
        if [ "$side" = linux ]; then runner=("$linux_render"); else runner=("$wine_run" "$windows_render"); fi
        (cd "$work/$side" && "${runner[@]}" --quiet --format "$format" - - < stereo16.wav > "piped.$format" 2> "pipe-$format.err"
            echo $? > "pipe-$format.status")
        sed -i 's/\r$//' "$work/$side/pipe-$format.err"
    done
    same_file "pipe $format" "pipe-$format.status"
    same_file "pipe $format" "pipe-$format.err"
    same_file "pipe $format" "piped.$format"
    [ -s "$work/linux/piped.$format" ] || fail "pipe $format: nothing written on Linux"
    echo "pipe $format: exit status $(cat "$work/linux/pipe-$format.status") on both"
done

# Ctrl-C while rendering (Wine hands SIGINT to the console control handler): the
# same message and exit status (130), and no temporary file left.
sox "$work/linux/demo.wav" "$work/linux/long.wav" repeat 9
cp "$work/linux/long.wav" "$work/windows/long.wav"
interrupt() {
    local side="$1"
    shift
    (
        cd "$work/$side"
        "$@" --quiet --jobs 1 long.wav long-master.wav > stop.out 2> stop.err &
        local pid=$!
        for _ in $(seq 600); do
            compgen -G "long-master_temp*" > /dev/null && break
            sleep 0.1
        done
        kill -INT "$pid"
        wait "$pid"
        echo $? > stop.status
    )
    sed -i 's/\r$//' "$work/$side/stop.err"
}
interrupt linux "$linux_render"
interrupt windows "$wine_run" "$windows_render"
same_run stop
[ "$(cat "$work/linux/stop.status")" = 130 ] || fail "stop: exit status $(cat "$work/linux/stop.status"), not 130"
for side in linux windows; do
    ! compgen -G "$work/$side/long-master*" > /dev/null || fail "stop: $side left $(ls "$work/$side" | grep long-master)"
done

if [ "$failures" -ne 0 ]; then
    echo "$failures differences between ondrel-render.exe under Wine and ondrel-render on Linux"
    exit 1
fi
echo "ondrel-render.exe under Wine: the same bits, reports and messages as on Linux"
