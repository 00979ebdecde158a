#include "Summary.h"

#include "CommandLine.h"
#include "ExitCodes.h"
#include "Report.h"
#include "SafeFile.h"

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

    juce::String csvNumber (double value)
    {
        if (std::isnan (value))
            return {};

        return std::isfinite (value) ? juce::String (value, 2) : juce::String (value < 0.0 ? "-inf" : "inf");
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
} // namespace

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
        album.name = track.album;
        album.firstIndex = firstOfAlbum.count (track.album) == 0 ? track.index : std::min (album.firstIndex, track.index);
        firstOfAlbum.insert (track.album);
    }

    tracks[track.index] = std::move (track);
    return {};
}

juce::String CatalogueSummary::addReport (const juce::String& json, const juce::String& shownAs)
{
    juce::var report;

    if (juce::JSON::parse (json, report).failed() || ! report.isObject() || ! report["run"].isObject()
        || ! report["tracks"].isArray())
        return shownAs + " is not the --json report of an ondrel-render batch";

    const auto run = report["run"];
    const auto count = static_cast<int> (run["tracks"]);
    const auto shardCount = static_cast<int> (run["shards"]);

    if (runTracks >= 0 && (count != runTracks || shardCount != shards))
        return shownAs + " comes from another run (" + juce::String (count) + " tracks in " + juce::String (shardCount)
             + " shards, not " + juce::String (runTracks) + " in " + juce::String (shards) + ")";

    runTracks = count;
    shards = shardCount;
    ++reports;
    const auto analysed = static_cast<bool> (run["analyseOnly"]);

    for (const auto& t : *report["tracks"].getArray())
    {
        if (! hasIndex (t))
            return shownAs + ": a track without an index";

        SummaryTrack track { static_cast<int> (t["index"]), textOrEmpty (t["album"]), textOrEmpty (t["input"]),
                             textOrEmpty (t["output"]), analysed ? "analysed" : "rendered",
                             numberOrNaN (t["durationSeconds"]), figures (t["loudness"]["input"]),
                             figures (t["loudness"]["output"]), textOrEmpty (t["warning"]) };

        if (auto error = addTrack (std::move (track), shownAs); error.isNotEmpty())
            return error;
    }

    for (const auto* key : { "failed", "skipped" })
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
            track.status = key;
            track.message = textOrEmpty (t["error"]);

            if (auto error = addTrack (std::move (track), shownAs); error.isNotEmpty())
                return error;
        }
    }

    if (report["albums"].isArray())
    {
        for (const auto& a : *report["albums"].getArray())
        {
            auto& album = albums[a["name"].toString()];
            album.name = a["name"].toString();
            album.tracks = static_cast<int> (a["tracks"]);
            album.skipped = static_cast<int> (a["skipped"]);
            album.failed = static_cast<int> (a["failed"]);
            album.in = figures (a["input"]);
            album.out = figures (a["output"]);
            album.spreadInLu = numberOrNaN (a["input"]["spreadLu"]);
            album.spreadOutLu = numberOrNaN (a["output"]["spreadLu"]);
        }
    }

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
    auto damaged = false;

    for (const auto& [index, track] : tracks)
    {
        if (track.status == "failed")
            return exitFailure;

        damaged = damaged || track.message.isNotEmpty();
    }

    if (missingTracks().isNotEmpty())
        return exitFailure;

    return damaged ? exitDamaged : exitSuccess;
}

std::vector<const SummaryAlbum*> CatalogueSummary::albumsInOrder() const
{
    std::vector<const SummaryAlbum*> ordered;

    for (const auto& [name, album] : albums)
        ordered.push_back (&album);

    std::sort (ordered.begin(), ordered.end(), [] (auto* a, auto* b) { return a->firstIndex < b->firstIndex; });
    return ordered;
}

juce::String CatalogueSummary::formatText() const
{
    std::map<juce::String, int> counts;
    auto seconds = 0.0;

    for (const auto& [index, track] : tracks)
    {
        ++counts[track.status];

        if (std::isfinite (track.durationSeconds))
            seconds += track.durationSeconds;
    }

    juce::String s;
    s << "ondrel-render: summary of " << reports << (reports == 1 ? " report, " : " reports, ") << std::max (0, runTracks)
      << " tracks in " << shards << (shards == 1 ? " shard" : " shards") << ":";

    auto first = true;

    for (const auto* status : { "rendered", "analysed", "skipped", "failed" })
        if (counts[status] > 0)
            s << (first ? " " : ", ") << counts[status] << " " << status, first = false;

    s << ", " << juce::String (seconds / 60.0, 1) << " min of audio measured\n\n";
    s << "     #  status    input LUFS  output LUFS  output dBTP  input\n";

    for (const auto& [index, track] : tracks)
        s << juce::String (index).paddedLeft (' ', 6) << "  " << track.status.paddedRight (' ', 8)
          << cell (track.in.integratedLufs).paddedLeft (' ', 12) << cell (track.out.integratedLufs).paddedLeft (' ', 13)
          << cell (track.out.truePeakDbtp).paddedLeft (' ', 13) << "  " << track.input << "\n";

    if (! albums.empty())
    {
        s << "\n  album figures (rendered tracks only)\n"
          << "    input LUFS  output LUFS  spread in  spread out  tracks  album\n";

        for (const auto* a : albumsInOrder())
            s << cell (a->in.integratedLufs).paddedLeft (' ', 12) << cell (a->out.integratedLufs).paddedLeft (' ', 13)
              << cell (a->spreadInLu).paddedLeft (' ', 11) << cell (a->spreadOutLu).paddedLeft (' ', 12)
              << juce::String (a->tracks).paddedLeft (' ', 8) << "  " << a->name
              << (a->skipped > 0 ? ", " + juce::String (a->skipped) + " skipped" : juce::String())
              << (a->failed > 0 ? ", " + juce::String (a->failed) + " failed" : juce::String()) << "\n";
    }

    if (counts["failed"] > 0)
    {
        s << "\n  failed\n";

        for (const auto& [index, track] : tracks)
            if (track.status == "failed")
                s << juce::String (index).paddedLeft (' ', 6) << "  " << track.message << "\n";
    }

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
          << t.status << "," << csvNumber (t.durationSeconds) << "," << csvFigures (t.in) << "," << csvFigures (t.out)
          << ",1,,," << csvText (t.message) << "\n";

    for (const auto* a : albumsInOrder())
        s << "album," << a->firstIndex << "," << csvText (a->name) << ",,,"
          << (a->failed > 0 ? "failed" : "rendered") << ",," << csvFigures (a->in) << "," << csvFigures (a->out) << ","
          << a->tracks << "," << csvNumber (a->spreadInLu) << "," << csvNumber (a->spreadOutLu) << ","
          << csvText (a->skipped > 0 ? juce::String (a->skipped) + " skipped tracks not in the figures" : juce::String())
          << "\n";

    std::map<juce::String, int> counts;
    auto seconds = 0.0;

    for (const auto& [index, t] : tracks)
    {
        ++counts[t.status];
        seconds += std::isfinite (t.durationSeconds) ? t.durationSeconds : 0.0;
    }

    const auto done = counts["rendered"] + counts["analysed"];
    s << "total,,,,,," << csvNumber (seconds) << ",,,,,,,,," << tracks.size() << ",,,"
      << csvText (juce::String (done) + " done, " + juce::String (counts["skipped"]) + " skipped, "
                  + juce::String (counts["failed"]) + " failed")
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
        SafeOutputFile csv (target, shownAs);

        if (csv.getOpenError().isNotEmpty())
            return csv.getOpenError();

        {
            const auto stream = csv.createStream();

            if (stream == nullptr || ! stream->writeText (text, false, false, "\n"))
                return "cannot write " + shownAs;
        }

        if (auto error = csv.finish(); error.isNotEmpty())
            return error;

        return csv.commit();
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
        if (auto error = writeToStandardOutput (summary.formatText()); error.isNotEmpty())
            return fail ("cannot write the summary: " + error);

    if (const auto missing = summary.missingTracks(); missing.isNotEmpty())
        printError (missing);

    return summary.exitStatus();
}

} // namespace ondrel::render
