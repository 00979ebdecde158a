/*
 * Lays out a catalogue summary as fixed-width plain text: a headline with counts, a table of
 * tracks, a table of album figures, lists of damaged and failed tracks with their messages, and a
 * line for missing tracks when there are any. Whether the summary is an analysis decides which
 * figures both tables show: analysed runs show input loudness, range and true peak, while rendered
 * runs set input against output. Each cell is right-aligned to a width that includes the spaces
 * before it, so every values vector built for a table must line up entry by entry with that
 * table's column list.
 */
#include "render/report/SummaryText.h"

#include "render/report/Figures.h"

namespace ondrel::render
{

namespace
{
    juce::String cell (double value)
    {
        // Only NaN becomes "-"; every other value, infinities included, goes to formatDecibels.
        return std::isnan (value) ? juce::String ("-") : formatDecibels (value);
    }

    /** A column of figures in the text tables: its title and its width, the spaces before it included. */
    struct Column
    {
        const char* title;
        // Width includes the leading gap, e.g. "input LUFS" is 10 characters in a width of 12, so
        // two spaces separate it from the column before.
        int width;
    };

    juce::String headings (const std::vector<Column>& columns)
    {
        juce::String s;

        for (const auto& c : columns)
            s << juce::String (c.title).paddedLeft (' ', c.width);

        return s;
    }

    // Indexes values by the column count, so values must hold at least one entry per column.
    juce::String cells (const std::vector<Column>& columns, const std::vector<double>& values)
    {
        juce::String s;

        for (size_t i = 0; i < columns.size(); ++i)
            s << cell (values[i]).paddedLeft (' ', columns[i].width);

        return s;
    }

    // Each table's values vector in trackTable or albumTable is built in exactly these column
    // orders; reordering a list here means reordering that vector too.
    const std::vector<Column> renderedTrackColumns { { "input LUFS", 12 }, { "output LUFS", 13 }, { "output dBTP", 13 } };
    const std::vector<Column> analysedTrackColumns { { "input LUFS", 12 }, { "input LRA", 11 }, { "input dBTP", 12 } };
    const std::vector<Column> renderedAlbumColumns { { "input LUFS", 12 }, { "output LUFS", 13 }, { "spread in", 11 }, { "spread out", 12 } };
    const std::vector<Column> analysedAlbumColumns { { "input LUFS", 12 }, { "input LRA", 11 }, { "input dBTP", 12 }, { "spread", 10 } };

    juce::String statusCell (TrackStatus status)
    {
        // Eight characters, matching the "status" heading padded to the same width.
        return toString (status).paddedRight (' ', 8);
    }

    juce::String albumCounts (const SummaryAlbum& a)
    {
        juce::String s;

        if (a.skipped > 0)
            s << ", " << a.skipped << " skipped";

        if (a.failed > 0)
            s << ", " << a.failed << " failed";

        return s;
    }

    juce::String trackTable (const CatalogueSummary& summary)
    {
        const auto analysed = summary.isAnalysis();
        const auto& columns = analysed ? analysedTrackColumns : renderedTrackColumns;
        juce::String s;
        // "     #" is six characters wide, matching the index padded to six below it, followed by
        // two spaces.
        s << "     #  " << juce::String ("status").paddedRight (' ', 8) << headings (columns) << "  input\n";

        for (const auto& [index, t] : summary.getTracks())
        {
            const auto values = analysed ? std::vector<double> { t.in.integratedLufs, t.in.loudnessRangeLu, t.in.truePeakDbtp }
                                         : std::vector<double> { t.in.integratedLufs, t.out.integratedLufs, t.out.truePeakDbtp };
            s << juce::String (index).paddedLeft (' ', 6) << "  " << statusCell (t.status) << cells (columns, values) << "  "
              << t.input << "\n";
        }

        return s;
    }

    juce::String albumTable (const CatalogueSummary& summary)
    {
        const auto albums = summary.albumsInOrder();

        if (albums.empty())
            return {};

        const auto analysed = summary.isAnalysis();
        const auto& columns = analysed ? analysedAlbumColumns : renderedAlbumColumns;
        juce::String s;
        // The heading names the status whose tracks feed the album figures, so damaged, skipped
        // and failed tracks are not counted in them.
        s << "\n  album figures (" << toString (analysed ? TrackStatus::analysed : TrackStatus::rendered) << " tracks only)\n"
          << headings (columns) << "  tracks  album\n";

        for (const auto* a : albums)
        {
            const auto values = analysed ? std::vector<double> { a->in.integratedLufs, a->in.loudnessRangeLu, a->in.truePeakDbtp, a->spreadInLu }
                                         : std::vector<double> { a->in.integratedLufs, a->out.integratedLufs, a->spreadInLu, a->spreadOutLu };
            // The track count is padded to eight to sit under "  tracks", which is also eight
            // characters.
            s << cells (columns, values) << juce::String (a->tracks).paddedLeft (' ', 8) << "  " << a->name << albumCounts (*a) << "\n";
        }

        return s;
    }

    juce::String trackList (const CatalogueSummary& summary, TrackStatus status, const juce::String& heading)
    {
        juce::String s;

        for (const auto& [index, track] : summary.getTracks())
            if (track.status == status)
                s << juce::String (index).paddedLeft (' ', 6) << "  "
                  << (status == TrackStatus::damaged ? track.input + ": " : juce::String()) << track.message << "\n";

        // With no track of this status, the heading is left out too.
        return s.isEmpty() ? s : "\n  " + heading + "\n" + s;
    }

    /** "summary of 2 reports, 9 tracks in 2 shards: 8 rendered, 1 failed, 16.0 min of audio measured" */
    juce::String headline (const CatalogueSummary& summary)
    {
        const auto reports = summary.getReports(), shards = summary.getShards();
        juce::String s;
        s << "ondrel-render: summary of " << reports << (reports == 1 ? " report, " : " reports, ") << summary.getRunTracks()
          << " tracks in " << shards << (shards == 1 ? " shard" : " shards") << ":";

        auto first = true;

        // The comma operator clears first after the first entry, so only the first count is
        // preceded by a space instead of ", ".
        for (const auto& [status, count] : summary.countByStatus())
            s << (first ? " " : ", ") << count << " " << toString (status), first = false;

        // Seconds become minutes with one decimal, e.g. 960 s gives "16.0 min".
        return s + ", " + juce::String (summary.measuredSeconds() / 60.0, 1) + " min of audio measured\n";
    }
} // namespace

juce::String formatSummaryText (const CatalogueSummary& summary)
{
    const auto analysed = summary.isAnalysis();
    juce::String s;
    s << headline (summary) << "\n"
      << trackTable (summary) << albumTable (summary)
      << trackList (summary, TrackStatus::damaged, analysed ? "damaged: measured as far as they decode" : "damaged: rendered as far as they decode")
      << trackList (summary, TrackStatus::failed, "failed");

    // The missing-tracks text is added as a section of its own, and only when it is not empty.
    if (const auto missing = summary.missingTracks(); missing.isNotEmpty())
        s << "\n  " << missing << "\n";

    return s;
}

} // namespace ondrel::render
