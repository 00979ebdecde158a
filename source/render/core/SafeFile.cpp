/*
 * Writes a file under a temporary name in the target's folder, through a buffered stream that
 * writes each buffer at its recorded offset, so a seek back only flushes and moves that offset.
 * The SafeOutputFile and its stream share one State holding the descriptor and the first error,
 * and once an error is kept every later write is refused. The calls go in order: create,
 * createStream, write, destroy the stream so its destructor flushes, finish to sync and close,
 * then commit to rename over the target. Without a commit, the destructor closes and removes the
 * temporary file.
 */
#include "render/core/SafeFile.h"

#include "render/core/FileSystem.h"

#include <cerrno>
#include <vector>

namespace ondrel::render
{

namespace
{
    Failure cannotWrite (const juce::String& shownAs, const juce::String& reason)
    {
        return { "cannot write " + shownAs + ": " + reason };
    }
} // namespace

struct SafeOutputFile::State
{
    int fd = -1;
    fs::FirstError error;

    /** Writes all of it at the offset; false (the error kept) on a failed or short write. */
    bool writeAt (const char* data, size_t size, juce::int64 offset) noexcept
    {
        // Refusing once an error is kept means the error reported stays the first one.
        if (error.number != 0)
            return false;

        // A nonzero result is the failure's error number, kept in the shared error.
        if (const auto failure = fs::writeAll (fd, data, size, offset); failure != 0)
        {
            error.note (failure);
            return false;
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
    // The logical position is the buffer's file offset plus what it holds: 100 bytes buffered from
    // offset 0 give 100.
    juce::int64 getPosition() override { return bufferStart + static_cast<juce::int64> (buffer.size()); }

    bool setPosition (juce::int64 position) override
    {
        // What is buffered goes to its old offset before the offset moves, so a header rewrite at
        // 0 after 1000 data bytes leaves the data at 0..1000 and collects the header from 0 on.
        if (! flushBuffer() || position < 0)
            return false;

        bufferStart = position;
        return true;
    }

    bool write (const void* data, size_t size) override
    {
        if (state->error.number != 0)
            return false;

        // A write that would overflow the buffer flushes it first, so bytes reach the file in the
        // order they came.
        if (buffer.size() + size > capacity && ! flushBuffer())
            return false;

        // Here the buffer is already empty, flushed above, so data larger than the whole buffer
        // goes straight to the file at the current offset.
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

    // The offset advances past the buffer whatever the result, and after a kept error even an
    // empty flush returns false, so a seek after a failure fails too.
    bool flushBuffer()
    {
        const auto ok = state->writeAt (buffer.data(), buffer.size(), bufferStart);
        bufferStart += static_cast<juce::int64> (buffer.size());
        buffer.clear();
        return ok;
    }
};

//==============================================================================
Expected<std::unique_ptr<SafeOutputFile>> SafeOutputFile::create (const juce::File& target, const juce::String& shownAs)
{
    // The constructor is private, so std::make_unique cannot reach it.
    std::unique_ptr<SafeOutputFile> file (new SafeOutputFile (target, shownAs));

    if (const auto created = file->createTemporary(); created.failed())
        return Failure { created.getReason() }; // the file goes with `file`

    return file;
}

SafeOutputFile::SafeOutputFile (const juce::File& targetFile, const juce::String& name)
    : target (targetFile),
      shownAs (name),
      state (std::make_shared<State>())
{
}

Status SafeOutputFile::createTemporary()
{
    const auto folder = target.getParentDirectory();
    auto error = EEXIST;

    // Only a name collision (EEXIST) retries, up to 100 random names; any other error stops at
    // once. For "mix.wav" a name is "mix_temp" plus a hex number plus ".wav", in the same folder.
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
        temporary = juce::File();
        return cannotWrite (shownAs, fs::describeError (error));
    }

    // If this fails, the open descriptor and the temporary name stay set, and the destructor's
    // discard closes and removes them.
    auto added = TemporaryFileEntry::add (temporary, target);

    if (added.failed())
        return cannotWrite (shownAs, added.getReason());

    entry = std::move (*added);
    return {};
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

    entry.reset();
}

std::unique_ptr<juce::OutputStream> SafeOutputFile::createStream()
{
    return std::make_unique<Stream> (state);
}

Status SafeOutputFile::finish()
{
    if (state->fd >= 0)
    {
        // The sync is skipped after an earlier failure; the close always runs, and its error is
        // kept only if none came before.
        if (state->error.number == 0 && fs::sync (state->fd) != 0)
            state->error.note (errno);

        if (fs::close (state->fd) != 0)
            state->error.note (errno);

        state->fd = -1;
    }

    return getWriteStatus();
}

Status SafeOutputFile::getWriteStatus() const
{
    if (state->error.number != 0)
        return cannotWrite (shownAs, fs::describeError (state->error.number));

    return {};
}

Status SafeOutputFile::commit()
{
    // A failed rename leaves committed false, so the destructor still removes the temporary file.
    if (fs::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
        return Failure { fs::describeError (errno) };

    // Set before the folder sync, because the file is now the target and a failed sync must not
    // remove it; the list entry is dropped too.
    committed = true;
    entry.reset();

    if (const auto error = fs::syncFolder (target.getParentDirectory().getFullPathName().toRawUTF8()); error != 0)
        return Failure { "cannot sync the folder of " + shownAs + ": " + fs::describeError (error) };

    return {};
}

juce::String writeFileSafely (const juce::File& target, const juce::String& shownAs,
                              const std::function<bool (juce::OutputStream&)>& write)
{
    auto created = SafeOutputFile::create (target, shownAs);

    if (created.failed())
        return created.getReason();

    auto& file = **created;

    {
        // The stream is scoped so that its destructor flushes the last buffer before finish syncs
        // and closes the file.
        const auto stream = file.createStream();

        if (stream == nullptr || ! write (*stream))
            return "cannot write " + shownAs;
    }

    if (const auto finished = file.finish(); finished.failed())
        return finished.getReason();

    // On success commit's reason is empty, which is the empty string this function returns for
    // done.
    return file.commit().getReason();
}

} // namespace ondrel::render
