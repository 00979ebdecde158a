#pragma once

#include "Shards.h"
#include "render/core/StreamingPreview.h"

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
    juce::String html;           // the report's page; empty without --html
    bool demo = false;
    bool powerOn = true;
    int blockSize = 512;
    int jobs = 1; // files rendered side by side (default: hardware threads)
    bool force = false;
    bool json = false;
    bool quiet = false;
    bool help = false;
    bool version = false; // --version: print the version and source revision, nothing else
    std::vector<StreamingService> streaming = defaultStreamingServices();

    juce::StringArray albums; // --album folders, in the order given
    juce::String filesFrom;   // the manifest, "-" for standard input
    bool skipExisting = false;
    bool analyse = false; // measure the inputs only
    Shard shard;
    bool summarise = false; // `inputs` are JSON reports to merge
    juce::String csv;       // the summary's CSV file

    bool isBatch() const noexcept { return outputDir.isNotEmpty() || analyse; }

    /** Parses the arguments (without the program name); returns an error message or an empty string. */
    juce::String parse (const juce::StringArray& args);

    /** The generated help text. */
    static juce::String usage();

private:
    /** Which options were given on the command line, not just left at their defaults. */
    struct Given
    {
        bool outputDir = false, shard = false, format = false;
    };

    /** The file arguments: the reports of --summarise, the batch form, or IN OUT and --demo OUT. */
    juce::String takeFiles (const juce::StringArray& positional, Given);

    /** The file arguments of the batch form, and of IN OUT or --demo OUT. */
    juce::String takeBatchFiles (const juce::StringArray& positional);
    juce::String takeSingleFiles (const juce::StringArray& positional);
};

} // namespace ondrel::render
