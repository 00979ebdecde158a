/*
 * POSIX side of Platform.h: arguments are read as UTF-8 from argv, the console needs no setup, and
 * terminal queries go to the stderr file descriptor.
 */
#include "Platform.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace ondrel::render::platform
{
juce::StringArray commandLineArguments (int argc, char* argv[])
{
    juce::StringArray args;

    for (auto i = 1; i < argc; ++i)
        args.add (juce::CharPointer_UTF8 (argv[i]));

    return args;
}

void prepareConsole() {}

bool stderrIsTerminal()
{
    return isatty (STDERR_FILENO) != 0;
}

int terminalWidth()
{
    winsize size {};

    if (ioctl (STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;

    return 80;
}

} // namespace ondrel::render::platform
