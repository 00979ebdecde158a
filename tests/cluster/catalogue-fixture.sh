# The catalogue that the cluster tests master, and their checks. Source it.
#
#   make_catalogue DIR      three albums and a single, seconds long, one file not audio,
#                           and DIR/manifest.txt listing them (9 tracks)
#   check_outputs LIB OUT   every output is bit for bit a render of its input alone
#   check DESCRIPTION COMMAND...   runs a check, counts failures in $failures
#   check_rerun_touches_nothing OUT COMMAND...   runs the command, then checks no output changed
#   finish NAME             the closing lines and the exit status

failures=0

check()
{
    if "${@:2}"; then echo "  ok: $1"; else echo "  FAILED: $1" >&2; failures=$((failures + 1)); fi
}

make_catalogue()
{
    local lib="$1"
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
}

check_outputs()
{
    local lib="$1" out="$2" alone input relative expected identical=0 outputs=0
    alone="$(mktemp -d)"

    while IFS= read -r -d '' input; do
        relative="${input#"$lib"/}"
        case "$relative" in
            *damaged*|manifest.txt) continue ;;
            singles/*) expected="$out/$(basename "${relative%.*}").wav" ;;
            *) expected="$out/${relative%.*}.wav" ;;
        esac
        outputs=$((outputs + 1))
        "$ONDREL_RENDER" "$input" "$alone/$outputs.wav" --quiet
        if cmp -s "$alone/$outputs.wav" "$expected"; then identical=$((identical + 1)); else echo "  differs: $expected" >&2; fi
    done < <(find "$lib" -type f -print0)

    rm -rf "$alone"
    check "all $outputs outputs bit-identical to single renders" test "$identical" -eq "$outputs" -a "$outputs" -eq 8
    check "nothing of the damaged file is left" test ! -e "$out/Second/02 damaged.wav"
}

# check_summary CSV RENDERED SKIPPED: the track rows of a summary, and the damaged file as failed.
check_summary()
{
    local csv="$1"
    check "summary written" test -s "$csv"
    check "the damaged file is reported as failed" \
        grep -q '^track,[0-9]*,Second,Second/02 damaged.wav,,failed,' "$csv"
    check "$2 tracks rendered" test "$(grep -c '^track,.*,rendered,' "$csv")" -eq "$2"
    check "$3 tracks skipped" test "$(grep -c '^track,.*,skipped,' "$csv")" -eq "$3"
    check "tracks in manifest order" \
        test "$(grep '^track,' "$csv" | cut -d, -f2 | tr '\n' ' ')" = "0 1 2 3 4 5 6 7 8 "
}

# check_rerun_touches_nothing OUT COMMAND...: the command (a re-run with --skip-existing)
# leaves every file under OUT as it was: same names, inodes and times.
check_rerun_touches_nothing()
{
    local out="$1" before after
    before="$(find "$out" -type f -printf '%p %i %T@\n' | sort)"
    "${@:2}"
    after="$(find "$out" -type f -printf '%p %i %T@\n' | sort)"
    check "re-run leaves every output alone" test "$before" = "$after"
}

# finish NAME: the time taken and the verdict; exits 1 if any check failed.
finish()
{
    echo "$1: $((SECONDS - started)) s in all"
    [ "$failures" -eq 0 ] || { echo "$1: $failures checks failed" >&2; exit 1; }
    echo "$1: all checks passed"
}
