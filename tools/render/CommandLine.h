#pragma once

#include <juce_core/juce_core.h>

namespace ondrel::render
{

struct CommandLine
{
    juce::String input;          // empty with --demo
    juce::String output;
    juce::String plot;           // empty without --plot
    bool demo = false;
    bool powerOn = true;
    int blockSize = 512;
    bool force = false;
    bool json = false;
    bool quiet = false;
    bool help = false;

    /** Parses the arguments (without the program name); returns an error message or an empty string. */
    juce::String parse (const juce::StringArray& args);

    static juce::String usage();
};

} // namespace ondrel::render
