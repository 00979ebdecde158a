#!/usr/bin/env bash
# Measures what the given programs and plug-in modules need from the system they
# run on, from the binaries themselves:
#   glibc=2.34                highest GLIBC_ symbol version they reference
#   libstdcxx=3.4.30          highest GLIBCXX_ symbol version (libstdc++)
#   cxxabi=1.3.13             highest CXXABI_ symbol version
#   needed=libc.so.6 ...      libraries they link (ELF NEEDED)
#   runtime=libX11.so.6 ...   libraries the framework opens itself at run time
# The portable tarball's README states these; scripts/package.sh writes it.
set -euo pipefail

[ $# -gt 0 ] || { echo "usage: scripts/abi-floor.sh ELF-FILE..." >&2; exit 2; }

highest() {
    local prefix="$1"; shift
    for file in "$@"; do
        LC_ALL=C readelf --version-info --wide "$file" |
            sed -n "s/.*Name: ${prefix}_\([0-9.]*\) .*/\1/p"
    done | sort -V | tail -n 1
}

needed() {
    for file in "$@"; do
        LC_ALL=C readelf --dynamic --wide "$file" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'
    done | sort -u
}

# Sonames written as text in the binaries but not linked: the framework's dlopen().
opened_at_run_time() {
    local linked
    linked="$(needed "$@")"
    for file in "$@"; do
        strings -a "$file" | grep -xE 'lib[A-Za-z0-9_+-]+\.so(\.[0-9]+)+' || true
    done | sort -u | grep -vxF -e "$linked" || true
}

for file in "$@"; do
    [ -f "$file" ] || { echo "abi-floor: no file $file" >&2; exit 1; }
done

echo "glibc=$(highest GLIBC "$@")"
echo "libstdcxx=$(highest GLIBCXX "$@")"
echo "cxxabi=$(highest CXXABI "$@")"
echo "needed=$(needed "$@" | tr '\n' ' ' | sed 's/ $//')"
echo "runtime=$(opened_at_run_time "$@" | tr '\n' ' ' | sed 's/ $//')"
