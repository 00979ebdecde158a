/*
 * Builds the reports of a run and its exit status. For a batch, collectBatch gathers tracks,
 * failures, skipped files, per-album figures and the loose tracks into one BatchReport. That
 * report is built once and shared by the JSON or text report and the HTML page. reportRun first
 * decides completeness and warnings over all jobs. A failed write of the report or the page yields
 * exitFailure before completeness is considered.
 */
#include "RunReport.h"

#include "ExitCodes.h"
#include "SafeWrite.h"
#include "render/report/HtmlReport.h"
#include "render/report/JsonReport.h"
#include "render/report/TextBatch.h"
#include "render/report/TextReport.h"
#include "render/core/FileSystem.h"
#include "render/core/StandardStreams.h"

#include <iostream>
#include <map>

namespace ondrel::render
{

void printError (const juce::String& message)
{
    std::cerr << "ondrel-render: " << message << std::endl;
}

void printWarning (const juce::String& input, const juce::String& warning)
{
    std::cerr << "ondrel-render: warning: " << input << ": " << warning << std::endl;
}

namespace
{
    /** The finished jobs of a batch: tracks, failures, and the figures of each album and of the tracks on their own. */
    BatchReport collectBatch (const CommandLine& cl, const RunPlan& plan)
    {
        BatchReport report;
        report.skipped = plan.skipped;
        report.analyseOnly = cl.analyse;
        report.shard = cl.shard;
        // runTracks counts the catalogue's tracks, not the jobs, so it can differ from the number
        // of jobs.
        report.runTracks = static_cast<int> (plan.catalogue.tracks.size());

        std::vector<const RenderResult*> loose;
        std::map<juce::String, std::vector<const RenderResult*>> rendered;
        // Keyed by the album's shown name; operator[] creates an empty entry on first use.
        std::map<juce::String, ReportAlbum> albums;

        // Skipped files count towards their album, which creates it even when no job names it.
        for (const auto& skipped : report.skipped)
        {
            if (const auto& album = skipped.place.album; album.isNotEmpty())
            {
                albums[album].name = album;
                ++albums[album].skipped;
            }
        }

        for (const auto& job : plan.jobs)
        {
            const auto& album = job->place.album;

            // Registered before the finished check, so an album whose jobs never ran is still
            // reported.
            if (album.isNotEmpty())
                albums[album].name = album;

            if (! job->finished.load())
                continue;

            if (! job->outcome.isRendered())
            {
                report.failures.push_back ({ job->place.input, job->failureMessage(), job->place });
                // A failure without an album adds nothing to any count.
                albums[album].failed += album.isNotEmpty() ? 1 : 0;
                continue;
            }

            report.tracks.push_back ({ &job->result, { job->place.input, job->task.outputName, {} }, job->place });
            (album.isEmpty() ? loose : rendered[album]).push_back (&job->result);
        }

        // report.album covers the loose tracks only; each named album gets its own summary below.
        report.album = measureAlbum (loose);

        // Albums come out in catalogue order, and only those met by a skipped file or a job; an
        // album with nothing rendered is measured over an empty list.
        for (const auto& a : plan.catalogue.albums)
        {
            if (auto found = albums.find (a.shownAs); found != albums.end())
            {
                found->second.summary = measureAlbum (rendered[a.shownAs]);
                report.albums.push_back (found->second);
            }
        }

        return report;
    }

    /** The batch's page (--html), written safely; why it could not be, or an empty string. */
    juce::String writeBatchPage (const CommandLine& cl, const BatchReport& batch)
    {
        std::vector<const RenderResult*> renders;

        for (const auto& track : batch.tracks)
            renders.push_back (track.result);

        const auto page = formatHtmlBatch (describeBatch (batch, cl.streaming), renders);
        const auto target = juce::File::getCurrentWorkingDirectory().getChildFile (cl.html);
        // Returns the error text from writeFileSafely, or an empty string when the page was
        // written.
        return writeFileSafely (target, "page " + cl.html, [&page] (auto& stream) { return writeHtml (page, stream); });
    }

    /** The report of IN OUT or --demo OUT: nothing unless it was rendered. */
    juce::String formatSingle (const CommandLine& cl, const Job& job)
    {
        // An unfinished or failed single job gives an empty report.
        if (! job.finished.load() || ! job.outcome.isRendered())
            return {};

        const ReportNames names { job.task.inputName, job.task.outputName, job.plotName };
        return cl.json ? formatJsonReport (job.result, names, cl.streaming) : formatTextReport (job.result, names, cl.streaming);
    }
} // namespace

int reportRun (const CommandLine& cl, const RunPlan& plan, bool interrupted)
{
    // Complete needs no interruption and every job finished and rendered.
    auto complete = ! interrupted;
    auto anyWarning = false;

    for (const auto& job : plan.jobs)
    {
        complete = complete && job->finished.load() && job->outcome.isRendered();
        // Warnings are taken only from rendered results.
        anyWarning = anyWarning || (job->outcome.isRendered() && job->result.warning.isNotEmpty());
    }

    // a batch's report counts the files not started; a single file is named
    if (interrupted && ! cl.isBatch() && ! plan.jobs.front()->started.load())
        printError ("interrupted before rendering " + plan.jobs.front()->task.inputName);

    // --quiet silences the text report, not the JSON asked for
    const auto printed = cl.json || ! cl.quiet;
    juce::String text;

    // an interrupted batch writes no page
    const auto writesPage = cl.isBatch() && cl.html.isNotEmpty() && ! interrupted;
    juce::String pageError;

    // The batch is collected only when the report or the page will use it.
    if ((printed || writesPage) && cl.isBatch())
    {
        const auto batch = collectBatch (cl, plan);

        if (printed)
            text = cl.json ? formatJsonBatch (batch, cl.streaming) : formatTextBatch (batch, plan.jobs.size(), cl.streaming);

        if (writesPage)
            pageError = writeBatchPage (cl, batch);
    }
    else if (printed && complete)
    {
        text = formatSingle (cl, *plan.jobs.front());
    }

    // with the audio on stdout, the report goes to stderr
    const auto reportTo = cl.output == "-" ? fs::standardError : fs::standardOutput;

    // An empty text is still passed on, so the write is checked in every case.
    if (const auto written = writeToStandardOutput (text, reportTo); written.failed())
    {
        printError ("cannot write the report: " + written.getReason());
        return exitFailure;
    }

    // The page error is reported after the report has been written, so the report still appears.
    if (pageError.isNotEmpty())
    {
        printError (pageError);
        return exitFailure;
    }

    if (! complete)
        return exitFailure;

    return anyWarning ? exitDamaged : exitSuccess;
}

} // namespace ondrel::render
