#include "Platform.h"

#include <windows.h>

#include <io.h>
#include <shellapi.h>

namespace ondrel::render::platform
{
// main's argv is in the ANSI code page; the wide command line has every name intact.
juce::StringArray commandLineArguments (int, char*[])
{
    juce::StringArray args;
    auto count = 0;

    if (auto** wide = CommandLineToArgvW (GetCommandLineW(), &count))
    {
        for (auto i = 1; i < count; ++i)
            args.add (juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (wide[i]))));

        LocalFree (wide);
    }

    return args;
}

void prepareConsole()
{
    SetConsoleOutputCP (CP_UTF8);
}

bool stderrIsTerminal()
{
    return _isatty (_fileno (stderr)) != 0;
}

} // namespace ondrel::render::platform
