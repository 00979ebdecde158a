#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

namespace ondrel::render
{

/** A file written under a temporary name beside its target and moved into place
    only when every byte of it has reached the disk.

    Every write is checked; the first failure (with its errno) sticks, so a short
    write in a writer's destructor (the last flush, a header rewrite) is not lost.
    finish() syncs and closes the file, commit() renames it over the target and
    syncs the folder. Until committed, destroying it removes the temporary file.
    The temporary name is also kept in a process-wide list that
    removeAllTemporaryFiles() empties from a signal handler or a watchdog.

    All the file-system calls of the renderer's outputs live in this module.
*/
class SafeOutputFile
{
public:
    /** Creates the temporary file; `shownAs` names the target in messages. */
    SafeOutputFile (const juce::File& target, const juce::String& shownAs);
    ~SafeOutputFile();

    /** Empty when the temporary file was created, else why not (one line). */
    const juce::String& getOpenError() const noexcept { return openError; }

    const juce::File& getFile() const noexcept { return temporary; }
    const juce::File& getTarget() const noexcept { return target; }

    /** A buffered stream into the temporary file, which may outlive it being
        deleted (an audio writer deletes its stream); it may seek back.
        Call at most once.
    */
    std::unique_ptr<juce::OutputStream> createStream();

    /** Syncs the data to the disk and closes the file once every stream is gone.
        Returns "cannot write NAME: reason" for the first failed write, sync or
        close, or an empty string.
    */
    juce::String finish();

    /** "cannot write NAME: reason" once a write has failed, else an empty string. */
    juce::String getWriteError() const;

    /** Renames the finished file over the target and syncs its folder. Returns
        the reason of a failure, or an empty string.
    */
    juce::String commit();

    bool isCommitted() const noexcept { return committed; }
    const juce::String& getShownName() const noexcept { return shownAs; }

    /** The reason of the first failure, from errno ("no space left on device"). */
    static juce::String describeError (int errorNumber);

private:
    class Stream;
    struct State;

    juce::File target, temporary;
    juce::String shownAs, openError;
    std::shared_ptr<State> state;
    int registrySlot = -1;
    bool committed = false;

    void discard();

    JUCE_DECLARE_NON_COPYABLE (SafeOutputFile)
};

/** Finishes every file, then commits them in order; nothing is moved into place
    unless all of them were written completely. On a failed move, the message
    says which of them were and were not replaced. Returns an empty string on success.
*/
juce::String finishAndCommitAll (const std::vector<SafeOutputFile*>& files);

/** The standard output as a stream for audio, every write checked. When it is a
    regular file (`> out.wav`), a writer may seek back to rewrite its header, and the
    file is left positioned at the end of what was written. A pipe cannot seek, so
    there a writer's header rewrite after a refused seek is dropped.
*/
class StandardOutputStream : public juce::OutputStream
{
public:
    /** The first failed write's errno goes to `errorNumber`, which outlives the stream (a writer deletes it). */
    explicit StandardOutputStream (int& errorNumber);
    ~StandardOutputStream() override;

    /** True when the standard output is a file that a header can be rewritten in. */
    bool canSeekBack() const noexcept { return start >= 0; }

    void flush() override {}
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64) override;
    bool write (const void*, size_t) override;

    /** "cannot write to the standard output: reason" for an error number, or an empty string for 0. */
    static juce::String describe (int errorNumber);

private:
    const std::int64_t start; // the file's position at the stream's start, or -1
    juce::int64 position = 0, end = 0;
    int& firstError;
    bool seekRefused = false;

    void fail (int errorNumber) noexcept;
};

/** The standard input copied to a temporary file (removed with this object, or by
    removeAllTemporaryFiles()), for the decoders that need to seek. Its extension
    follows the data's first bytes (RIFF, FORM, fLaC, OggS, else mp3).
*/
class StandardInputCopy
{
public:
    StandardInputCopy();
    ~StandardInputCopy();

    const juce::File& getFile() const noexcept { return file; }

    /** Empty when the copy is complete, else why not. */
    const juce::String& getError() const noexcept { return error; }

private:
    juce::File file;
    juce::String error;
    int registrySlot = -1;

    JUCE_DECLARE_NON_COPYABLE (StandardInputCopy)
};

/** Writes all of the text to the standard output (or the given descriptor); the reason of a failure, or an empty string. */
juce::String writeToStandardOutput (const juce::String& text, int fileDescriptor = 1);

/** Deletes every temporary file not yet committed. Safe to call from a signal
    handler (unlink only); a thread may be writing one of them meanwhile.
*/
void removeAllTemporaryFiles() noexcept;

/** Writes one line per temporary file not yet committed, "ondrel-render: TARGET
    not written (interrupted)", to the given descriptor; async-signal-safe.
*/
void reportUnfinishedFiles (int fileDescriptor) noexcept;

} // namespace ondrel::render
