#!/usr/bin/env bash
# Takes the screenshots of docs/standalone.md from the built app under Xvfb, on a
# machine without audio devices, with the demo programme as the song ("demo
# mix.wav", ondrel-render --demo with the power off):
#   standalone-empty.png     the window as it opens
#   standalone-loaded.png    the song opened and measured
#   standalone-report.png    after --save-master: the report and the figures
#   standalone-settings.png  the audio settings dialog
# Needs the app and ondrel-render built in build/, xvfb-run, xdotool and ImageMagick.
#   scripts/desk-screenshots.sh [OUTPUT-FOLDER]    (default: docs)
set -euo pipefail
cd "$(dirname "$0")/.."

if [[ -z "${DESK_SCREENSHOTS_INSIDE_X:-}" ]]; then
    export DESK_SCREENSHOTS_INSIDE_X=1
    exec xvfb-run -a -s "-screen 0 1600x1000x24" "$0" "$@"
fi

out="$(realpath "${1:-docs}")"
app="$PWD/build/Ondrel_artefacts/Release/Standalone/Zelvarin Ondrel 4.1"
render="$PWD/build/tools/render/ondrel-render"
work="$(mktemp -d)"
pid=
trap '[[ -n "$pid" ]] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT

export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" ALSA_CONFIG_PATH="$work/asound.conf"
music="$HOME/Music"
mkdir -p "$music"
: > "$ALSA_CONFIG_PATH"
song="$music/demo mix.wav"
"$render" --quiet --power off --demo "$song"

# The id of the first mapped window whose name matches, once there is one.
window() {
    for _ in $(seq 200); do
        if id="$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1)" && [[ -n "$id" ]]; then
            echo "$id"
            return
        fi
        sleep 0.1
    done
    echo "desk-screenshots: no window named '$1'" >&2
    exit 1
}

start() {
    "$app" "$@" > "$work/app.log" 2>&1 &
    pid=$!
}

stop() {
    kill "$pid"
    wait "$pid" || true
    pid=
}

shoot() {
    sleep "$2" # the app paints, the measurement or save finishes
    import -window "$(window "$3")" "$out/$1"
    echo "desk-screenshots: $out/$1"
}

start
shoot standalone-empty.png 1 "^Zelvarin Ondrel 4.1$"

# the audio settings: the button below the panel, right of "Match loudness"
id="$(window "^Zelvarin Ondrel 4.1$")"
xdotool mousemove --window "$id" 580 515 click 1
shoot standalone-settings.png 1 "^Audio settings$"
stop

start "$song"
shoot standalone-loaded.png 4 "^demo mix.wav - "
stop

start "$song" --save-master "$music/demo mix master.wav"
for _ in $(seq 300); do
    [[ -f "$music/demo mix master.wav" ]] && break
    sleep 0.1
done
shoot standalone-report.png 3 "^demo mix.wav - "
stop
