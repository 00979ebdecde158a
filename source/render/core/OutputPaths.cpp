/*
 * Refuses two output destinations before writing: a file whose resolved folder is /dev or lies
 * under it, and a standard output attached to a terminal.
 */
#include "render/core/OutputPaths.h"

#include <filesystem>
#include <unistd.h>

namespace ondrel::render
{

Status checkNotAmongDevices (const juce::File& file, const juce::String& shownAs)
{
    std::error_code error;
    // Links in the existing part of the folder path are resolved first, so a link that leads into
    // /dev is refused too.
    const auto folder = std::filesystem::weakly_canonical (file.getParentDirectory().getFullPathName().toStdString(), error).string();

    if (folder == "/dev" || folder.rfind ("/dev/", 0) == 0)
        return Failure { "cannot write " + shownAs + ": /dev holds devices, not files (use - for the standard output)" };

    return {};
}

Status checkStandardOutputTakesAudio()
{
    if (isatty (STDOUT_FILENO) != 0)
        return Failure { "the standard output (-) is a terminal: send it to a file or a pipe" };

    return {};
}

} // namespace ondrel::render
