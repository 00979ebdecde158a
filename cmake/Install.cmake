# install() rules: `cmake --install build --prefix DIR` gives a working tree
#   bin/zelvarin-ondrel            the standalone app
#   bin/ondrel-render              the offline renderer (with the tools)
#   lib/vst3/<product>.vst3        the VST3 bundle
#   lib/lv2/<product>.lv2          the LV2 bundle
#   share/applications, share/icons, share/man, share/bash-completion
#   share/doc/zelvarin-ondrel      README.md and docs/ (pages and images, as in the source)
#   share/zelvarin-ondrel/cluster  the catalogue's Slurm scripts

# The app's name in bin/, its desktop entry, its icon and the package name.
set(ONDREL_APP_NAME zelvarin-ondrel)
set(ONDREL_DOC_DIR "share/doc/${ONDREL_APP_NAME}")
set(ONDREL_DATA_DIR "share/${ONDREL_APP_NAME}")

install(DIRECTORY "${ONDREL_VST3_BUNDLE}" DESTINATION lib/vst3 USE_SOURCE_PERMISSIONS)
install(DIRECTORY "${ONDREL_LV2_BUNDLE}" DESTINATION lib/lv2 USE_SOURCE_PERMISSIONS)
install(PROGRAMS "$<TARGET_FILE:Ondrel_Standalone>" DESTINATION bin RENAME "${ONDREL_APP_NAME}")

if(TARGET ondrel-render)
    install(TARGETS ondrel-render RUNTIME DESTINATION bin)
    install(FILES packaging/ondrel-render.bash-completion
        DESTINATION share/bash-completion/completions RENAME ondrel-render)
endif()

install(FILES packaging/${ONDREL_APP_NAME}.desktop DESTINATION share/applications)
# The icons come from the artwork tool (scripts/make-artwork.sh), one file per size.
file(GLOB ondrel_icons "${CMAKE_CURRENT_SOURCE_DIR}/resources/icons/${ONDREL_APP_NAME}-*.png")
foreach(icon IN LISTS ondrel_icons)
    string(REGEX REPLACE ".*-([0-9]+)\\.png$" "\\1" size "${icon}")
    install(FILES "${icon}" DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME ${ONDREL_APP_NAME}.png)
endforeach()

# Manual pages and the changelog go compressed, as Debian wants them.
find_program(ONDREL_GZIP gzip REQUIRED)
file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/compressed")
set(ondrel_compressed)
function(ondrel_gzip source output)
    add_custom_command(OUTPUT "${output}"
        COMMAND "${ONDREL_GZIP}" -9 -n -c "${CMAKE_CURRENT_SOURCE_DIR}/${source}" > "${output}"
        DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${source}"
        VERBATIM)
    set(ondrel_compressed ${ondrel_compressed} "${output}" PARENT_SCOPE)
endfunction()

set(ondrel_man_pages docs/man/${ONDREL_APP_NAME}.1)
if(TARGET ondrel-render)
    list(APPEND ondrel_man_pages docs/man/ondrel-render.1)
endif()
foreach(page IN LISTS ondrel_man_pages)
    get_filename_component(name "${page}" NAME)
    ondrel_gzip("${page}" "${CMAKE_BINARY_DIR}/compressed/${name}.gz")
    install(FILES "${CMAKE_BINARY_DIR}/compressed/${name}.gz" DESTINATION share/man/man1)
endforeach()
ondrel_gzip(packaging/changelog "${CMAKE_BINARY_DIR}/compressed/changelog.gz")
add_custom_target(ondrel_compressed_docs ALL DEPENDS ${ondrel_compressed})

install(FILES
    "${CMAKE_BINARY_DIR}/compressed/changelog.gz"
    README.md
    packaging/copyright
    DESTINATION "${ONDREL_DOC_DIR}")
install(FILES resources/OFL.txt DESTINATION "${ONDREL_DOC_DIR}" RENAME IBMPlexMono-OFL.txt)
# The pages keep their folder beside the README, with their images, so that every
# relative link works where they are installed (scripts/check-links.sh checks both).
file(GLOB ondrel_doc_pages CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/docs/*.md" "${CMAKE_CURRENT_SOURCE_DIR}/docs/*.png")
install(FILES ${ondrel_doc_pages} DESTINATION "${ONDREL_DOC_DIR}/docs")

# docs/catalogue.md's Slurm job array, run from where they are installed.
install(PROGRAMS scripts/cluster/submit.sh scripts/cluster/render-shard.sh scripts/cluster/summarise.sh
    DESTINATION "${ONDREL_DATA_DIR}/cluster")

# `cmake --install --strip` and CPack strip install(TARGETS) only: strip the app and
# the plug-in modules too.
install(CODE "set(ondrel_strip \"${CMAKE_STRIP}\")\nset(ondrel_app \"${ONDREL_APP_NAME}\")\nset(ondrel_product \"${ONDREL_PRODUCT_NAME}\")")
install(CODE [[
    if(CMAKE_INSTALL_DO_STRIP)
        set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
        file(GLOB_RECURSE modules "${root}/lib/vst3/${ondrel_product}.vst3/*.so" "${root}/lib/lv2/${ondrel_product}.lv2/*.so")
        foreach(file "${root}/bin/${ondrel_app}" ${modules})
            execute_process(COMMAND "${ondrel_strip}" --strip-unneeded --remove-section=.comment "${file}"
                COMMAND_ERROR_IS_FATAL ANY)
        endforeach()
    endif()
]])
