#pragma once

#include <cstddef>
#include <cstdint>

// The operating system's file calls that SafeFile.cpp makes, in one place: POSIX
// (FileSystemPosix.cpp) and Windows (FileSystemWindows.cpp). Paths are UTF-8.
// Each returns as POSIX does: -1 (or the error number where said) with errno set.
// removeFile and writeTo are safe to call from a signal handler.
namespace ondrel::render::fs
{
constexpr int standardInput = 0;
constexpr int standardOutput = 1;
constexpr int standardError = 2;

enum class Access
{
    everyone, // to read
    owner
};

/** Creates a new file for writing; fails with EEXIST when it exists. */
int createNew (const char* path, Access access = Access::everyone) noexcept;

/** Reads at the current position (read); the count read, 0 at the end, or -1. */
std::int64_t readFrom (int fd, void* buffer, std::size_t size) noexcept;

/** Writes at an offset (pwrite); the count written, or -1. */
std::int64_t writeAt (int fd, const void* data, std::size_t size, std::int64_t offset) noexcept;

/** Writes at the current position (write); the count written, or -1. */
std::int64_t writeTo (int fd, const void* data, std::size_t size) noexcept;

/** The position of a regular file whose writes land where it is positioned, so
    that a header written first can be rewritten in place; -1 for a pipe, a
    terminal, a device or a file opened for appending (>>). */
std::int64_t rewritablePosition (int fd) noexcept;

/** Moves the file's position to an offset from its start (lseek); the offset, or -1. */
std::int64_t seekTo (int fd, std::int64_t offset) noexcept;

/** Flushes the file's data to the disk. */
int sync (int fd) noexcept;

int close (int fd) noexcept;

int remove (const char* path) noexcept;

/** Moves a file over another one, replacing it in one step (on Windows, written
    through to the disk before it returns). */
int rename (const char* from, const char* to) noexcept;

/** Syncs a folder's entries (a rename in it) to the disk: 0, or an error number.
    0 where the file system cannot, or need not (Windows). */
int syncFolder (const char* path) noexcept;
} // namespace ondrel::render::fs
