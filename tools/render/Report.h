#pragma once

#include "Album.h"
#include "CommandLine.h"
#include "JobPlan.h"
#include "Renderer.h"
#include "StreamingPreview.h"

namespace ondrel::render
{

struct ReportNames
{
    juce::String input; // the input file, or a description of the demo programme
    juce::String output;
    juce::String plot; // empty without a plot
};

/** One rendered track and what it is called in the report. */
struct ReportTrack
{
    const RenderResult* result = nullptr;
    ReportNames names;
};

/** A file of a batch that failed, and why. */
struct ReportFailure
{
    juce::String input;
    juce::String error;
};

juce::String formatTextReport (const RenderResult&, const ReportNames&, const std::vector<StreamingService>&);
juce::String formatJsonReport (const RenderResult&, const ReportNames&, const std::vector<StreamingService>&);

/** The album part of a batch's text report (the tracks' reports come before it). */
juce::String formatTextAlbum (const AlbumSummary&, const std::vector<StreamingService>&);

/** A batch as one JSON document: the tracks, the failures and the album. */
juce::String formatJsonBatch (const std::vector<ReportTrack>&, const std::vector<ReportFailure>&,
                              const AlbumSummary&, const std::vector<StreamingService>&);

/** "ondrel-render: MESSAGE" on stderr. */
void printError (const juce::String& message);

/** "ondrel-render: warning: INPUT: WARNING" on stderr. */
void printWarning (const juce::String& input, const juce::String& warning);

/** Prints the report of a finished (or interrupted) run on stdout, unless quiet,
    and returns the exit status: 0 when every file was rendered, exitDamaged when
    one of them had a damaged input, 1 otherwise.
*/
int reportRun (const CommandLine&, const std::vector<std::unique_ptr<Job>>&, bool interrupted);

/** "-inf" for silence, else the value with one decimal and an explicit sign where asked. */
juce::String formatDecibels (double value, bool withSign = false);

} // namespace ondrel::render
