# The product version and the source revision, for ondrel-render --version and the
# app's About box: ${CMAKE_BINARY_DIR}/generated/OndrelVersion.h, on the include path
# of everything that uses the plug-in's shared code.
#
# The revision is the short commit hash from git; a source tarball made with
# git archive carries it in REVISION instead (export-subst, see .gitattributes).

set(ONDREL_REVISION "unknown")
find_package(Git QUIET)

if(GIT_FOUND AND EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/.git")
    execute_process(COMMAND "${GIT_EXECUTABLE}" rev-parse --short HEAD
        WORKING_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}"
        OUTPUT_VARIABLE ondrel_git_revision OUTPUT_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE ondrel_git_result ERROR_QUIET)
    if(ondrel_git_result EQUAL 0 AND ondrel_git_revision)
        set(ONDREL_REVISION "${ondrel_git_revision}")
    endif()
    # Configure again when HEAD moves (a commit, a checkout), so the hash stays true.
    execute_process(COMMAND "${GIT_EXECUTABLE}" rev-parse --path-format=absolute --git-path logs/HEAD
        WORKING_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}"
        OUTPUT_VARIABLE ondrel_head_log OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(ondrel_head_log AND EXISTS "${ondrel_head_log}")
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${ondrel_head_log}")
    endif()
elseif(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/REVISION")
    file(STRINGS "${CMAKE_CURRENT_SOURCE_DIR}/REVISION" ondrel_file_revision LIMIT_COUNT 1)
    # An unexpanded placeholder means the file was copied, not exported.
    if(ondrel_file_revision MATCHES "^[0-9a-f]+$")
        set(ONDREL_REVISION "${ondrel_file_revision}")
    endif()
endif()

get_target_property(ONDREL_PRODUCT_NAME Ondrel JUCE_PRODUCT_NAME)
configure_file("${CMAKE_CURRENT_SOURCE_DIR}/cmake/OndrelVersion.h.in"
    "${CMAKE_BINARY_DIR}/generated/OndrelVersion.h" @ONLY)
target_include_directories(Ondrel PUBLIC "${CMAKE_BINARY_DIR}/generated")
message(STATUS "Ondrel ${PROJECT_VERSION}, revision ${ONDREL_REVISION}")
