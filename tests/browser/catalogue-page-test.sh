#!/usr/bin/env bash
# The catalogue page (--summarise ... --html) in Chromium through puppeteer-core
# (catalogue-page.test.js): generated reports of a small catalogue whose figures the
# test knows, a real batch whose names carry markup and invalid bytes, and a big
# catalogue. puppeteer-core is installed from package-lock.json with `npm ci` into
# NODE_DIR, once for each change of the lock file.
# usage: catalogue-page-test.sh ONDREL_RENDER NODE_DIR [BIG_TRACKS]
set -euo pipefail

render=$(realpath "$1")
node_dir=$(realpath -m "$2")
big=${3:-10000}
here=$(cd "$(dirname "$0")" && pwd)
skip=77

for tool in chromium node npm; do
    command -v $tool >/dev/null || { echo "SKIP: $tool is not installed (scripts/install-deps.sh installs it)"; exit $skip; }
done

mkdir -p "$node_dir"
if ! cmp -s "$here/package-lock.json" "$node_dir/package-lock.json" || [ ! -d "$node_dir/node_modules/puppeteer-core" ]; then
    cp "$here/package.json" "$here/package-lock.json" "$node_dir/"
    (cd "$node_dir" && npm ci --no-audit --no-fund --loglevel=error) || { echo "FAIL: npm ci of tests/browser did not finish"; exit 1; }
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# a summary with failed and damaged tracks exits 1; the page is written all the same
summarise() { "$render" --quiet --summarise "${@:2}" --html "$1" 2>/dev/null || [ -f "$1" ]; }

node "$here/make-reports.js" small 0 small
summarise small.html small/*.json
# an existing page is replaced only with --force
cp small.html kept.html
if "$render" --quiet --summarise small/*.json --html small.html 2>err.txt || ! grep -q "small.html exists (use --force to overwrite it)" err.txt; then
    echo "FAIL: an existing page was not refused: $(cat err.txt)"
    exit 1
fi
cmp -s small.html kept.html || { echo "FAIL: the refused page changed the file"; exit 1; }

# a real batch: the series come from the renderer
"$render" --quiet --demo demo.wav
mkdir in
cp demo.wav 'in/<script>alert(1)<img src=x onerror=alert(2)> "quoted" & x.wav'
cp demo.wav "$(printf 'in/bad \xff\xfe bytes.wav')"
"$render" --quiet --jobs 2 in/*.wav --output-dir out --json >rendered.json
summarise rendered.html rendered.json

node "$here/make-reports.js" big "$big" big
summarise big.html big/*.json

NODE_PATH="$node_dir/node_modules" node "$here/catalogue-page.test.js" small.html rendered.html big.html "$big"
