/*
 * Wraps the standard streams for audio. StandardOutput and its stream share a State holding the
 * output's offset when the State was made, or -1 when it cannot be rewritten, and the first write
 * error; the stream counts its position from that offset, so a seek goes to start plus position.
 * StandardInputCopy reads a first block of the standard input, picks an extension from its first
 * four bytes, creates a new owner-only temporary file, enters it in the temporary-file list, and
 * copies that block and the rest of the input into it. The file is removed when the object is
 * destroyed. writeToStandardOutput writes text to a descriptor.
 */
#include "render/core/StandardStreams.h"

#include "render/core/FileSystem.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace ondrel::render
{

struct StandardOutput::State
{
    // Evaluated once, when the StandardOutput is constructed and makes its State.
    const std::int64_t start = fs::rewritablePosition (fs::standardOutput); // the file's position at the start, or -1
    fs::FirstError error;
};

class StandardOutput::Stream : public juce::OutputStream
{
public:
    explicit Stream (std::shared_ptr<State> s) : state (std::move (s)) {}

    // After a writer writes 1000 bytes and then seeks back to rewrite size fields ending at 8,
    // position is 8 and end 1000, so the output is moved to start plus 1000.
    ~Stream() override
    {
        // what follows this command in the same file goes after the audio, not over it
        if (canSeekBack() && position != end && state->error.number == 0 && fs::seekTo (fs::standardOutput, state->start + end) < 0)
            state->error.note (errno);
    }

    void flush() override {}
    juce::int64 getPosition() override { return position; }

    bool setPosition (juce::int64 newPosition) override
    {
        if (newPosition == position)
            return true;

        // On a pipe, any seek to another place is refused, and it is remembered so that writes
        // from then on are dropped.
        if (! canSeekBack())
        {
            seekRefused = true; // what follows would overwrite a header that has gone down the pipe
            return false;
        }

        if (newPosition < 0 || state->error.number != 0)
            return false;

        if (fs::seekTo (fs::standardOutput, state->start + newPosition) < 0)
        {
            state->error.note (errno);
            return false;
        }

        position = newPosition;
        return true;
    }

    bool write (const void* data, size_t size) override
    {
        // Dropped bytes report success so the writer carries on instead of failing the whole
        // output.
        if (seekRefused)
            return true;

        if (state->error.number != 0)
            return false;

        if (const auto failure = fs::writeAll (fs::standardOutput, data, size); failure != 0)
        {
            state->error.note (failure);
            return false;
        }

        position += static_cast<juce::int64> (size);
        // The furthest byte written, where the destructor leaves the output after a seek back.
        end = std::max (end, position);
        return true;
    }

private:
    std::shared_ptr<State> state;
    juce::int64 position = 0, end = 0;
    bool seekRefused = false;

    bool canSeekBack() const noexcept { return state->start >= 0; }
};

StandardOutput::StandardOutput() : state (std::make_shared<State>()) {}

StandardOutput::~StandardOutput() = default;

bool StandardOutput::canSeekBack() const noexcept
{
    return state->start >= 0;
}

std::unique_ptr<juce::OutputStream> StandardOutput::createStream()
{
    return std::make_unique<Stream> (state);
}

Status StandardOutput::getWriteStatus() const
{
    if (state->error.number != 0)
        return Failure { "cannot write to the standard output: " + fs::describeError (state->error.number) };

    return {};
}

//==============================================================================
namespace
{
    juce::String extensionFor (const char* head, std::int64_t length)
    {
        // The first four bytes are compared; with fewer than four read none can match, so the
        // result is ".mp3".
        const auto starts = [&] (const char* magic) { return length >= 4 && std::memcmp (head, magic, 4) == 0; };

        if (starts ("RIFF") || starts ("RF64"))
            return ".wav";

        if (starts ("FORM"))
            return ".aiff";

        if (starts ("fLaC"))
            return ".flac";

        return starts ("OggS") ? ".ogg" : ".mp3";
    }

    /** Writes what the buffer holds and then the rest of the standard input to the file: 0, or the error number. */
    int copyToEnd (int fd, char* buffer, size_t capacity, std::int64_t length) noexcept
    {
        // Writes the block it holds, then reads the next, retrying reads broken by EINTR; a read
        // of 0 bytes ends the loop at the end of the input.
        while (length > 0)
        {
            if (const auto error = fs::writeAll (fd, buffer, static_cast<size_t> (length)); error != 0)
                return error;

            while ((length = fs::readFrom (fs::standardInput, buffer, capacity)) < 0)
                if (errno != EINTR)
                    return errno;
        }

        return 0;
    }
} // namespace

Expected<std::unique_ptr<StandardInputCopy>> StandardInputCopy::create()
{
    std::unique_ptr<StandardInputCopy> copy (new StandardInputCopy());

    if (const auto copied = copy->copy(); copied.failed())
        return Failure { copied.getReason() }; // the file goes with `copy`

    return copy;
}

Status StandardInputCopy::copy()
{
    char buffer[1 << 16];
    // A single read picks the extension; an empty input gives ".mp3" and an empty file.
    const auto length = fs::readFrom (fs::standardInput, buffer, sizeof (buffer));

    if (length < 0)
        return Failure { "cannot read the standard input: " + fs::describeError (errno) };

    file = juce::File::getSpecialLocation (juce::File::tempDirectory)
               .getNonexistentChildFile ("ondrel-render-input", extensionFor (buffer, length), false);
    const auto cannotCopy = "cannot copy the standard input to " + file.getFullPathName() + ": ";
    const auto fd = fs::createNew (file.getFullPathName().toRawUTF8(), fs::Access::owner);

    if (fd < 0)
    {
        // Saved first, because the calls that follow may change errno.
        const auto error = errno;
        file = juce::File();
        return Failure { cannotCopy + fs::describeError (error) };
    }

    auto added = TemporaryFileEntry::add (file, file, false);

    if (added.failed())
    {
        // No entry is held on this path, so the descriptor is closed here; the file stays set, so
        // the destructor still removes it.
        fs::close (fd);
        return Failure { cannotCopy + added.getReason() };
    }

    entry = std::move (*added);
    auto failure = copyToEnd (fd, buffer, sizeof (buffer), length);

    // A close error counts only when the copy itself succeeded, so the first failure is the one
    // reported.
    if (fs::close (fd) != 0 && failure == 0)
        failure = errno;

    if (failure != 0)
        return Failure { cannotCopy + fs::describeError (failure) };

    return {};
}

StandardInputCopy::~StandardInputCopy()
{
    // file is empty when creating it failed, and then there is nothing to remove.
    if (file != juce::File())
        fs::remove (file.getFullPathName().toRawUTF8());
}

//==============================================================================
Status writeToStandardOutput (const juce::String& text, int fileDescriptor)
{
    if (const auto error = fs::writeAll (fileDescriptor, text.toRawUTF8(), text.getNumBytesAsUTF8()); error != 0)
        return Failure { fs::describeError (error) };

    return {};
}

} // namespace ondrel::render
