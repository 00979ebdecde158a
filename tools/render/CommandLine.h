#pragma once

#include "StreamingPreview.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace ondrel::render
{

struct CommandLine
{
    juce::StringArray inputs;    // one with IN OUT, none with --demo, any number with --output-dir
    juce::String output;         // the single-file and --demo forms
    juce::String outputDir;      // the batch form
    juce::String format = "wav"; // the batch form's output format: wav or flac
    juce::String plot;           // empty without --plot
    bool demo = false;
    bool powerOn = true;
    int blockSize = 512;
    int jobs = 1; // files rendered side by side (default: hardware threads)
    bool force = false;
    bool json = false;
    bool quiet = false;
    bool help = false;
    std::vector<StreamingService> streaming = defaultStreamingServices();

    bool isBatch() const noexcept { return outputDir.isNotEmpty(); }

    /** Parses the arguments (without the program name); returns an error message or an empty string. */
    juce::String parse (const juce::StringArray& args);

    /** The generated help text. */
    static juce::String usage();

private:
    /** The file arguments of the batch form, and of IN OUT or --demo OUT. */
    juce::String takeBatchFiles (const juce::StringArray& positional);
    juce::String takeSingleFiles (const juce::StringArray& positional);
};

} // namespace ondrel::render
