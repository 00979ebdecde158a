/*
 * Writes a catalogue summary as CSV text: a header naming nineteen columns, then one row per
 * track, one per album in the summary's album order, and a closing total row. Every kind of row
 * fills the same nineteen cells in the header's order and leaves cells empty where it has no
 * value, so each row builder's comma count must stay in step with the header. Text cells go
 * through csvText, which quotes and guards cells that look like formulas. Figures go through
 * csvNumber, which writes two decimals or nothing.
 */
#include "render/report/SummaryCsv.h"

namespace ondrel::render
{

namespace
{
    /** A CSV cell: quoted where needed; text that a spreadsheet would take for a formula gets a leading '. */
    juce::String csvText (const juce::String& text)
    {
        // Figures never pass through here (they use csvNumber), so negative numbers stay numbers;
        // only text starting with one of these characters gets the apostrophe, e.g. "-live"
        // becomes "'-live".
        auto cell = text;

        if (cell.isNotEmpty() && juce::String ("=+-@\t\r").containsChar (cell[0]))
            cell = "'" + cell;

        // Quoting comes after the apostrophe so the apostrophe ends up inside the quotes; embedded
        // quotes are doubled, e.g. a,"b" becomes "a,""b""".
        if (cell.containsAnyOf (",\"\n\r"))
            return "\"" + cell.replace ("\"", "\"\"") + "\"";

        return cell;
    }

    /** A figure in a CSV cell; empty where there is none, silence (-inf) included. */
    juce::String csvNumber (double value)
    {
        // NaN and both infinities give an empty cell; finite values keep two decimals, e.g.
        // -14.236 becomes "-14.24".
        return std::isfinite (value) ? juce::String (value, 2) : juce::String();
    }

    juce::String csvFigures (const SummaryFigures& f)
    {
        // Four cells in the header's order: integrated, range, sample peak, true peak.
        return csvNumber (f.integratedLufs) + "," + csvNumber (f.loudnessRangeLu) + "," + csvNumber (f.samplePeakDbfs)
             + "," + csvNumber (f.truePeakDbtp);
    }

    /** The album's status: the worst of its tracks', or skipped when none was measured. */
    juce::String albumStatus (const SummaryAlbum& a, bool analysed)
    {
        // The checks run from worst to mildest, so one failed track outweighs any number of
        // damaged ones.
        if (a.failed > 0)
            return toString (TrackStatus::failed);

        if (a.damaged > 0)
            return toString (TrackStatus::damaged);

        // An album with some measured tracks and some skipped ones takes the analysed or rendered
        // status; it counts as skipped only when nothing in it was measured.
        if (a.tracks == 0 && a.skipped > 0)
            return toString (TrackStatus::skipped);

        return toString (analysed ? TrackStatus::analysed : TrackStatus::rendered);
    }

    juce::String trackRow (int index, const SummaryTrack& t)
    {
        juce::String s;
        // The tracks column is always 1 for a track row; the two album spread cells stay empty.
        s << "track," << index << "," << csvText (t.album) << "," << csvText (t.input) << "," << csvText (t.output) << ","
          << toString (t.status) << "," << csvNumber (t.durationSeconds) << "," << csvFigures (t.in) << ","
          << csvFigures (t.out) << ",1,,," << csvText (t.message) << "\n";
        return s;
    }

    juce::String albumRow (const SummaryAlbum& a, bool analysed)
    {
        juce::String s;
        // An album row has no input, output or duration of its own, so those cells stay empty; its
        // index is the index of its first track.
        s << "album," << a.firstIndex << "," << csvText (a.name) << ",,," << albumStatus (a, analysed) << ",,"
          << csvFigures (a.in) << "," << csvFigures (a.out) << "," << a.tracks << "," << csvNumber (a.spreadInLu) << ","
          << csvNumber (a.spreadOutLu) << ","
          << csvText (a.skipped > 0 ? juce::String (a.skipped) + " skipped tracks not in the figures" : juce::String())
          << "\n";
        return s;
    }

    juce::String totalRow (const CatalogueSummary& summary)
    {
        auto counts = summary.countByStatus();
        // Damaged tracks count as done because they were still measured or rendered as far as they
        // decode.
        const auto done = counts[TrackStatus::rendered] + counts[TrackStatus::analysed] + counts[TrackStatus::damaged];
        juce::String s;
        // Only the duration, the track count and the message cells are filled; the eight figure
        // cells between them stay empty.
        s << "total,,,,,," << csvNumber (summary.measuredSeconds()) << ",,,,,,,,," << summary.getTracks().size() << ",,,"
          << csvText (juce::String (done) + " done, " + juce::String (counts[TrackStatus::skipped]) + " skipped, "
                      + juce::String (counts[TrackStatus::failed]) + " failed")
          << "\n";
        return s;
    }
} // namespace

juce::String formatSummaryCsv (const CatalogueSummary& summary)
{
    juce::String s ("kind,index,album,input,output,status,duration_s,"
                    "input_lufs,input_lra_lu,input_sample_peak_dbfs,input_true_peak_dbtp,"
                    "output_lufs,output_lra_lu,output_sample_peak_dbfs,output_true_peak_dbtp,"
                    "tracks,spread_input_lu,spread_output_lu,message\n");

    // Tracks come first, then albums, then the single total row.
    for (const auto& [index, t] : summary.getTracks())
        s << trackRow (index, t);

    for (const auto* a : summary.albumsInOrder())
        s << albumRow (*a, summary.isAnalysis());

    return s + totalRow (summary);
}

} // namespace ondrel::render
