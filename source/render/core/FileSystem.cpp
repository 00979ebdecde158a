/*
 * Builds two helpers on the per-platform calls: a loop that writes a whole buffer, and a reason
 * made from an error number.
 */
#include "render/core/FileSystem.h"

#include <cerrno>

namespace ondrel::render::fs
{
int writeAll (int fd, const void* data, std::size_t size, std::int64_t offset) noexcept
{
    for (auto* bytes = static_cast<const char*> (data); size > 0;)
    {
        // EINTR retries the same bytes. A partial write advances the data, and the offset too for
        // positioned writes: 10 of 30 bytes at offset 100 goes on with 20 at 110.
        const auto n = offset == currentPosition ? writeTo (fd, bytes, size) : writeAt (fd, bytes, size, offset);

        if (n < 0 && errno == EINTR)
            continue;

        if (n < 0)
            return errno != 0 ? errno : EIO;

        if (n == 0)
            return offset == currentPosition ? EIO : ENOSPC;

        bytes += n;
        size -= static_cast<std::size_t> (n);

        if (offset != currentPosition)
            offset += n;
    }

    return 0;
}

juce::String describeError (int errorNumber)
{
    char buffer[256] = {};
    const juce::String text (juce::CharPointer_UTF8 (errorText (errorNumber, buffer, sizeof (buffer))));
    // Only the first letter is lower-cased.
    return text.substring (0, 1).toLowerCase() + text.substring (1);
}
} // namespace ondrel::render::fs
