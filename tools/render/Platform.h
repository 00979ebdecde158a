#pragma once

#include <juce_core/juce_core.h>

// What the command needs from the operating system beyond JUCE: its arguments as
// Unicode and a terminal check for the progress line. (Files: FileSystem.h;
// interruption: Interruption.h.)
namespace ondrel::render::platform
{
/** The command-line arguments after the program name, as the user typed them. */
juce::StringArray commandLineArguments (int argc, char* argv[]);

/** Sets the console up for UTF-8 output and the standard input and output for
    audio data (no line-end translation), where that needs doing. */
void prepareConsole();

bool stderrIsTerminal();

/** The columns of the terminal that stderr shows in, or 80. */
int terminalWidth();
} // namespace ondrel::render::platform
