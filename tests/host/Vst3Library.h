// Loading a VST3 module's library: dlopen on Linux, LoadLibrary on Windows.

#pragma once

#include <string>

namespace ondrel::host::library
{
/** The library inside a bundle directory: Contents/<architecture>/<bundle name><extension>. */
std::string pathInBundle (const std::string& bundlePath);

/** The loaded library, or nullptr with the reason in error. */
void* open (const std::string& path, std::string& error);

void* findSymbol (void* handle, const char* name);

void close (void* handle);

/** Calls the module's entry function (ModuleEntry on Linux, InitDll on Windows);
    true also when the module has none where it is optional. */
bool enter (void* handle);

/** Calls the module's exit function (ModuleExit or ExitDll), if it has one. */
void leave (void* handle);
} // namespace ondrel::host::library
