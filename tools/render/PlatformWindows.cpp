#include "Platform.h"

#include <windows.h>

#include <fcntl.h>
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

    // the progress line clears itself with an ANSI escape
    const auto console = GetStdHandle (STD_ERROR_HANDLE);
    DWORD mode = 0;

    if (GetConsoleMode (console, &mode))
        SetConsoleMode (console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);

    _setmode (_fileno (stdin), _O_BINARY);
    _setmode (_fileno (stdout), _O_BINARY);
}

bool stderrIsTerminal()
{
    return _isatty (_fileno (stderr)) != 0;
}

int terminalWidth()
{
    CONSOLE_SCREEN_BUFFER_INFO info {};

    if (GetConsoleScreenBufferInfo (GetStdHandle (STD_ERROR_HANDLE), &info) && info.srWindow.Right > info.srWindow.Left)
        return info.srWindow.Right - info.srWindow.Left + 1;

    return 80;
}

} // namespace ondrel::render::platform
