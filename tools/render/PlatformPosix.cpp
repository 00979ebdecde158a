#include "Platform.h"

#include <csignal>
#include <unistd.h>

namespace ondrel::render::platform
{
namespace
{
    std::atomic<bool>* interruptFlag = nullptr;

    extern "C" void onInterrupt (int)
    {
        interruptFlag->store (true);
    }
} // namespace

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

void setInterruptFlag (std::atomic<bool>& flag)
{
    interruptFlag = &flag;
    std::signal (SIGINT, onInterrupt);
    std::signal (SIGTERM, onInterrupt);
}
} // namespace ondrel::render::platform
