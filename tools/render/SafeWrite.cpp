/*
 * Writes a whole file through SafeOutputFile in a fixed order: create it, let the caller fill its
 * stream, finish it, then commit it. The result is the reason from the first step that fails, or
 * otherwise whatever commit() reports.
 */
#include "SafeWrite.h"

#include "render/core/SafeFile.h"

namespace ondrel::render
{

juce::String writeFileSafely (const juce::File& target, const juce::String& shownAs,
                              const std::function<bool (juce::OutputStream&)>& write)
{
    auto created = SafeOutputFile::create (target, shownAs);

    if (created.failed())
        return created.getReason();

    auto& file = **created;

    {
        const auto stream = file.createStream();

        if (stream == nullptr || ! write (*stream))
            return "cannot write " + shownAs;
    }

    if (const auto finished = file.finish(); finished.failed())
        return finished.getReason();

    return file.commit().getReason();
}

} // namespace ondrel::render
