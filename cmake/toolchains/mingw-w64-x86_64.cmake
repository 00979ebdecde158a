# Windows x64 with Debian's MinGW-w64 cross compilers (posix thread model, for std::thread).
# ONDREL_WINDOWS_DEPS (cache variable or environment) names the prefix with the static
# dependencies that scripts/windows/build-deps.sh builds.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ONDREL_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ONDREL_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ONDREL_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${ONDREL_MINGW_TRIPLE}-windres)
set(ONDREL_MINGW_SYSROOT /usr/${ONDREL_MINGW_TRIPLE})

if(NOT ONDREL_WINDOWS_DEPS AND DEFINED ENV{ONDREL_WINDOWS_DEPS})
    set(ONDREL_WINDOWS_DEPS "$ENV{ONDREL_WINDOWS_DEPS}")
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ONDREL_WINDOWS_DEPS)

set(CMAKE_FIND_ROOT_PATH ${ONDREL_MINGW_SYSROOT} ${ONDREL_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Only static libraries: the programs need no DLL beyond Windows' own.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# pkg-config sees the dependency prefix and the MinGW sysroot, never the build machine's libraries.
set(ENV{PKG_CONFIG_LIBDIR} "${ONDREL_WINDOWS_DEPS}/lib/pkgconfig:${ONDREL_WINDOWS_DEPS}/share/pkgconfig:${ONDREL_MINGW_SYSROOT}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
