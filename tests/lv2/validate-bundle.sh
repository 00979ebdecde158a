#!/usr/bin/env bash
# Validates an LV2 bundle's Turtle against the installed LV2 schemas; passes only
# when lv2_validate reports no error and no warning about the bundle's files.
set -euo pipefail

bundle="${1:?usage: validate-bundle.sh <bundle folder>}"
[ -f "$bundle/manifest.ttl" ] || { echo "no manifest.ttl in $bundle" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/bundle.lv2"
cp "$bundle"/*.ttl "$work/bundle.lv2/"

report="$(lv2_validate "$work"/bundle.lv2/*.ttl 2>&1)" || true
echo "$report"

grep -q "^Found 0 errors" <<<"$report" || { echo "FAILED: lv2_validate found errors" >&2; exit 1; }
if grep -E "^(error|warning)|Skipping file $work" <<<"$report" >/dev/null; then
    echo "FAILED: lv2_validate reported problems" >&2
    exit 1
fi
