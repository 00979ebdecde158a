# The fixed environment of a release build, sourced by scripts/package.sh and
# scripts/build-windows.sh: built from the same commit with the same Debian
# packages, the artefacts are the same bytes whoever builds them, wherever and
# whenever (scripts/check-reproducible.sh).
#   SOURCE_DATE_EPOCH  the commit's time, for the compiler's __DATE__ and __TIME__
#                      and every file time in the archives (CPack, tar, zip)
#   umask, locale, time zone: one of each for every file, sort and date

umask 022
export LC_ALL=C.UTF-8 TZ=UTC
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH="$(git -C "$(dirname "${BASH_SOURCE[0]}")" log -1 --format=%ct 2> /dev/null)" || {
        echo "$(basename "$0"): not a git checkout: set SOURCE_DATE_EPOCH to the release's time" >&2
        exit 1
    }
fi
export SOURCE_DATE_EPOCH
