#!/usr/bin/env bash
# Runs the documented PipeWire filter-chain block in a private PipeWire with WirePlumber
# (own runtime, config and home folders, own D-Bus session), plays a tone into the
# new output device and records what reaches the speakers (a null sink).
# usage: pipewire-filter-chain.sh <LV2 bundle> <page.md>
set -euo pipefail

bundle="$(realpath "${1:?usage: pipewire-filter-chain.sh <LV2 bundle> <page.md>}")"
page="${2:?usage: pipewire-filter-chain.sh <LV2 bundle> <page.md>}"

work="$(mktemp -d)"
pids=()
cleanup() {
    # Stopped in reverse order of starting, each one waited for.
    for (( i = ${#pids[@]} - 1; i >= 0; i-- )); do
        kill "${pids[i]}" 2>/dev/null || true
        wait "${pids[i]}" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAILED: $*" >&2; for f in "$work"/*.log; do echo "--- $f" >&2; tail -20 "$f" >&2; done; exit 1; }

# Polls a command for up to ten seconds.
wait_for() { for _ in $(seq 100); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done; return 1; }

mkdir -p "$work/run" "$work/home" "$work/conf/pipewire.conf.d"
export XDG_RUNTIME_DIR="$work/run" HOME="$work/home"
export XDG_CONFIG_HOME="$work/home/.config" XDG_STATE_HOME="$work/home/.state" XDG_DATA_HOME="$work/home/.data"
unset PIPEWIRE_REMOTE DBUS_SESSION_BUS_ADDRESS

snippet="$work/conf/pipewire.conf.d/zelvarin-ondrel.conf"
awk '/^# ~\/.config\/pipewire\/pipewire.conf.d\/zelvarin-ondrel.conf/ { on = 1 } on && /^```/ { exit } on { print }' \
    "$page" > "$snippet"
grep -q "libpipewire-module-filter-chain" "$snippet" || fail "no filter-chain block in $page"

# A headless daemon: a dummy driver and a null sink as the speakers.
cat > "$work/conf/pipewire.conf" <<'CONF'
context.properties = { core.daemon = true core.name = pipewire-0 }
context.spa-libs = {
    audio.convert.* = audioconvert/libspa-audioconvert
    support.*       = support/libspa-support
}
context.modules = [
    { name = libpipewire-module-protocol-native }
    { name = libpipewire-module-metadata }
    { name = libpipewire-module-spa-node-factory }
    { name = libpipewire-module-client-node }
    { name = libpipewire-module-access args = { } }
    { name = libpipewire-module-adapter }
    { name = libpipewire-module-link-factory }
]
context.objects = [
    { factory = metadata args = { metadata.name = default } }
    { factory = spa-node-factory
        args = { factory.name = support.node.driver node.name = Dummy-Driver priority.driver = 20000 } }
    { factory = adapter
        args = { factory.name = support.null-audio-sink node.name = speakers media.class = Audio/Sink
                 audio.position = [ FL FR ] object.linger = true } }
]
CONF

PIPEWIRE_CONFIG_DIR="$work/conf" LV2_PATH="$(dirname "$bundle")" pipewire > "$work/pipewire.log" 2>&1 &
daemon=$!
pids+=("$daemon")
wait_for pw-cli info 0 || fail "PipeWire did not start"

# WirePlumber wants a D-Bus session bus: a private one.
dbus-daemon --session --nofork --nopidfile --print-address=3 3> "$work/bus" > "$work/dbus.log" 2>&1 &
pids+=("$!")
wait_for test -s "$work/bus" || fail "no D-Bus session bus"
DBUS_SESSION_BUS_ADDRESS="$(head -1 "$work/bus")" wireplumber > "$work/wireplumber.log" 2>&1 &
pids+=("$!")
has_ports() { pw-link -i | grep -q "^effect_input.ondrel:playback_FR$"; }
wait_for has_ports || fail "the filter-chain sink did not appear"

sox -n -r 48000 -c 2 -b 24 "$work/tone.wav" synth 2 sine 440 vol 0.25

timeout 20 pw-record --target speakers --rate 48000 --channels 2 --format f32 "$work/speakers.wav" \
    > "$work/record.log" 2>&1 &
recorder=$!
pids+=("$recorder")
sleep 0.5
timeout 20 pw-play --target effect_input.ondrel "$work/tone.wav" > "$work/play.log" 2>&1 || fail "pw-play failed"
sleep 0.5
kill -INT "$recorder"
wait "$recorder" || true

kill -0 "$daemon" || fail "PipeWire died while running the plug-in"

# The tone enters at -12 dBFS; the leveler and drive raise it, the limiter keeps it under -0.3 dBFS.
peak="$(sox "$work/speakers.wav" -n stat 2>&1 | awk '/^Maximum amplitude/ { print $3 }')"
echo "peak at the speakers: $peak (tone: 0.25)"
awk -v p="$peak" 'BEGIN { exit !(p > 0.4 && p < 0.97) }' || fail "the speakers did not get the processed tone"
