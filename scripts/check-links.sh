#!/usr/bin/env bash
# Checks that every relative link and image in README.md and docs/*.md names a file
# that exists and, with a #anchor, a heading of that page (GitHub's anchors).
# Links to other sites and mailto: are not followed. Exit status 1 lists the broken ones.
# usage: scripts/check-links.sh [source folder]
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

python3 - README.md docs/*.md <<'PY'
import os, re, sys
from urllib.parse import unquote

FENCE = re.compile(r"^\s*(```|~~~)")
HEADING = re.compile(r"^ {0,3}(#{1,6})\s+(.*?)\s*#*\s*$")
INLINE_CODE = re.compile(r"(`+)(.+?)\1")
# [text](target "title") and ![alt](target), the text allowing one level of brackets.
LINK = re.compile(r"!?\[(?:[^\[\]]|\[[^\[\]]*\])*\]\(\s*<?([^)\s>]+)>?(?:\s+\"[^\"]*\")?\s*\)")


def prose_lines(path):
    """The page's lines outside fenced code blocks, with their numbers."""
    in_code = False
    with open(path, encoding="utf-8") as page:
        for number, line in enumerate(page, 1):
            if FENCE.match(line):
                in_code = not in_code
            elif not in_code:
                yield number, line


def slug(heading):
    """GitHub's anchor for a heading: lower case, punctuation dropped, spaces to hyphens."""
    text = INLINE_CODE.sub(lambda m: m.group(2), heading)
    text = re.sub(r"!?\[([^\]]*)\]\([^)]*\)", r"\1", text)
    text = re.sub(r"<[^>]+>", "", text).strip().lower()
    text = "".join(c for c in text if c.isalnum() or c in " -_")
    return text.replace(" ", "-")


anchors_of = {}


def anchors(path):
    if path not in anchors_of:
        found, seen = set(), {}
        for _, line in prose_lines(path):
            match = HEADING.match(line)
            if match:
                base = slug(match.group(2))
                count = seen.get(base, 0)
                seen[base] = count + 1
                found.add(base if count == 0 else f"{base}-{count}")
        anchors_of[path] = found
    return anchors_of[path]


broken = 0
checked = 0
for page in sys.argv[1:]:
    for number, line in prose_lines(page):
        for target in LINK.findall(INLINE_CODE.sub("", line)):
            if re.match(r"^[a-z][a-z0-9+.-]*:", target, re.I):
                continue
            checked += 1
            path, _, anchor = target.partition("#")
            path = unquote(path)
            resolved = os.path.normpath(os.path.join(os.path.dirname(page), path)) if path else page
            problem = None
            if not os.path.exists(resolved):
                problem = "no such file"
            elif anchor and resolved.endswith(".md") and unquote(anchor).lower() not in anchors(resolved):
                problem = "no such heading"
            if problem:
                broken += 1
                print(f"{page}:{number}: {target}: {problem}", file=sys.stderr)

print(f"{checked} links checked in {len(sys.argv) - 1} pages, {broken} broken")
sys.exit(1 if broken else 0)
PY
