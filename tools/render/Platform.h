#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

// What the command needs from the operating system beyond JUCE: its arguments as
// Unicode, a terminal check for the progress line, and Ctrl-C.
namespace ondrel::render::platform
{
/** The command-line arguments after the program name, as the user typed them. */
juce::StringArray commandLineArguments (int argc, char* argv[]);

/** Sets the console up for UTF-8 output, where that needs doing. */
void prepareConsole();

bool stderrIsTerminal();

/** Sets the flag when the user interrupts the command (Ctrl-C, or a request to end it). */
void setInterruptFlag (std::atomic<bool>& flag);
} // namespace ondrel::render::platform
