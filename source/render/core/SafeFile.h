#pragma once

#include "render/core/Status.h"
#include "render/core/TemporaryFiles.h"

#include <functional>
#include <memory>

namespace ondrel::render
{

/** A file written under a temporary name beside its target and moved into place
    only when every byte of it has reached the disk.

    Every write is checked; the first failure (with its errno) sticks, so a short
    write in a writer's destructor (the last flush, a header rewrite) is not lost.
    finish() syncs and closes the file, commit() renames it over the target and
    syncs the folder. Until committed, destroying it removes the temporary file.
    The temporary name is also in the list of temporary files (TemporaryFiles.h)
    that an interruption empties.
*/
class SafeOutputFile
{
public:
    /** Creates the temporary file and enters it in the list; `shownAs` names the
        target in messages. Fails with "cannot write NAME: reason".
    */
    static Expected<std::unique_ptr<SafeOutputFile>> create (const juce::File& target, const juce::String& shownAs);

    ~SafeOutputFile();

    const juce::File& getFile() const noexcept { return temporary; }
    const juce::File& getTarget() const noexcept { return target; }

    /** A buffered stream into the temporary file, which may outlive it being
        deleted (an audio writer deletes its stream); it may seek back.
        Call at most once.
    */
    std::unique_ptr<juce::OutputStream> createStream();

    /** Syncs the data to the disk and closes the file once every stream is gone.
        Fails with "cannot write NAME: reason" for the first failed write, sync or close.
    */
    Status finish();

    /** Failed with "cannot write NAME: reason" once a write has failed. */
    Status getWriteStatus() const;

    /** Renames the finished file over the target and syncs its folder. Fails with
        the reason alone when the file could not be moved, or with "cannot sync the
        folder of NAME: reason" when it was moved.
    */
    Status commit();

    bool isCommitted() const noexcept { return committed; }
    const juce::String& getShownName() const noexcept { return shownAs; }

private:
    class Stream;
    struct State;

    juce::File target, temporary;
    juce::String shownAs;
    std::shared_ptr<State> state;
    std::optional<TemporaryFileEntry> entry;
    bool committed = false;

    SafeOutputFile (const juce::File& target, const juce::String& shownAs);
    Status createTemporary();
    void discard();

    JUCE_DECLARE_NON_COPYABLE (SafeOutputFile)
};

/** Writes a whole file through a SafeOutputFile: complete and in place, or absent;
    returns why it could not be, or an empty string.
*/
juce::String writeFileSafely (const juce::File& target, const juce::String& shownAs,
                              const std::function<bool (juce::OutputStream&)>& write);

} // namespace ondrel::render
