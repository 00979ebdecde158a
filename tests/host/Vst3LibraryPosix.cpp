/*
 * Implements the library functions with dlopen and dlsym on Linux, where the bundle holds an
 * x86_64-linux shared object and ModuleEntry must be present for loading to go on.
 */
#include "Vst3Library.h"

#include <dlfcn.h>
#include <filesystem>

namespace ondrel::host::library
{
std::string pathInBundle (const std::string& bundlePath)
{
    const auto bundle = std::filesystem::path (bundlePath);
    // With a trailing slash the path's filename is empty, so the stem comes from the parent. Both
    // "/x/Ondrel.vst3/" and "/x/Ondrel.vst3" give "Ondrel".
    auto name = bundle.filename().empty() ? bundle.parent_path().stem() : bundle.stem();
    return (bundle / "Contents" / "x86_64-linux" / (name.string() + ".so")).string();
}

void* open (const std::string& path, std::string& error)
{
    // RTLD_NOW resolves every symbol at load time, so a missing dependency fails here with a
    // message rather than later in a call.
    auto* handle = dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);

    if (handle == nullptr)
    {
        // dlerror can return null, hence the fallback text.
        const auto* reason = dlerror();
        error = "cannot load " + path + ": " + (reason != nullptr ? reason : "unknown reason");
    }

    return handle;
}

void* findSymbol (void* handle, const char* name)
{
    return dlsym (handle, name);
}

void close (void* handle)
{
    dlclose (handle);
}

bool enter (void* handle)
{
    const auto entry = reinterpret_cast<bool (*) (void*)> (findSymbol (handle, "ModuleEntry"));
    // A missing ModuleEntry counts as failure on Linux, so such a module is never entered.
    return entry != nullptr && entry (handle);
}

void leave (void* handle)
{
    // The exit function's result is ignored, since unloading goes ahead either way.
    if (const auto exitFunction = reinterpret_cast<bool (*)()> (findSymbol (handle, "ModuleExit")))
        exitFunction();
}
} // namespace ondrel::host::library
