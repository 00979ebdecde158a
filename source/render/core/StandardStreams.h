#pragma once

#include "render/core/Status.h"
#include "render/core/TemporaryFiles.h"

#include <memory>

namespace ondrel::render
{

/** The standard output as the destination of audio, every write checked. When it is
    a regular file (`> out.wav`), a writer may seek back to rewrite its header, and the
    file is left positioned at the end of what was written. A pipe cannot seek, so
    there a writer's header rewrite after a refused seek is dropped.
*/
class StandardOutput
{
public:
    StandardOutput();
    ~StandardOutput();

    /** True when the standard output is a file that a header can be rewritten in. */
    bool canSeekBack() const noexcept;

    /** A stream into the standard output, which may outlive this object being
        deleted (an audio writer deletes its stream). Call at most once.
    */
    std::unique_ptr<juce::OutputStream> createStream();

    /** Failed with "cannot write to the standard output: reason" once a write has failed. */
    Status getWriteStatus() const;

private:
    class Stream;
    struct State;

    std::shared_ptr<State> state;

    JUCE_DECLARE_NON_COPYABLE (StandardOutput)
};

/** The standard input copied to a temporary file (removed with this object, or by
    removeAllTemporaryFiles()), for the decoders that need to seek. Its extension
    follows the data's first bytes (RIFF, FORM, fLaC, OggS, else mp3).
*/
class StandardInputCopy
{
public:
    /** Copies all of the standard input; fails with the reason when it cannot. */
    static Expected<std::unique_ptr<StandardInputCopy>> create();

    ~StandardInputCopy();

    const juce::File& getFile() const noexcept { return file; }

private:
    juce::File file;
    std::optional<TemporaryFileEntry> entry;

    StandardInputCopy() = default;
    Status copy();

    JUCE_DECLARE_NON_COPYABLE (StandardInputCopy)
};

/** Writes all of the text to the standard output (or the given descriptor); fails with the reason alone. */
Status writeToStandardOutput (const juce::String& text, int fileDescriptor = 1);

} // namespace ondrel::render
