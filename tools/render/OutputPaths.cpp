/*
 * Refuses output paths that are not regular files. stat catches an existing device, pipe or
 * socket. A path check catches anything whose folder resolves into /dev, even a file that does not
 * exist yet.
 */
#include "OutputPaths.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>

namespace ondrel::render
{

namespace
{
    constexpr auto useStandardOutput = " (write to - for standard output)";

    bool isUnderDevices (const juce::File& file)
    {
        std::error_code error;
        const auto folder = std::filesystem::weakly_canonical (file.getParentDirectory().getFullPathName().toStdString(), error);
        const auto text = folder.string();
        // Matches /dev itself or anything below it, but not a sibling such as /devices.
        return text == "/dev" || text.rfind ("/dev/", 0) == 0;
    }
} // namespace

juce::String checkOutputIsRegularFile (const juce::File& file, const juce::String& shownAs)
{
    struct stat info
    {
    };

    // Folders pass this test; the caller rejects them before it gets here.
    if (::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && ! S_ISREG (info.st_mode) && ! S_ISDIR (info.st_mode))
        return "cannot write " + shownAs + ": not a regular file" + useStandardOutput;

    if (isUnderDevices (file))
        return "cannot write " + shownAs + ": /dev holds devices, not files" + useStandardOutput;

    return {};
}

} // namespace ondrel::render
