# The codec, image and font libraries. Debian's JUCE decodes FLAC and Ogg Vorbis, reads
# PNG and JPEG and draws text with the system's libraries, so the renderer, the app
# and the framework's modules link them; `ondrel_codecs` is the audio part.
#
# ONDREL_PORTABLE=ON (the portable tarball, scripts/package.sh): every one of them is
# linked from a static, position-independent archive that
# scripts/portable/build-deps.sh builds from the same Debian sources into
# ONDREL_PORTABLE_DEPS, with its symbols kept inside our binaries. The programs and
# plug-ins then need nothing of the system but the C and C++ runtimes, ALSA and the
# X11 libraries. Only the links change: the objects are those of the ordinary build.

option(ONDREL_PORTABLE "Link the codec, image and font libraries statically" OFF)
set(ONDREL_PORTABLE_DEPS "" CACHE PATH "The prefix made by scripts/portable/build-deps.sh")

find_package(PkgConfig REQUIRED)
pkg_check_modules(ONDREL_AUDIO_CODECS REQUIRED IMPORTED_TARGET GLOBAL flac vorbisenc vorbisfile vorbis ogg)
add_library(ondrel_codecs INTERFACE)
target_link_libraries(ondrel_codecs INTERFACE PkgConfig::ONDREL_AUDIO_CODECS)

# In dependency order: each archive only needs those after it.
set(ONDREL_PORTABLE_ARCHIVES FLAC vorbisenc vorbisfile vorbis ogg freetype png16 jpeg z)

# One link group of all the archives stands in for every shared copy that the
# framework's targets and ours name.
function(ondrel_link_archives_statically)
    set(archives)
    foreach(name IN LISTS ONDREL_PORTABLE_ARCHIVES)
        set(archive "${ONDREL_PORTABLE_DEPS}/lib/lib${name}.a")
        if(NOT EXISTS "${archive}")
            message(FATAL_ERROR "${archive} is missing: run scripts/portable/build-deps.sh")
        endif()
        list(APPEND archives "${archive}")
    endforeach()
    list(JOIN archives "," group)
    add_library(ondrel_static_archives INTERFACE)
    target_link_libraries(ondrel_static_archives INTERFACE "$<LINK_GROUP:RESCAN,${group}>" m)

    set_target_properties(ondrel_codecs pkgconfig_JUCE_IMG_LINUX_DEPS pkgconfig_juce_graphics_LINUX_DEPS
        PROPERTIES INTERFACE_LINK_LIBRARIES ondrel_static_archives)
    # juce_core names zlib by its bare name.
    get_target_property(core_libraries juce_core INTERFACE_LINK_LIBRARIES)
    list(TRANSFORM core_libraries REPLACE "^z$" ondrel_static_archives)
    set_target_properties(juce_core PROPERTIES INTERFACE_LINK_LIBRARIES "${core_libraries}")

    # Their symbols stay ours: a host's own libpng or FreeType is never bound to our
    # copies, nor ours to its.
    add_link_options(-Wl,--exclude-libs,ALL)
endfunction()

if(ONDREL_PORTABLE)
    if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux" OR NOT EXISTS "${ONDREL_PORTABLE_DEPS}/lib/libFLAC.a")
        message(FATAL_ERROR "ONDREL_PORTABLE is for Linux and needs ONDREL_PORTABLE_DEPS, "
            "the prefix made by scripts/portable/build-deps.sh")
    endif()
    ondrel_link_archives_statically()
endif()
