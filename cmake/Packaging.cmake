# CPack: the Debian package (scripts/package.sh runs `cpack -G DEB`; it also makes
# the portable tarball and the source release).

set(CPACK_PACKAGE_NAME "${ONDREL_APP_NAME}")
set(CPACK_PACKAGE_VENDOR "Halcyra")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "Halcyra <packages@halcyra.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "stereo mastering plug-in (VST3, LV2) and offline renderer")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The framework opens its X11 libraries at run time, so dpkg-shlibdeps cannot see
# them: scripts/package.sh measures them and passes the packages in
# ONDREL_DEB_RUNTIME_DEPENDS.
set(ONDREL_DEB_RUNTIME_DEPENDS "" CACHE STRING "Debian packages the programs open at run time")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${ONDREL_DEB_RUNTIME_DEPENDS}")
# Any font will do for the app's own dialogs (the panel carries its fonts); hosts
# and the LV2 tools are what the bundles are for.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "ardour | carla | qtractor, lilv-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The description's body; CPack puts the summary above it and indents it.
set(CPACK_PACKAGE_DESCRIPTION "Zelvarin Ondrel 4.1 is the last stage of a mix: it makes a finished stereo
mix louder and even in level, limits its peaks to -0.3 dBFS as its own
four-times-oversampled (true-peak) estimate sees them, and hands the result
on at 24-bit resolution with dither. It has one control, a power switch.

This package contains the plug-in as a VST3 bundle and as an LV2 bundle, a
standalone application (zelvarin-ondrel) that runs it on the sound card, and
the offline renderer ondrel-render, which masters audio files with the same
engine and prints an EBU R 128 loudness report.")

include(CPack)
