/*
 * Wraps the Windows CRT's descriptor calls behind a portable file interface, taking UTF-8 paths
 * and widening them to UTF-16 for each wide-character call. Failures come back as -1 with errno
 * set, either by the CRT call or, for the one Win32 call, through errnoFrom.
 */
#include "render/core/FileSystem.h"

#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <string.h>
#include <string>
#include <sys/stat.h>

#include <windows.h>

namespace ondrel::render::fs
{
namespace
{
    std::wstring widePath (const char* path)
    {
        // With a length of -1 the count includes the terminating null, so the string ends with it;
        // when conversion fails the result is a single null character.
        const auto length = MultiByteToWideChar (CP_UTF8, 0, path, -1, nullptr, 0);
        std::wstring wide (static_cast<size_t> (length > 0 ? length : 1), L'\0');

        if (length > 0)
            MultiByteToWideChar (CP_UTF8, 0, path, -1, wide.data(), length);

        return wide;
    }

    // Maps the Win32 errors a rename can meet to errno values; any other code becomes EIO.
    int errnoFrom (DWORD error) noexcept
    {
        switch (error)
        {
            case ERROR_FILE_NOT_FOUND:
            case ERROR_PATH_NOT_FOUND:
                return ENOENT;
            case ERROR_ACCESS_DENIED:
            case ERROR_SHARING_VIOLATION:
            case ERROR_LOCK_VIOLATION:
                return EACCES;
            case ERROR_FILE_EXISTS:
            case ERROR_ALREADY_EXISTS:
                return EEXIST;
            case ERROR_DISK_FULL:
            case ERROR_HANDLE_DISK_FULL:
                return ENOSPC;
            case ERROR_WRITE_PROTECT:
                return EROFS;
            case ERROR_NOT_SAME_DEVICE:
                return EXDEV;
            default:
                return EIO;
        }
    }
} // namespace

// A new file's access follows its folder's on Windows.
int createNew (const char* path, Access) noexcept
{
    // _O_EXCL makes the open fail with EEXIST when the file is already there; _O_BINARY stops
    // newline translation and _O_NOINHERIT keeps the descriptor out of child processes.
    return ::_wopen (widePath (path).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
}

std::int64_t readFrom (int fd, void* buffer, std::size_t size) noexcept
{
    // _read takes an unsigned count, so a request is capped at 1 GiB per call and a larger one
    // comes back short, leaving the rest to a further call.
    constexpr std::size_t largest = 1u << 30;
    return ::_read (fd, buffer, static_cast<unsigned int> (size < largest ? size : largest));
}

// One writer per file, so seeking and writing need no lock.
std::int64_t writeAt (int fd, const void* data, std::size_t size, std::int64_t offset) noexcept
{
    // A failed seek returns before anything is written.
    if (::_lseeki64 (fd, offset, SEEK_SET) < 0)
        return -1;

    return writeTo (fd, data, size);
}

std::int64_t writeTo (int fd, const void* data, std::size_t size) noexcept
{
    constexpr std::size_t largest = 1u << 30;
    return ::_write (fd, data, static_cast<unsigned int> (size < largest ? size : largest));
}

// A file opened for appending cannot be told apart here; cmd's >> only positions
// the file at its end, where the header is then rewritten in place.
std::int64_t rewritablePosition (int fd) noexcept
{
    const auto handle = reinterpret_cast<HANDLE> (::_get_osfhandle (fd));

    // Pipes, consoles and other non-disk handles have no position to come back to, so they report
    // -1.
    if (handle == INVALID_HANDLE_VALUE || GetFileType (handle) != FILE_TYPE_DISK)
        return -1;

    return ::_lseeki64 (fd, 0, SEEK_CUR);
}

std::int64_t seekTo (int fd, std::int64_t offset) noexcept
{
    return ::_lseeki64 (fd, offset, SEEK_SET);
}

// FlushFileBuffers on the file's handle.
int sync (int fd) noexcept
{
    return ::_commit (fd);
}

int close (int fd) noexcept
{
    return ::_close (fd);
}

int remove (const char* path) noexcept
{
    return ::_wunlink (widePath (path).c_str());
}

int rename (const char* from, const char* to) noexcept
{
    // An existing target is replaced, and the write-through flag makes the call return only once
    // the move is on disk.
    if (MoveFileExW (widePath (from).c_str(), widePath (to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return 0;

    errno = errnoFrom (GetLastError());
    return -1;
}

// MOVEFILE_WRITE_THROUGH has already put the rename on the disk.
int syncFolder (const char*) noexcept
{
    return 0;
}

// strerror_s fills the caller's buffer, truncated to size, and that same buffer is returned.
const char* errorText (int errorNumber, char* buffer, std::size_t size) noexcept
{
    ::strerror_s (buffer, size, errorNumber);
    return buffer;
}
} // namespace ondrel::render::fs
