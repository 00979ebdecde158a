/*
 * Implements the fs calls for POSIX, mostly by passing each to the matching system or C library
 * call with its result unchanged. Only rewritablePosition, syncFolder and errorText add checks of
 * their own.
 */
#include "render/core/FileSystem.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ondrel::render::fs
{
namespace
{
    // glibc's strerror_r gives its text; the POSIX one fills the buffer
    [[maybe_unused]] const char* textOf (const char* given, const char*) noexcept { return given; }
    [[maybe_unused]] const char* textOf (int, const char* buffer) noexcept { return buffer; }
} // namespace

int createNew (const char* path, Access access) noexcept
{
    // O_EXCL makes the open fail when the path exists, so an existing file is never reused.
    // O_CLOEXEC keeps the descriptor out of child processes. Owner access gives mode 0600, else
    // 0644.
    return ::open (path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, access == Access::owner ? 0600 : 0644);
}

std::int64_t readFrom (int fd, void* buffer, std::size_t size) noexcept
{
    return ::read (fd, buffer, size);
}

std::int64_t writeAt (int fd, const void* data, std::size_t size, std::int64_t offset) noexcept
{
    return ::pwrite (fd, data, size, static_cast<off_t> (offset));
}

std::int64_t writeTo (int fd, const void* data, std::size_t size) noexcept
{
    return ::write (fd, data, size);
}

std::int64_t rewritablePosition (int fd) noexcept
{
    struct stat info
    {};

    // Pipes, terminals and devices are not regular files, so they fail S_ISREG.
    if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode))
        return -1;

    // appending writes go to the end whatever the position
    const auto flags = ::fcntl (fd, F_GETFL);

    if (flags < 0 || (flags & O_APPEND) != 0)
        return -1;

    // The offset the next write lands at: 0 for a new file, or the bytes already there when the
    // descriptor was handed over part-written.
    return ::lseek (fd, 0, SEEK_CUR);
}

std::int64_t seekTo (int fd, std::int64_t offset) noexcept
{
    return ::lseek (fd, static_cast<off_t> (offset), SEEK_SET);
}

int sync (int fd) noexcept
{
    return ::fsync (fd);
}

int close (int fd) noexcept
{
    return ::close (fd);
}

int remove (const char* path) noexcept
{
    return ::unlink (path);
}

int rename (const char* from, const char* to) noexcept
{
    return std::rename (from, to);
}

int syncFolder (const char* path) noexcept
{
    // O_DIRECTORY refuses a path that is not a folder. Unlike most calls here, a failure returns
    // the error number, not -1.
    const auto fd = ::open (path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);

    if (fd < 0)
        return errno;

    // errno is taken before close, so close cannot replace it.
    auto error = ::fsync (fd) == 0 ? 0 : errno;
    ::close (fd);

    // some file systems cannot sync a folder; their renames are as safe as they get
    return error == EINVAL || error == ENOTSUP ? 0 : error;
}

const char* errorText (int errorNumber, char* buffer, std::size_t size) noexcept
{
    // The overload chosen by strerror_r's return type gives the text under either variant.
    return textOf (::strerror_r (errorNumber, buffer, size), buffer);
}
} // namespace ondrel::render::fs
