#pragma once

#include <juce_core/juce_core.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

// The operating system's file calls that the safe outputs and the standard streams
// make, in one place: POSIX (FileSystemPosix.cpp) and Windows (FileSystemWindows.cpp),
// with what is built on them (FileSystem.cpp). Paths are UTF-8.
// Each call returns as POSIX does: -1 (or the error number where said) with errno set.
// remove, writeTo and writeAll are safe to call from a signal handler.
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
[[nodiscard]] int createNew (const char* path, Access access = Access::everyone) noexcept;

/** Reads at the current position (read); the count read, 0 at the end, or -1. */
[[nodiscard]] std::int64_t readFrom (int fd, void* buffer, std::size_t size) noexcept;

/** Writes at an offset (pwrite); the count written, or -1. */
[[nodiscard]] std::int64_t writeAt (int fd, const void* data, std::size_t size, std::int64_t offset) noexcept;

/** Writes at the current position (write); the count written, or -1. */
[[nodiscard]] std::int64_t writeTo (int fd, const void* data, std::size_t size) noexcept;

/** writeAll's offset for writing at the file's current position. */
constexpr std::int64_t currentPosition = -1;

/** Writes every byte, at `offset` or at the current position, going on after an
    interrupted or partial write: 0, or the error number of the failure. A write
    that takes nothing fails with ENOSPC at an offset (a file on a full disk), else
    with EIO.
*/
[[nodiscard]] int writeAll (int fd, const void* data, std::size_t size, std::int64_t offset = currentPosition) noexcept;

/** The position of a regular file whose writes land where it is positioned, so
    that a header written first can be rewritten in place; -1 for a pipe, a
    terminal, a device or a file opened for appending (>>). */
[[nodiscard]] std::int64_t rewritablePosition (int fd) noexcept;

/** Moves the file's position to an offset from its start (lseek); the offset, or -1. */
[[nodiscard]] std::int64_t seekTo (int fd, std::int64_t offset) noexcept;

/** Flushes the file's data to the disk. */
[[nodiscard]] int sync (int fd) noexcept;

/** Closes the file; where it ends a file's writing, its result counts (finish). */
int close (int fd) noexcept;

/** Removes the file; cleaning up, there is nothing to do about a failure. */
int remove (const char* path) noexcept;

/** Moves a file over another one, replacing it in one step (on Windows, written
    through to the disk before it returns). */
[[nodiscard]] int rename (const char* from, const char* to) noexcept;

/** Syncs a folder's entries (a rename in it) to the disk: 0, or an error number.
    0 where the file system cannot, or need not (Windows). */
[[nodiscard]] int syncFolder (const char* path) noexcept;

/** The first error of a file's calls: later ones do not replace it, and a failure
    without an error number counts as EIO. */
struct FirstError
{
    int number = 0;

    void note (int errorNumber) noexcept
    {
        if (number == 0)
            number = errorNumber != 0 ? errorNumber : EIO;
    }
};

/** The system's text for an error number (strerror), safe to call from several
    threads: a constant text, or the buffer filled. */
const char* errorText (int errorNumber, char* buffer, std::size_t size) noexcept;

/** The reason of a failure, from its error number: "no space left on device". */
juce::String describeError (int errorNumber);
} // namespace ondrel::render::fs
