#pragma once

#include <juce_core/juce_core.h>

namespace ondrel::render
{

/** A file written under a temporary name beside its target and moved into
    place by commit(). Until then, destroying it (on any error, exception or
    interruption) deletes the temporary file, so no half-written file is left.
*/
class TemporaryOutput
{
public:
    explicit TemporaryOutput (const juce::File& target) : temporary (target) {}

    const juce::File& getFile() const noexcept { return temporary.getFile(); }
    const juce::File& getTarget() const noexcept { return temporary.getTargetFile(); }

    /** Moves the finished file over the target; false on failure (the temporary file is then deleted). */
    bool commit() { return temporary.overwriteTargetFileWithTemporary(); }

private:
    juce::TemporaryFile temporary; // its destructor deletes the temporary file

    JUCE_DECLARE_NON_COPYABLE (TemporaryOutput)
};

} // namespace ondrel::render
