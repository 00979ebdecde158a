# Post-build step for the LV2 bundle: writes extra.ttl and links it from
# manifest.ttl (which the framework's helper has just rewritten).
# cmake -DBUNDLE=<dir> -DTEMPLATE=<extra.ttl.in> -DONDREL_LV2_URI=<uri> -P AddExtraTurtle.cmake

# Readable by every user whatever the checkout's permissions: the bundle is installed as built.
configure_file("${TEMPLATE}" "${BUNDLE}/extra.ttl" @ONLY NO_SOURCE_PERMISSIONS)

file(READ "${BUNDLE}/manifest.ttl" manifest)

if(NOT manifest MATCHES "<extra\\.ttl>")
    file(APPEND "${BUNDLE}/manifest.ttl"
        "\n<${ONDREL_LV2_URI}>\n\trdfs:seeAlso <extra.ttl> .\n")
endif()
