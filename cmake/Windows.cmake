# The Windows x64 build (MinGW-w64 cross build, cmake/toolchains/mingw-w64-x86_64.cmake):
# the VST3 bundle, the standalone app and ondrel-render, statically linked against the
# libraries that scripts/windows/build-deps.sh builds into ONDREL_WINDOWS_DEPS.
# Included from the top-level CMakeLists.txt before the plug-in target is made.

if(NOT ONDREL_WINDOWS_DEPS OR NOT EXISTS "${ONDREL_WINDOWS_DEPS}/include/png.h")
    message(FATAL_ERROR "ONDREL_WINDOWS_DEPS must name the prefix made by scripts/windows/build-deps.sh")
endif()

# LV2 needs its helper program run on the build machine, so it stays a Linux format.
set(ONDREL_PLUGIN_FORMATS VST3 Standalone)
# The benchmarks are measured on Linux only.
set(ONDREL_BUILD_BENCHMARKS OFF CACHE BOOL "" FORCE)

include_directories(SYSTEM "${ONDREL_WINDOWS_DEPS}/include")
# Release files without their symbol tables (about 40 % smaller), and without the
# link's time in their headers (the same bytes from the same commit).
add_link_options($<$<CONFIG:Release>:-s> -Wl,--no-insert-timestamp)

# CLI11 is header-only: Debian's copy serves, from a folder holding nothing else.
find_path(ONDREL_CLI11_HEADERS CLI/CLI.hpp NO_CMAKE_FIND_ROOT_PATH REQUIRED)
file(COPY "${ONDREL_CLI11_HEADERS}/CLI" DESTINATION "${CMAKE_BINARY_DIR}/cli11")
set(CLI11_INCLUDE_DIR "${CMAKE_BINARY_DIR}/cli11" CACHE PATH "CLI11's headers")
# FLAC is linked statically: its headers must not declare DLL imports.
add_compile_definitions(FLAC__NO_DLL)

# The test programs run under Wine on this machine (scripts/test-windows.sh):
# ctest starts them through it and lists their cases when it runs them.
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/../scripts/windows/wine-run.sh")
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)

# Wine sees the build machine's root as drive Z:, so that is where the test programs
# find the files they are told of at compile time.
function(ondrel_windows_path out path)
    set(${out} "Z:${path}" PARENT_SCOPE)
endfunction()

# Debian's JUCE has no bundled image and audio codecs: its modules use the
# libraries of the dependency prefix, in link order.
function(ondrel_windows_link_codecs)
    foreach(name FLAC vorbisenc vorbisfile vorbis ogg png16 jpeg z)
        find_library(ONDREL_WINDOWS_LIB_${name} ${name} REQUIRED)
        target_link_libraries(Ondrel PUBLIC "${ONDREL_WINDOWS_LIB_${name}}")
    endforeach()
endfunction()

# The .zip: the VST3 bundle, the app, the command and a short README.
function(ondrel_windows_package)
    install(DIRECTORY "$<GENEX_EVAL:$<TARGET_PROPERTY:Ondrel_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>" DESTINATION .)
    install(PROGRAMS "$<TARGET_FILE:Ondrel_Standalone>" "$<TARGET_FILE:ondrel-render>" DESTINATION .)
    configure_file("${ONDREL_WINDOWS_DIR}/README.txt" "${CMAKE_BINARY_DIR}/README.txt" @ONLY NEWLINE_STYLE CRLF)
    install(FILES "${CMAKE_BINARY_DIR}/README.txt" DESTINATION .)

    set(CPACK_GENERATOR ZIP)
    set(CPACK_PACKAGE_NAME "Zelvarin-Ondrel-4.1")
    set(CPACK_PACKAGE_VENDOR "Halcyra")
    set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
    set(CPACK_SYSTEM_NAME windows-x64)
    set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
    include(CPack)
endfunction()

set(ONDREL_WINDOWS_DIR "${CMAKE_CURRENT_LIST_DIR}/windows")
# Both need the plug-in's targets, made later in the top-level file.
cmake_language(DEFER CALL ondrel_windows_link_codecs)
cmake_language(DEFER CALL ondrel_windows_package)
