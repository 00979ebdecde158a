#!/usr/bin/env bash
# The --html page in a real browser (Chromium headless): it loads from file://,
# names with markup, quotes, & and invalid UTF-8 stay text, each track's picture
# has its four series, the page asks for nothing outside itself, and a single
# master's report prints on one A4 page. Also: the page is refused where it would
# overwrite an input, an output or an existing file.
# usage: html-page-test.sh ONDREL_RENDER
set -euo pipefail

render=$1
skip=77

if ! command -v chromium >/dev/null; then
    echo "SKIP: chromium is not installed (scripts/install-deps.sh installs it)"
    exit $skip
fi

for tool in pdfinfo iconv; do
    command -v $tool >/dev/null || { echo "FAIL: $tool is missing (scripts/install-deps.sh installs it)"; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

browser() {
    local profile
    profile=$(mktemp -d "$work/profile.XXXXXX")
    timeout 120 chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
        --disable-background-networking --disable-component-update --disable-sync \
        --user-data-dir="$profile" "$@" 2>/dev/null
}

count() { { grep -o -- "$1" "$2" || true; } | wc -l; }

# a single master, then a batch of two tracks whose names carry markup and bad bytes
"$render" --quiet --demo demo.wav --html single.html
mkdir in
evil_a='in/<script>alert(1)<img src=x onerror=alert(2)> "quoted" & '"'"'single'"'"'.wav'
evil_b=$(printf 'in/bad \xff\xfe bytes.wav')
cp demo.wav "$evil_a"
cp demo.wav "$evil_b"
"$render" --quiet --jobs 2 "$evil_a" "$evil_b" --output-dir out --html batch.html
"$render" --quiet --analyse "$evil_a" --html analysed.html

for page in single batch analysed; do
    iconv -f UTF-8 -t UTF-8 "$page.html" >/dev/null || fail "$page.html is not valid UTF-8"
    grep -Eiq 'https?:' "$page.html" && fail "$page.html names a URL"
    browser --dump-dom "file://$work/$page.html" >"$page.dom"
    # nothing to fetch, as the browser parsed it: no tag with a source or link, no url() but fragment references
    grep -o '<[^>]*>' "$page.dom" | grep -Eiq ' (src|href|srcset|data|poster|action)=' && fail "$page.html has a tag that loads"
    grep -Eiq 'url\([^#]|@import' "$page.dom" && fail "$page.html's style sheet loads something"
    grep -q "default-src 'none'" "$page.dom" || fail "$page.html has no content security policy"
    for element in '<script' '<img' '<link' '<iframe' '<object'; do
        [ "$(count "$element" "$page.dom")" -eq 0 ] || fail "$page.html as loaded has a $element element"
    done
done

check_series() { # PAGE TRACKS SERIES_PER_TRACK
    local pictures paths
    pictures=$(count '<svg class="plot"' "$1.dom")
    paths=$(count '<path class="series' "$1.dom")
    [ "$pictures" -eq "$2" ] || fail "$1: $pictures pictures, $2 expected"
    [ "$paths" -eq $(($2 * $3)) ] || fail "$1: $paths series, $(($2 * $3)) expected"
}

check_series single 1 4
check_series batch 2 4
check_series analysed 1 1 # the input's loudness: nothing applied

grep -q '&lt;script&gt;alert(1)&lt;img src=x onerror=alert(2)&gt; "quoted" &amp;' batch.dom ||
    fail "the name with markup is not shown as text"
grep -q $'bad \xef\xbf\xbd' batch.dom || fail "the invalid bytes are not shown as U+FFFD"
grep -q 'album\|Albums' batch.dom || fail "the batch page has no album figures"

browser --no-pdf-header-footer --print-to-pdf="$work/single.pdf" "file://$work/single.html" >/dev/null
pages=$(pdfinfo single.pdf | awk '/^Pages:/ { print $2 }')
[ "$pages" = 1 ] || fail "a single master prints on $pages pages"
pdfinfo single.pdf | grep -q 'Page size:.*(A4)' || fail "the PDF is not A4"

# refused: a table of command lines that must fail, leaving the file as it was
echo keep >existing.html
cp demo.wav keep.wav
refusals=(
    "keep.wav again.wav --html keep.wav|--html takes a file name ending in .html"
    "--demo x.wav --html existing.html|existing.html exists (use --force to overwrite it)"
    "keep.wav existing.html --html existing.html|output existing.html must end in .wav or .flac"
    "keep.wav --output-dir out2 --html existing.html|page existing.html exists (use --force to overwrite it)"
    "--analyse keep.wav --html existing.html|page existing.html exists (use --force to overwrite it)"
)
for refusal in "${refusals[@]}"; do
    args=${refusal%%|*}
    message=${refusal#*|}
    # shellcheck disable=SC2086
    if "$render" --quiet $args 2>err.txt; then
        fail "accepted: $args"
    fi
    grep -qF -- "$message" err.txt || fail "$args: said '$(cat err.txt)', expected '$message'"
    [ "$(cat existing.html)" = keep ] || fail "$args changed existing.html"
done

# a page named like an input of the batch is refused, even with --force
cp demo.wav in/track.html.wav
ln -s in/track.html.wav linked.html
if "$render" --quiet --force in/track.html.wav --output-dir out3 --html linked.html 2>err.txt; then
    fail "a page over the batch's input was accepted"
fi
grep -q "is the input file" err.txt || fail "page over an input: said '$(cat err.txt)'"
cmp -s demo.wav in/track.html.wav || fail "the input was changed"

[ "$failures" -eq 0 ] && echo "html page: all checks passed"
exit $((failures > 0))
