# Compiler flags for our own code.

# Warnings for our own code (plug-in, tests, benchmarks, tools), never for JUCE's
# module sources: JUCE's recommended set, then ours (later flags win).
get_target_property(ONDREL_JUCE_WARNING_FLAGS juce::juce_recommended_warning_flags INTERFACE_COMPILE_OPTIONS)
set(ONDREL_WARNING_FLAGS
    ${ONDREL_JUCE_WARNING_FLAGS}
    -Wall -Wextra -Wshadow -Wconversion -Wno-sign-conversion
    $<$<BOOL:${ONDREL_WARNINGS_AS_ERRORS}>:-Werror>)
add_library(ondrel_warnings INTERFACE)
target_compile_options(ondrel_warnings INTERFACE ${ONDREL_WARNING_FLAGS})

# Two faithful builds must give bit-identical audio: no contraction into fused
# multiply-adds, no reassociation. Every target that computes audio links this.
add_library(ondrel_floating_point INTERFACE)
target_compile_options(ondrel_floating_point INTERFACE -ffp-contract=off -fno-fast-math)

# Sanitizer and fuzzing builds (scripts/test-hardening.sh, clang): every target,
# JUCE included, is instrumented; only the fuzz targets link libFuzzer's main.
set(ONDREL_SANITIZERS "" CACHE STRING "Sanitizers for every target: address;undefined or thread")
option(ONDREL_BUILD_FUZZERS "Build the libFuzzer targets (clang only)" OFF)
if(ONDREL_SANITIZERS)
    list(JOIN ONDREL_SANITIZERS "," ondrel_sanitize)
    add_compile_options(-fsanitize=${ondrel_sanitize} -fno-omit-frame-pointer -g1)
    # lld: the GNU linker takes minutes per instrumented program
    add_link_options(-fsanitize=${ondrel_sanitize} -fuse-ld=lld)
    # the plug-in module takes the sanitizer runtime from the host that loads it
    string(APPEND CMAKE_SHARED_LIBRARY_CREATE_CXX_FLAGS " -Wl,-z,undefs")
endif()
if(ONDREL_BUILD_FUZZERS)
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()
