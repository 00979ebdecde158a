/*
 * Implements the library functions with LoadLibraryW and GetProcAddress on Windows, where the
 * bundle holds an x86_64-win binary with the .vst3 extension. Its entry and exit functions are
 * looked up by name and may be absent.
 */
#include "Vst3Library.h"

#include <filesystem>

#include <windows.h>

namespace ondrel::host::library
{
std::string pathInBundle (const std::string& bundlePath)
{
    const auto bundle = std::filesystem::path (bundlePath);
    auto name = bundle.filename().empty() ? bundle.parent_path().stem() : bundle.stem();
    // Same name rule as on Linux. A trailing slash is handled by taking the parent's stem, and the
    // binary keeps the bundle's .vst3 extension.
    return (bundle / "Contents" / "x86_64-win" / (name.string() + ".vst3")).string();
}

void* open (const std::string& path, std::string& error)
{
    // The path is read as UTF-8 and widened, so non-ASCII bundle paths reach the wide-character
    // loader intact.
    const auto widePath = std::filesystem::u8path (path).wstring();
    auto* handle = LoadLibraryW (widePath.c_str());

    if (handle == nullptr)
        error = "cannot load " + path + ": Windows error " + std::to_string (GetLastError());

    return reinterpret_cast<void*> (handle);
}

void* findSymbol (void* handle, const char* name)
{
    return reinterpret_cast<void*> (GetProcAddress (static_cast<HMODULE> (handle), name));
}

void close (void* handle)
{
    FreeLibrary (static_cast<HMODULE> (handle));
}

// InitDll and ExitDll are optional on Windows.
bool enter (void* handle)
{
    const auto entry = reinterpret_cast<bool (*)()> (findSymbol (handle, "InitDll"));
    // With no InitDll the module is treated as entered. When present, its return value decides the
    // result.
    return entry == nullptr || entry();
}

void leave (void* handle)
{
    if (const auto exitFunction = reinterpret_cast<bool (*)()> (findSymbol (handle, "ExitDll")))
        exitFunction();
}
} // namespace ondrel::host::library
