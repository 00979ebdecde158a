# The fixed environment of a release build, sourced by scripts/package.sh and
# scripts/build-windows.sh: built from the same commit with the same Debian
# packages, the artefacts are the same bytes whoever builds them, wherever and
# whenever (scripts/check-reproducible.sh).
#   SOURCE_DATE_EPOCH  the commit's time, for the compiler's __DATE__ and __TIME__
#                      and every file time in the archives (CPack, tar, zip)
#   umask, locale, time zone: one of each for every file, list and date
# Compiles go through with_caller_locale: the compiler's messages change nothing in
# its output, but ccache keys its results on the locale, and the tests' build
# shares its results with this one.

umask 022
caller_lc_all="${LC_ALL-(unset)}"
export LC_ALL=C.UTF-8 TZ=UTC
with_caller_locale() {
    if [ "$caller_lc_all" = "(unset)" ]; then
        env -u LC_ALL "$@"
    else
        env LC_ALL="$caller_lc_all" "$@"
    fi
}

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH="$(git -C "$(dirname "${BASH_SOURCE[0]}")" log -1 --format=%ct 2> /dev/null)" || {
        echo "$(basename "$0"): not a git checkout: set SOURCE_DATE_EPOCH to the release's time" >&2
        exit 1
    }
fi
export SOURCE_DATE_EPOCH
