#include "render/core/SafeFile.h"

#include "render/core/FileSystem.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace ondrel::render
{

namespace
{
    /** The temporary files not yet committed, readable from a signal handler. */
    struct TemporaryRegistry
    {
        static constexpr int slots = 256;
        static constexpr size_t maxPath = 4096;

        enum : int
        {
            free,
            busy,
            live
        };

        struct Slot
        {
            std::atomic<int> state { free };
            char path[maxPath] {};
            char target[maxPath] {};
            bool report = true; // named as not written when the command is interrupted
        };

        std::array<Slot, slots> entries;

        /** A slot holding both paths, or -1 when none is free or a path is too long. */
        int add (const juce::File& file, const juce::File& targetFile, bool report = true) noexcept
        {
            const auto path = file.getFullPathName().toStdString();
            const auto target = targetFile.getFullPathName().toStdString();

            if (path.size() >= maxPath || target.size() >= maxPath)
                return -1;

            for (auto i = 0; i < slots; ++i)
            {
                auto expected = static_cast<int> (free);

                if (entries[static_cast<size_t> (i)].state.compare_exchange_strong (expected, busy))
                {
                    auto& slot = entries[static_cast<size_t> (i)];
                    std::memcpy (slot.path, path.c_str(), path.size() + 1);
                    std::memcpy (slot.target, target.c_str(), target.size() + 1);
                    slot.report = report;
                    slot.state.store (live);
                    return i;
                }
            }

            return -1;
        }

        void remove (int index) noexcept
        {
            if (index < 0)
                return;

            auto& slot = entries[static_cast<size_t> (index)];
            slot.state.store (busy);
            slot.path[0] = slot.target[0] = 0;
            slot.state.store (free);
        }
    };

    TemporaryRegistry registry;

    void writeText (int fd, const char* text) noexcept
    {
        for (auto length = std::strlen (text); length > 0;)
        {
            const auto n = fs::writeTo (fd, text, length);

            if (n < 0 && errno == EINTR)
                continue;

            if (n <= 0)
                return;

            text += n;
            length -= static_cast<size_t> (n);
        }
    }
} // namespace

//==============================================================================
struct SafeOutputFile::State
{
    int fd = -1;
    int firstError = 0;

    void fail (int errorNumber) noexcept
    {
        if (firstError == 0)
            firstError = errorNumber != 0 ? errorNumber : EIO;
    }

    /** Writes all of it at the offset; false (the error kept) on a failed or short write. */
    bool writeAt (const char* data, size_t size, juce::int64 offset) noexcept
    {
        if (firstError != 0)
            return false;

        while (size > 0)
        {
            const auto n = fs::writeAt (fd, data, size, offset);

            if (n < 0 && errno == EINTR)
                continue;

            if (n <= 0)
            {
                fail (n < 0 ? errno : ENOSPC);
                return false;
            }

            data += n;
            size -= static_cast<size_t> (n);
            offset += n;
        }

        return true;
    }
};

/** Buffers writes and hands them to the file at their position, so a writer may seek back to its header. */
class SafeOutputFile::Stream : public juce::OutputStream
{
public:
    explicit Stream (std::shared_ptr<State> s) : state (std::move (s)) { buffer.reserve (capacity); }
    ~Stream() override { flushBuffer(); }

    void flush() override { flushBuffer(); }
    juce::int64 getPosition() override { return bufferStart + static_cast<juce::int64> (buffer.size()); }

    bool setPosition (juce::int64 position) override
    {
        if (! flushBuffer() || position < 0)
            return false;

        bufferStart = position;
        return true;
    }

    bool write (const void* data, size_t size) override
    {
        if (state->firstError != 0)
            return false;

        if (buffer.size() + size > capacity && ! flushBuffer())
            return false;

        if (size > capacity)
        {
            const auto ok = state->writeAt (static_cast<const char*> (data), size, bufferStart);
            bufferStart += static_cast<juce::int64> (size);
            return ok;
        }

        buffer.insert (buffer.end(), static_cast<const char*> (data), static_cast<const char*> (data) + size);
        return true;
    }

private:
    static constexpr size_t capacity = 1 << 16;
    std::shared_ptr<State> state;
    std::vector<char> buffer;
    juce::int64 bufferStart = 0;

    bool flushBuffer()
    {
        const auto ok = state->writeAt (buffer.data(), buffer.size(), bufferStart);
        bufferStart += static_cast<juce::int64> (buffer.size());
        buffer.clear();
        return ok;
    }
};

//==============================================================================
SafeOutputFile::SafeOutputFile (const juce::File& targetFile, const juce::String& name)
    : target (targetFile),
      shownAs (name),
      state (std::make_shared<State>())
{
    const auto folder = target.getParentDirectory();
    auto error = EEXIST;

    for (auto attempt = 0; attempt < 100 && error == EEXIST; ++attempt)
    {
        temporary = folder.getChildFile (target.getFileNameWithoutExtension() + "_temp"
                                         + juce::String::toHexString (juce::Random::getSystemRandom().nextInt())
                                         + target.getFileExtension());
        state->fd = fs::createNew (temporary.getFullPathName().toRawUTF8());
        error = state->fd < 0 ? errno : 0;
    }

    if (state->fd < 0)
    {
        openError = "cannot write " + shownAs + ": " + describeError (error);
        temporary = juce::File();
        return;
    }

    registrySlot = registry.add (temporary, target);
}

SafeOutputFile::~SafeOutputFile()
{
    if (! committed)
        discard();
}

void SafeOutputFile::discard()
{
    if (state->fd >= 0)
        fs::close (state->fd);

    state->fd = -1;

    if (temporary != juce::File())
        fs::remove (temporary.getFullPathName().toRawUTF8());

    registry.remove (registrySlot);
    registrySlot = -1;
}

std::unique_ptr<juce::OutputStream> SafeOutputFile::createStream()
{
    return std::make_unique<Stream> (state);
}

juce::String SafeOutputFile::finish()
{
    if (state->fd >= 0)
    {
        if (state->firstError == 0 && fs::sync (state->fd) != 0)
            state->fail (errno);

        if (fs::close (state->fd) != 0)
            state->fail (errno);

        state->fd = -1;
    }

    return getWriteError();
}

juce::String SafeOutputFile::getWriteError() const
{
    if (state->firstError != 0)
        return "cannot write " + shownAs + ": " + describeError (state->firstError);

    return {};
}

juce::String SafeOutputFile::commit()
{
    if (fs::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
        return describeError (errno);

    committed = true;
    registry.remove (registrySlot);
    registrySlot = -1;

    if (const auto error = fs::syncFolder (target.getParentDirectory().getFullPathName().toRawUTF8()); error != 0)
        return "cannot sync the folder of " + shownAs + ": " + describeError (error);

    return {};
}

juce::String SafeOutputFile::describeError (int errorNumber)
{
    juce::String text (std::strerror (errorNumber));
    return text.substring (0, 1).toLowerCase() + text.substring (1);
}

//==============================================================================
namespace
{
    juce::String listNames (const std::vector<SafeOutputFile*>& files, bool committed)
    {
        juce::StringArray names;

        for (auto* file : files)
            if (file->isCommitted() == committed)
                names.add (file->getShownName());

        return names.joinIntoString (" and ");
    }
} // namespace

juce::String finishAndCommitAll (const std::vector<SafeOutputFile*>& files)
{
    for (auto* file : files)
        if (auto error = file->finish(); error.isNotEmpty())
            return error;

    for (auto* file : files)
    {
        if (auto error = file->commit(); error.isNotEmpty())
        {
            if (! file->isCommitted())
                error = "cannot move " + file->getShownName() + " into place: " + error;

            const auto replaced = listNames (files, true), kept = listNames (files, false);

            if (files.size() > 1)
                error << " (" << (replaced.isEmpty() ? "nothing" : replaced) << " replaced, "
                      << (kept.isEmpty() ? "nothing" : kept) << " not)";

            return error;
        }
    }

    return {};
}

//==============================================================================
StandardOutputStream::StandardOutputStream (int& errorNumber)
    : start (fs::rewritablePosition (fs::standardOutput)),
      firstError (errorNumber)
{
}

StandardOutputStream::~StandardOutputStream()
{
    // what follows this command in the same file goes after the audio, not over it
    if (canSeekBack() && position != end && firstError == 0 && fs::seekTo (fs::standardOutput, start + end) < 0)
        fail (errno);
}

void StandardOutputStream::fail (int errorNumber) noexcept
{
    if (firstError == 0)
        firstError = errorNumber != 0 ? errorNumber : EIO;
}

bool StandardOutputStream::setPosition (juce::int64 newPosition)
{
    if (newPosition == position)
        return true;

    if (! canSeekBack())
    {
        seekRefused = true; // what follows would overwrite a header that has gone down the pipe
        return false;
    }

    if (newPosition < 0 || firstError != 0)
        return false;

    if (fs::seekTo (fs::standardOutput, start + newPosition) < 0)
    {
        fail (errno);
        return false;
    }

    position = newPosition;
    return true;
}

bool StandardOutputStream::write (const void* data, size_t size)
{
    if (seekRefused)
        return true;

    if (firstError != 0)
        return false;

    for (auto* bytes = static_cast<const char*> (data); size > 0;)
    {
        const auto n = fs::writeTo (fs::standardOutput, bytes, size);

        if (n < 0 && errno == EINTR)
            continue;

        if (n <= 0)
        {
            fail (n < 0 ? errno : EIO);
            return false;
        }

        bytes += n;
        size -= static_cast<size_t> (n);
        position += n;
    }

    end = std::max (end, position);
    return true;
}

juce::String StandardOutputStream::describe (int errorNumber)
{
    return errorNumber == 0 ? juce::String() : "cannot write to the standard output: " + SafeOutputFile::describeError (errorNumber);
}

//==============================================================================
namespace
{
    juce::String extensionFor (const char* head, std::int64_t length)
    {
        const auto starts = [&] (const char* magic) { return length >= 4 && std::memcmp (head, magic, 4) == 0; };

        if (starts ("RIFF") || starts ("RF64"))
            return ".wav";

        if (starts ("FORM"))
            return ".aiff";

        if (starts ("fLaC"))
            return ".flac";

        return starts ("OggS") ? ".ogg" : ".mp3";
    }
} // namespace

StandardInputCopy::StandardInputCopy()
{
    char buffer[1 << 16];
    auto length = fs::readFrom (fs::standardInput, buffer, sizeof (buffer));

    if (length < 0)
    {
        error = "cannot read the standard input: " + SafeOutputFile::describeError (errno);
        return;
    }

    file = juce::File::getSpecialLocation (juce::File::tempDirectory)
               .getNonexistentChildFile ("ondrel-render-input", extensionFor (buffer, length), false);
    const auto fd = fs::createNew (file.getFullPathName().toRawUTF8(), fs::Access::owner);

    if (fd < 0)
    {
        error = "cannot copy the standard input to " + file.getFullPathName() + ": " + SafeOutputFile::describeError (errno);
        file = juce::File();
        return;
    }

    registrySlot = registry.add (file, file, false);
    auto failure = 0;

    while (length > 0 && failure == 0)
    {
        for (auto* bytes = buffer; length > 0 && failure == 0;)
        {
            const auto n = fs::writeTo (fd, bytes, static_cast<size_t> (length));

            if (n < 0 && errno == EINTR)
                continue;

            failure = n > 0 ? 0 : (n < 0 ? errno : EIO);
            bytes += std::max<std::int64_t> (0, n);
            length -= std::max<std::int64_t> (0, n);
        }

        while (failure == 0 && (length = fs::readFrom (fs::standardInput, buffer, sizeof (buffer))) < 0)
            if (errno != EINTR)
                failure = errno;
    }

    if (fs::close (fd) != 0 && failure == 0)
        failure = errno;

    if (failure != 0)
        error = "cannot copy the standard input to " + file.getFullPathName() + ": " + SafeOutputFile::describeError (failure);
}

StandardInputCopy::~StandardInputCopy()
{
    if (file != juce::File())
        fs::remove (file.getFullPathName().toRawUTF8());

    registry.remove (registrySlot);
}

juce::String writeToStandardOutput (const juce::String& text, int fileDescriptor)
{
    const auto* data = text.toRawUTF8();

    for (auto length = text.getNumBytesAsUTF8(); length > 0;)
    {
        const auto n = fs::writeTo (fileDescriptor, data, length);

        if (n < 0 && errno == EINTR)
            continue;

        if (n <= 0)
            return SafeOutputFile::describeError (n < 0 ? errno : EIO);

        data += n;
        length -= static_cast<size_t> (n);
    }

    return {};
}

void removeAllTemporaryFiles() noexcept
{
    for (auto& slot : registry.entries)
        if (slot.state.load() == TemporaryRegistry::live)
            fs::remove (slot.path);
}

void reportUnfinishedFiles (int fileDescriptor) noexcept
{
    for (auto& slot : registry.entries)
    {
        if (slot.state.load() == TemporaryRegistry::live && slot.report)
        {
            writeText (fileDescriptor, "ondrel-render: ");
            writeText (fileDescriptor, slot.target);
            writeText (fileDescriptor, " not written (interrupted)\n");
        }
    }
}

} // namespace ondrel::render
