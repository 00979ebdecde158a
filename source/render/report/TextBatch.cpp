/*
 * Assembles the plain-text report of a batch: each track's own report in order, a line for each
 * output that was skipped, the album reports, and closing counts of failed and unstarted files.
 * The report's analyseOnly flag picks the analysis formatters over the render formatters for
 * tracks and albums alike, so one batch never mixes the two kinds.
 */
#include "render/report/TextBatch.h"

#include "render/report/TextReport.h"

namespace ondrel::render
{

namespace
{
    /** The album reports of a batch: the tracks on their own first (if any), then each album with a measured track. */
    juce::StringArray albumReports (const BatchReport& report, const std::vector<StreamingService>& streaming)
    {
        const auto formatAlbum = report.analyseOnly ? formatTextAnalysisAlbum : formatTextAlbum;
        juce::StringArray albums;
        auto looseTracks = 0;

        // Tracks with an empty album name are the loose ones; report.album holds their figures,
        // written with an empty name.
        for (const auto& track : report.tracks)
            looseTracks += track.place.album.isEmpty() ? 1 : 0;

        if (looseTracks > 0)
            albums.add (formatAlbum (report.album, streaming, {}));

        // Albums with no measured track get no report.
        for (const auto& album : report.albums)
            if (album.summary.numTracks > 0)
                albums.add (formatAlbum (album.summary, streaming, album.name));

        return albums;
    }

    /** The closing lines: how many files failed, and how many never started. */
    juce::String jobCounts (const BatchReport& report, size_t numJobs)
    {
        const auto jobs = static_cast<int> (numJobs);
        // Jobs that produced neither a track nor a failure count as not started, e.g. 10 jobs, 7
        // tracks and 1 failure give 2.
        const auto notStarted = jobs - static_cast<int> (report.tracks.size() + report.failures.size());
        juce::String text;

        if (! report.failures.empty())
            text << "\n"
                 << static_cast<int> (report.failures.size()) << " of " << jobs << " files failed\n";

        if (notStarted > 0)
            text << notStarted << " of " << jobs << " files not started (interrupted)\n";

        return text;
    }
} // namespace

juce::String formatTextBatch (const BatchReport& report, size_t numJobs, const std::vector<StreamingService>& streaming)
{
    juce::String text;

    for (const auto& track : report.tracks)
        text << (report.analyseOnly ? formatTextAnalysis (*track.result, track.names, streaming)
                                    : formatTextReport (*track.result, track.names, streaming))
             << "\n";

    for (const auto& skipped : report.skipped)
        text << "ondrel-render: " << skipped.input << " -> " << skipped.output << " skipped: the output exists\n";

    const auto albums = albumReports (report, streaming);

    // A blank line separates the skipped lines from the album reports only when both are present.
    if (! report.skipped.empty() && ! albums.isEmpty())
        text << "\n";

    text << albums.joinIntoString ("\n");

    // The note appears only when albums were reported and some outputs were skipped.
    if (! report.skipped.empty() && ! albums.isEmpty())
        text << "\nalbum figures cover the rendered tracks only, not the " << static_cast<int> (report.skipped.size())
             << " skipped\n";

    return text + jobCounts (report, numJobs);
}

} // namespace ondrel::render
