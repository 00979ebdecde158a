#include "Summary.h"

#include "CommandLine.h"
#include "ExitCodes.h"
#include "RunReport.h"
#include "render/report/Report.h"
#include "render/core/SafeFile.h"
#include "render/core/StandardStreams.h"

#include <algorithm>
#include <cmath>

namespace ondrel::render
{

namespace
{
    double numberOrNaN (const juce::var& value)
    {
        return value.isDouble() || value.isInt() || value.isInt64() ? static_cast<double> (value)
                                                                    : std::numeric_limits<double>::quiet_NaN();
    }

    juce::String textOrEmpty (const juce::var& value)
    {
        return value.isString() ? value.toString() : juce::String();
    }

    SummaryFigures figures (const juce::var& object)
    {
        SummaryFigures f;

        if (object.isObject())
        {
            f.integratedLufs = numberOrNaN (object["integratedLufs"]);
            f.loudnessRangeLu = numberOrNaN (object["loudnessRangeLu"]);
            f.samplePeakDbfs = numberOrNaN (object["samplePeakDbfs"]);
            f.truePeakDbtp = numberOrNaN (object["truePeakDbtp"]);

            // silence is null in a report: -inf, not missing, when the object is there
            for (auto* v : { &f.integratedLufs, &f.samplePeakDbfs, &f.truePeakDbtp })
                if (std::isnan (*v))
                    *v = -HUGE_VAL;
        }

        return f;
    }

    bool hasIndex (const juce::var& entry)
    {
        return entry["index"].isInt() || entry["index"].isInt64();
    }

    /** A CSV cell: quoted where needed; text that a spreadsheet would take for a formula gets a leading '. */
    juce::String csvText (const juce::String& text)
    {
        auto cell = text;

        if (cell.isNotEmpty() && juce::String ("=+-@\t\r").containsChar (cell[0]))
            cell = "'" + cell;

        if (cell.containsAnyOf (",\"\n\r"))
            return "\"" + cell.replace ("\"", "\"\"") + "\"";

        return cell;
    }

    /** A figure in a CSV cell; empty where there is none, silence (-inf) included. */
    juce::String csvNumber (double value)
    {
        return std::isfinite (value) ? juce::String (value, 2) : juce::String();
    }

    juce::String csvFigures (const SummaryFigures& f)
    {
        return csvNumber (f.integratedLufs) + "," + csvNumber (f.loudnessRangeLu) + "," + csvNumber (f.samplePeakDbfs)
             + "," + csvNumber (f.truePeakDbtp);
    }

    juce::String cell (double value)
    {
        return std::isnan (value) ? juce::String ("-") : formatDecibels (value);
    }

    bool isMeasured (TrackStatus status)
    {
        return status == TrackStatus::rendered || status == TrackStatus::analysed || status == TrackStatus::damaged;
    }

    /** A column of figures in the text tables: its title and its width, the spaces before it included. */
    struct Column
    {
        const char* title;
        int width;
    };

    juce::String headings (const std::vector<Column>& columns)
    {
        juce::String s;

        for (const auto& c : columns)
            s << juce::String (c.title).paddedLeft (' ', c.width);

        return s;
    }

    juce::String cells (const std::vector<Column>& columns, const std::vector<double>& values)
    {
        juce::String s;

        for (size_t i = 0; i < columns.size(); ++i)
            s << cell (values[i]).paddedLeft (' ', columns[i].width);

        return s;
    }

    const std::vector<Column> renderedTrackColumns { { "input LUFS", 12 }, { "output LUFS", 13 }, { "output dBTP", 13 } };
    const std::vector<Column> analysedTrackColumns { { "input LUFS", 12 }, { "input LRA", 11 }, { "input dBTP", 12 } };
    const std::vector<Column> renderedAlbumColumns { { "input LUFS", 12 }, { "output LUFS", 13 }, { "spread in", 11 }, { "spread out", 12 } };
    const std::vector<Column> analysedAlbumColumns { { "input LUFS", 12 }, { "input LRA", 11 }, { "input dBTP", 12 }, { "spread", 10 } };

    juce::String statusCell (TrackStatus status)
    {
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

    /** The album's status in the CSV: the worst of its tracks', or skipped when none was measured. */
    juce::String albumStatus (const SummaryAlbum& a, bool analysed)
    {
        if (a.failed > 0)
            return toString (TrackStatus::failed);

        if (a.damaged > 0)
            return toString (TrackStatus::damaged);

        if (a.tracks == 0 && a.skipped > 0)
            return toString (TrackStatus::skipped);

        return toString (analysed ? TrackStatus::analysed : TrackStatus::rendered);
    }
} // namespace

juce::String toString (TrackStatus status)
{
    switch (status)
    {
        case TrackStatus::rendered: return "rendered";
        case TrackStatus::analysed: return "analysed";
        case TrackStatus::damaged: return "damaged";
        case TrackStatus::skipped: return "skipped";
        case TrackStatus::failed: return "failed";
    }

    return {};
}

juce::String CatalogueSummary::addTrack (SummaryTrack track, const juce::String& shownAs)
{
    if (track.index < 0 || (runTracks >= 0 && track.index >= runTracks))
        return shownAs + ": track index " + juce::String (track.index) + " is outside the run";

    if (const auto other = reportOfTrack.find (track.index); other != reportOfTrack.end())
        return "track " + juce::String (track.index) + " (" + track.input + ") is in both " + other->second + " and " + shownAs;

    reportOfTrack[track.index] = shownAs;

    if (track.album.isNotEmpty())
    {
        auto& album = albums[track.album];
        const auto first = album.name.isEmpty();
        album.name = track.album;
        album.firstIndex = first ? track.index : std::min (album.firstIndex, track.index);
        album.tracks += isMeasured (track.status) ? 1 : 0;
        album.damaged += track.status == TrackStatus::damaged ? 1 : 0;
        album.skipped += track.status == TrackStatus::skipped ? 1 : 0;
        album.failed += track.status == TrackStatus::failed ? 1 : 0;
    }

    tracks[track.index] = std::move (track);
    return {};
}

juce::String CatalogueSummary::checkRun (const juce::var& run, const juce::String& shownAs)
{
    const auto count = static_cast<int> (run["tracks"]);
    const auto shardCount = static_cast<int> (run["shards"]);
    const auto analyseOnly = static_cast<bool> (run["analyseOnly"]);

    if (runTracks >= 0 && (count != runTracks || shardCount != shards))
        return shownAs + " comes from another run (" + juce::String (count) + " tracks in " + juce::String (shardCount)
             + " shards, not " + juce::String (runTracks) + " in " + juce::String (shards) + ")";

    if (runTracks >= 0 && analyseOnly != analysed)
        return shownAs + " comes from another run (" + (analyseOnly ? "--analyse, not a render)" : "a render, not --analyse)");

    runTracks = count;
    shards = shardCount;
    analysed = analyseOnly;
    ++reports;
    return {};
}

juce::String CatalogueSummary::addTracks (const juce::var& report, const juce::String& shownAs)
{
    const auto measured = analysed ? TrackStatus::analysed : TrackStatus::rendered;

    for (const auto& t : *report["tracks"].getArray())
    {
        if (! hasIndex (t))
            return shownAs + ": a track without an index";

        const auto warning = textOrEmpty (t["warning"]);
        SummaryTrack track { static_cast<int> (t["index"]), textOrEmpty (t["album"]), textOrEmpty (t["input"]),
                             textOrEmpty (t["output"]), warning.isEmpty() ? measured : TrackStatus::damaged,
                             numberOrNaN (t["durationSeconds"]), figures (t["loudness"]["input"]),
                             figures (t["loudness"]["output"]), warning };

        if (auto error = addTrack (std::move (track), shownAs); error.isNotEmpty())
            return error;
    }

    for (const auto& [key, status] : { std::pair { "failed", TrackStatus::failed }, std::pair { "skipped", TrackStatus::skipped } })
    {
        if (! report[key].isArray())
            continue;

        for (const auto& t : *report[key].getArray())
        {
            if (! hasIndex (t))
                return shownAs + ": a " + juce::String (key) + " track without an index";

            SummaryTrack track;
            track.index = static_cast<int> (t["index"]);
            track.album = textOrEmpty (t["album"]);
            track.input = textOrEmpty (t["input"]);
            track.output = textOrEmpty (t["output"]);
            track.status = status;
            track.message = textOrEmpty (t["error"]);

            if (auto error = addTrack (std::move (track), shownAs); error.isNotEmpty())
                return error;
        }
    }

    return {};
}

void CatalogueSummary::addAlbumFigures (const juce::var& report)
{
    if (! report["albums"].isArray())
        return;

    // the counts come from the tracks; an album of no measured tracks has no figures
    for (const auto& a : *report["albums"].getArray())
    {
        const auto found = albums.find (a["name"].toString());

        if (found == albums.end() || static_cast<int> (a["tracks"]) <= 0)
            continue;

        auto& album = found->second;
        album.in = figures (a["input"]);
        album.out = figures (a["output"]);
        album.spreadInLu = numberOrNaN (a["input"]["spreadLu"]);
        album.spreadOutLu = numberOrNaN (a["output"]["spreadLu"]);
    }
}

juce::String CatalogueSummary::addReport (const juce::String& json, const juce::String& shownAs)
{
    juce::var report;

    if (juce::JSON::parse (json, report).failed() || ! report.isObject() || ! report["run"].isObject()
        || ! report["tracks"].isArray())
        return shownAs + " is not the --json report of an ondrel-render batch";

    if (auto error = checkRun (report["run"], shownAs); error.isNotEmpty())
        return error;

    if (auto error = addTracks (report, shownAs); error.isNotEmpty())
        return error;

    addAlbumFigures (report);
    return {};
}

juce::String CatalogueSummary::missingTracks() const
{
    const auto missing = std::max (0, runTracks) - static_cast<int> (tracks.size());

    if (missing <= 0)
        return {};

    juce::String first;

    for (auto i = 0; i < runTracks && first.isEmpty(); ++i)
        if (tracks.count (i) == 0)
            first = juce::String (i);

    return juce::String (missing) + " of " + juce::String (runTracks) + " tracks are in none of the reports (the first: index "
         + first + "); is a shard's report missing?";
}

int CatalogueSummary::exitStatus() const
{
    const auto counts = countByStatus();

    if (counts.count (TrackStatus::failed) > 0 || missingTracks().isNotEmpty())
        return exitFailure;

    return counts.count (TrackStatus::damaged) > 0 ? exitDamaged : exitSuccess;
}

void CatalogueSummary::printReasons() const
{
    for (const auto& [index, track] : tracks)
    {
        if (track.status == TrackStatus::damaged)
            printWarning (track.input, track.message);
        else if (track.status == TrackStatus::failed)
            printError (track.message);
    }

    if (const auto missing = missingTracks(); missing.isNotEmpty())
        printError (missing);
}

std::map<TrackStatus, int> CatalogueSummary::countByStatus() const
{
    std::map<TrackStatus, int> counts;

    for (const auto& [index, track] : tracks)
        ++counts[track.status];

    return counts;
}

std::vector<const SummaryAlbum*> CatalogueSummary::albumsInOrder() const
{
    std::vector<const SummaryAlbum*> ordered;

    for (const auto& [name, album] : albums)
        ordered.push_back (&album);

    std::sort (ordered.begin(), ordered.end(), [] (auto* a, auto* b) { return a->firstIndex < b->firstIndex; });
    return ordered;
}

juce::String CatalogueSummary::formatTrackTable() const
{
    const auto& columns = analysed ? analysedTrackColumns : renderedTrackColumns;
    juce::String s;
    s << "     #  " << juce::String ("status").paddedRight (' ', 8) << headings (columns) << "  input\n";

    for (const auto& [index, t] : tracks)
    {
        const auto values = analysed ? std::vector<double> { t.in.integratedLufs, t.in.loudnessRangeLu, t.in.truePeakDbtp }
                                     : std::vector<double> { t.in.integratedLufs, t.out.integratedLufs, t.out.truePeakDbtp };
        s << juce::String (index).paddedLeft (' ', 6) << "  " << statusCell (t.status) << cells (columns, values) << "  "
          << t.input << "\n";
    }

    return s;
}

juce::String CatalogueSummary::formatAlbumTable() const
{
    if (albums.empty())
        return {};

    const auto& columns = analysed ? analysedAlbumColumns : renderedAlbumColumns;
    juce::String s;
    s << "\n  album figures (" << toString (analysed ? TrackStatus::analysed : TrackStatus::rendered) << " tracks only)\n"
      << headings (columns) << "  tracks  album\n";

    for (const auto* a : albumsInOrder())
    {
        const auto values = analysed ? std::vector<double> { a->in.integratedLufs, a->in.loudnessRangeLu, a->in.truePeakDbtp, a->spreadInLu }
                                     : std::vector<double> { a->in.integratedLufs, a->out.integratedLufs, a->spreadInLu, a->spreadOutLu };
        s << cells (columns, values) << juce::String (a->tracks).paddedLeft (' ', 8) << "  " << a->name << albumCounts (*a) << "\n";
    }

    return s;
}

juce::String CatalogueSummary::formatTrackList (TrackStatus status, const juce::String& heading) const
{
    juce::String s;

    for (const auto& [index, track] : tracks)
        if (track.status == status)
            s << juce::String (index).paddedLeft (' ', 6) << "  "
              << (status == TrackStatus::damaged ? track.input + ": " : juce::String()) << track.message << "\n";

    return s.isEmpty() ? s : "\n  " + heading + "\n" + s;
}

juce::String CatalogueSummary::formatText() const
{
    const auto counts = countByStatus();
    auto seconds = 0.0;

    for (const auto& [index, track] : tracks)
        if (std::isfinite (track.durationSeconds))
            seconds += track.durationSeconds;

    juce::String s;
    s << "ondrel-render: summary of " << reports << (reports == 1 ? " report, " : " reports, ") << std::max (0, runTracks)
      << " tracks in " << shards << (shards == 1 ? " shard" : " shards") << ":";

    auto first = true;

    for (const auto& [status, count] : counts)
        s << (first ? " " : ", ") << count << " " << toString (status), first = false;

    s << ", " << juce::String (seconds / 60.0, 1) << " min of audio measured\n\n"
      << formatTrackTable() << formatAlbumTable()
      << formatTrackList (TrackStatus::damaged, analysed ? "damaged: measured as far as they decode"
                                                         : "damaged: rendered as far as they decode")
      << formatTrackList (TrackStatus::failed, "failed");

    if (const auto missing = missingTracks(); missing.isNotEmpty())
        s << "\n  " << missing << "\n";

    return s;
}

juce::String CatalogueSummary::formatCsv() const
{
    juce::String s ("kind,index,album,input,output,status,duration_s,"
                    "input_lufs,input_lra_lu,input_sample_peak_dbfs,input_true_peak_dbtp,"
                    "output_lufs,output_lra_lu,output_sample_peak_dbfs,output_true_peak_dbtp,"
                    "tracks,spread_input_lu,spread_output_lu,message\n");

    for (const auto& [index, t] : tracks)
        s << "track," << index << "," << csvText (t.album) << "," << csvText (t.input) << "," << csvText (t.output) << ","
          << toString (t.status) << "," << csvNumber (t.durationSeconds) << "," << csvFigures (t.in) << ","
          << csvFigures (t.out) << ",1,,," << csvText (t.message) << "\n";

    for (const auto* a : albumsInOrder())
        s << "album," << a->firstIndex << "," << csvText (a->name) << ",,," << albumStatus (*a, analysed) << ",,"
          << csvFigures (a->in) << "," << csvFigures (a->out) << "," << a->tracks << "," << csvNumber (a->spreadInLu) << ","
          << csvNumber (a->spreadOutLu) << ","
          << csvText (a->skipped > 0 ? juce::String (a->skipped) + " skipped tracks not in the figures" : juce::String())
          << "\n";

    auto counts = countByStatus();
    auto seconds = 0.0;

    for (const auto& [index, t] : tracks)
        seconds += std::isfinite (t.durationSeconds) ? t.durationSeconds : 0.0;

    const auto done = counts[TrackStatus::rendered] + counts[TrackStatus::analysed] + counts[TrackStatus::damaged];
    s << "total,,,,,," << csvNumber (seconds) << ",,,,,,,,," << tracks.size() << ",,,"
      << csvText (juce::String (done) + " done, " + juce::String (counts[TrackStatus::skipped]) + " skipped, "
                  + juce::String (counts[TrackStatus::failed]) + " failed")
      << "\n";
    return s;
}

namespace
{
    int fail (const juce::String& message)
    {
        printError (message);
        return exitFailure;
    }

    juce::String writeCsv (const juce::String& text, const juce::File& target, const juce::String& shownAs)
    {
        auto created = SafeOutputFile::create (target, shownAs);

        if (created.failed())
            return created.getReason();

        auto& csv = **created;

        {
            const auto stream = csv.createStream();

            if (stream == nullptr || ! stream->writeText (text, false, false, "\n"))
                return "cannot write " + shownAs;
        }

        if (const auto finished = csv.finish(); finished.failed())
            return finished.getReason();

        return csv.commit().getReason();
    }
} // namespace

int summariseReports (const CommandLine& cl)
{
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    CatalogueSummary summary;

    for (const auto& name : cl.inputs)
    {
        const auto file = cwd.getChildFile (name);

        if (! file.existsAsFile())
            return fail ("report " + name + (file.exists() ? " is a folder" : " does not exist"));

        if (auto error = summary.addReport (file.loadFileAsString(), name); error.isNotEmpty())
            return fail (error);
    }

    if (cl.csv.isNotEmpty())
    {
        const auto target = cwd.getChildFile (cl.csv);

        if (target.exists() && ! cl.force)
            return fail (cl.csv + " exists (use --force to overwrite it)");

        if (auto error = writeCsv (summary.formatCsv(), target, cl.csv); error.isNotEmpty())
            return fail (error);
    }

    if (! cl.quiet)
        if (const auto written = writeToStandardOutput (summary.formatText()); written.failed())
            return fail ("cannot write the summary: " + written.getReason());

    summary.printReasons();
    return summary.exitStatus();
}

} // namespace ondrel::render
