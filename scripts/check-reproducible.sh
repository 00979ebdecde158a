#!/usr/bin/env bash
# Builds the release artefacts twice from the committed HEAD and compares them byte
# for byte. The two builds differ in everything that must not matter:
#   first   a clone in one folder, with ccache, umask 022, LANG=C.UTF-8, UTC
#   second  a clone in another, deeper folder, later, without ccache, umask 077,
#           the C locale and another time zone
# For each artefact it prints "same" or "DIFFERS"; for one that differs, diffoscope
# (Debian's diffoscope-minimal) writes what differs to OUT/diffoscope-<name>.txt and
# the first lines are printed. Exit status 0 when every artefact is the same.
#
#   scripts/check-reproducible.sh [--windows] [--keep]
#     --windows  the Windows zip too (scripts/build-windows.sh in both clones)
#     --keep     keep the two clones (in OUT) for a closer look
# ONDREL_REPRODUCIBLE_DIR: OUT, the working folder (default: a new one in /var/tmp).
set -euo pipefail
cd "$(dirname "$0")/.."
repo="$PWD"

windows=""
keep=""
for arg in "$@"; do
    case "$arg" in
        --windows) windows=1 ;;
        --keep) keep=1 ;;
        *) echo "usage: scripts/check-reproducible.sh [--windows] [--keep]" >&2; exit 2 ;;
    esac
done

scripts/install-deps.sh diffoscope-minimal

out="${ONDREL_REPRODUCIBLE_DIR:-}"
[ -n "$out" ] || out="$(mktemp -d /var/tmp/ondrel-reproducible.XXXXXX)"
mkdir -p "$out"
first="$out/first/zelvarin-ondrel"
second="$out/second/somewhere/else/zelvarin-ondrel-rebuilt"
# A working folder of our own goes as a whole; a given one keeps the reports.
cleanup() {
    [ -z "$keep" ] || return 0
    if [ -z "${ONDREL_REPRODUCIBLE_DIR:-}" ]; then rm -rf "$out"; else rm -rf "$out/first" "$out/second"; fi
}
trap cleanup EXIT

[ -z "$(git status --porcelain --untracked-files=no)" ] ||
    echo "check-reproducible: note: uncommitted changes are left out; both builds are of HEAD ($(git rev-parse --short HEAD))" >&2

# clone_and_build DIR SETTINGS...: a clone of HEAD in DIR, built with `env SETTINGS`.
clone_and_build() {
    local dir="$1"
    shift
    rm -rf "$dir"
    mkdir -p "$(dirname "$dir")"
    git clone -q --no-hardlinks "$repo" "$dir"
    git -C "$dir" checkout -q --detach "$(git rev-parse HEAD)"
    local started=$SECONDS
    (
        cd "$dir"
        unset SOURCE_DATE_EPOCH CCACHE_BASEDIR
        env "$@" bash scripts/package.sh > "$dir.package.log" 2>&1 ||
            { tail -n 30 "$dir.package.log" >&2; exit 1; }
        if [ -n "$windows" ]; then
            env "$@" bash scripts/build-windows.sh > "$dir.windows.log" 2>&1 ||
                { tail -n 30 "$dir.windows.log" >&2; exit 1; }
            cp build-windows/*.zip dist/
        fi
    ) || { echo "check-reproducible: the build in $dir failed" >&2; exit 1; }
    echo "   built in $((SECONDS - started)) s: $dir"
}

echo "== first build"
(umask 022 && clone_and_build "$first" LANG=C.UTF-8 TZ=UTC)
echo "== second build"
(umask 077 && clone_and_build "$second" CCACHE_DISABLE=1 LANG=C LC_ALL=C TZ=Pacific/Chatham)

echo "== comparison"
artefacts() { (cd "$1/dist" && ls -- *.deb *.tar.gz *.zip BUILDINFO 2> /dev/null); }
if [ "$(artefacts "$first")" != "$(artefacts "$second")" ]; then
    echo "check-reproducible: the two builds made different files:" >&2
    diff <(artefacts "$first") <(artefacts "$second") >&2 || true
    exit 1
fi
status=0
for name in $(artefacts "$first"); do
    a="$first/dist/$name" b="$second/dist/$name"
    if cmp -s "$a" "$b"; then
        echo "   same     $(sha256sum < "$a" | cut -c1-16)  $name"
        continue
    fi
    status=1
    echo "   DIFFERS  $name"
    report="$out/diffoscope-$name.txt"
    diffoscope --text "$report" --no-progress "$a" "$b" > /dev/null 2>&1 || true
    sed -n '1,60p' "$report" | cut -c1-160 | sed 's/^/      /'
    echo "      (the whole report: $report)"
done
if [ $status -eq 0 ]; then
    echo "check-reproducible: every artefact is the same in both builds"
else
    keep=1
    echo "check-reproducible: FAILED: the builds differ (both kept in $out)" >&2
fi
exit $status
