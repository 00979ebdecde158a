/*
 * Implements --summarise. It merges the reports named as inputs into one CatalogueSummary, writes
 * the optional CSV and HTML tables, prints the text table unless quiet, and lists on stderr why
 * the exit status is not 0. The steps run in that order, and the first failure ends the run with
 * exitFailure.
 */
#include "Summary.h"

#include "CommandLine.h"
#include "ExitCodes.h"
#include "RunReport.h"
#include "SafeWrite.h"
#include "render/core/StandardStreams.h"
#include "render/report/CatalogueHtml.h"
#include "render/report/SummaryCsv.h"
#include "render/report/SummaryText.h"

namespace ondrel::render
{

int exitStatus (const CatalogueSummary& summary)
{
    const auto counts = summary.countByStatus();

    // A failed track or any missing-track message outranks damage: one failure and three damaged
    // tracks still give exitFailure.
    if (counts.count (TrackStatus::failed) > 0 || summary.missingTracks().isNotEmpty())
        return exitFailure;

    return counts.count (TrackStatus::damaged) > 0 ? exitDamaged : exitSuccess;
}

void printReasons (const CatalogueSummary& summary)
{
    // Only damaged and failed tracks print a line; tracks of any other status print nothing.
    for (const auto& [index, track] : summary.getTracks())
    {
        if (track.status == TrackStatus::damaged)
            printWarning (track.input, track.message);
        else if (track.status == TrackStatus::failed)
            printError (track.message);
    }

    if (const auto missing = summary.missingTracks(); missing.isNotEmpty())
        printError (missing);
}

namespace
{
    int fail (const juce::String& message)
    {
        printError (message);
        return exitFailure;
    }

    /** Merges the reports named on the command line, or fails with why one cannot be. */
    [[nodiscard]] juce::Result readReports (const CommandLine& cl, const juce::File& cwd, CatalogueSummary& summary)
    {
        // Reports are resolved against the working directory and merged in command-line order. The
        // first one that is missing, is a folder, or is rejected by addReport stops the merge.
        for (const auto& name : cl.inputs)
        {
            const auto file = cwd.getChildFile (name);

            if (! file.existsAsFile())
                return juce::Result::fail ("report " + name + (file.exists() ? " is a folder" : " does not exist"));

            if (auto result = summary.addReport (file.loadFileAsString(), name); result.failed())
                return result;
        }

        return juce::Result::ok();
    }

    /** Writes the text to the file the user named, unless it exists and --force was not given; the error, or empty. */
    juce::String writeTable (const CommandLine& cl, const juce::File& cwd, const juce::String& name, const juce::String& text)
    {
        const auto target = cwd.getChildFile (name);

        // An existing path is replaced only with --force. The text is written as UTF-8 without a
        // byte order mark, with \n line endings.
        if (target.exists() && ! cl.force)
            return name + " exists (use --force to overwrite it)";

        return writeFileSafely (target, name, [&text] (auto& stream) { return stream.writeText (text, false, false, "\n"); });
    }
} // namespace

int summariseReports (const CommandLine& cl)
{
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    CatalogueSummary summary;

    if (const auto read = readReports (cl, cwd, summary); read.failed())
        return fail (read.getErrorMessage());

    if (cl.csv.isNotEmpty())
        if (const auto error = writeTable (cl, cwd, cl.csv, formatSummaryCsv (summary)); error.isNotEmpty())
            return fail (error);

    if (cl.html.isNotEmpty())
        if (const auto error = writeTable (cl, cwd, cl.html, formatCatalogueHtml (summary)); error.isNotEmpty())
            return fail (error);

    // The text table goes to stdout only without --quiet, but the reasons below are printed either
    // way.
    if (! cl.quiet)
        if (const auto written = writeToStandardOutput (formatSummaryText (summary)); written.failed())
            return fail ("cannot write the summary: " + written.getReason());

    printReasons (summary);
    return exitStatus (summary);
}

} // namespace ondrel::render
