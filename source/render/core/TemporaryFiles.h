#pragma once

#include "render/core/Status.h"

namespace ondrel::render
{

/** A temporary file's entry in the process-wide list of files not yet committed,
    which removeAllTemporaryFiles() empties from a signal handler or a watchdog.
    The list grows as files are added, so any number of renders can run at once;
    the entry leaves it with this object, or with release().
*/
class TemporaryFileEntry
{
public:
    /** The longest path, in bytes of UTF-8, that an entry holds: Linux's PATH_MAX
        less its terminating zero, so it holds every path the system takes. */
    static constexpr int maxPathBytes = 4095;

    /** Enters the file, with the target it is to become, named by reportUnfinishedFiles()
        when `named`. Fails when a path is too long to be held, or for want of memory.
    */
    static Expected<TemporaryFileEntry> add (const juce::File& file, const juce::File& target, bool named = true);

    TemporaryFileEntry (TemporaryFileEntry&&) noexcept;
    TemporaryFileEntry& operator= (TemporaryFileEntry&&) noexcept;
    ~TemporaryFileEntry();

    /** Takes the file off the list: it has been moved into place or removed. */
    void release() noexcept;

    struct Slot;

private:
    explicit TemporaryFileEntry (Slot&) noexcept;

    Slot* slot = nullptr;
};

/** Deletes every temporary file not yet committed. Safe to call from a signal
    handler (unlink only); a thread may be writing one of them meanwhile.
*/
void removeAllTemporaryFiles() noexcept;

/** Writes one line per temporary file not yet committed, "ondrel-render: TARGET
    not written (interrupted)", to the given descriptor; async-signal-safe.
*/
void reportUnfinishedFiles (int fileDescriptor) noexcept;

} // namespace ondrel::render
