/*
 * Merges the JSON batch reports of one run's shards into a single table of tracks keyed by run
 * index, with a tally per album. addReport parses a report, then checkRun requires it to match the
 * earlier reports in track count, shard count and analyse mode. addTracks then turns its tracks,
 * failures and skips into summary tracks, which addTrack checks for range and for duplicates
 * across reports. Finally addAlbumFigures copies album loudness onto the albums that those tracks
 * created. The queries below read the merged maps.
 */
#include "render/report/CatalogueSummary.h"

namespace ondrel::render
{

namespace
{
    SummaryFigures figures (const json::Loudness& l)
    {
        return { l.integratedLufs, l.loudnessRangeLu, l.samplePeakDbfs, l.truePeakDbtp };
    }

    // Only these statuses carry loudness figures; skipped and failed tracks keep the NaN defaults.
    bool isMeasured (TrackStatus status)
    {
        return status == TrackStatus::rendered || status == TrackStatus::analysed || status == TrackStatus::damaged;
    }

    SummaryTrack measuredTrack (const json::Track& t, TrackStatus measured)
    {
        // A non-empty warning marks the track damaged whatever the run mode. Output figures stay
        // NaN when the report has none, as in an analysis.
        return { t.index,
                 t.album,
                 t.input,
                 t.output.value_or (juce::String()),
                 t.warning.isEmpty() ? measured : TrackStatus::damaged,
                 t.durationSeconds,
                 figures (t.loudness.input),
                 t.loudness.output.has_value() ? figures (*t.loudness.output) : SummaryFigures(),
                 t.warning,
                 t.levelerGainDb,
                 t.limiterReductionMaxDb,
                 t.shortTermPerSecond };
    }

    SummaryTrack unmeasuredTrack (int index, const juce::String& album, const juce::String& input, TrackStatus status)
    {
        // Only identity and status are set; every figure and the duration stay NaN.
        SummaryTrack track;
        track.index = index;
        track.album = album;
        track.input = input;
        track.status = status;
        return track;
    }

    void count (SummaryAlbum& album, const SummaryTrack& track)
    {
        // The map default-constructs a new album with an empty name, so an empty name marks its
        // first track. firstIndex ends as the minimum in any arrival order: tracks 7 then 3 give
        // 3.
        const auto first = album.name.isEmpty();
        album.name = track.album;
        album.firstIndex = first ? track.index : std::min (album.firstIndex, track.index);
        album.tracks += isMeasured (track.status) ? 1 : 0;
        album.damaged += track.status == TrackStatus::damaged ? 1 : 0;
        album.skipped += track.status == TrackStatus::skipped ? 1 : 0;
        album.failed += track.status == TrackStatus::failed ? 1 : 0;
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

    // Reached only for a value outside the five enumerators.
    return {};
}

juce::Result CatalogueSummary::addTrack (SummaryTrack track, const juce::String& shownAs)
{
    // The index must lie in [0, runTracks); runTracks is already set, because checkRun runs before
    // any track is added.
    if (track.index < 0 || (runTracks >= 0 && track.index >= runTracks))
        return juce::Result::fail (shownAs + ": track index " + juce::String (track.index) + " is outside the run");

    // reportOfTrack keeps the first report's name, so the message names both reports; a repeat
    // within one report names the same report twice.
    if (const auto other = reportOfTrack.find (track.index); other != reportOfTrack.end())
        return juce::Result::fail ("track " + juce::String (track.index) + " (" + track.input + ") is in both " + other->second + " and " + shownAs);

    reportOfTrack[track.index] = shownAs;

    if (track.album.isNotEmpty())
        count (albums[track.album], track);

    // Moved last, because the steps above still read the track's index and album.
    tracks[track.index] = std::move (track);
    return juce::Result::ok();
}

juce::Result CatalogueSummary::checkRun (const json::Run& run, const juce::String& shownAs)
{
    // The first report finds runTracks at -1 and sets the run's shape; each later one must match
    // it.
    if (runTracks >= 0 && (run.tracks != runTracks || run.shards != shards))
        return juce::Result::fail (shownAs + " comes from another run (" + juce::String (run.tracks) + " tracks in " + juce::String (run.shards)
                                   + " shards, not " + juce::String (runTracks) + " in " + juce::String (shards) + ")");

    if (runTracks >= 0 && run.analyseOnly != analysed)
        return juce::Result::fail (shownAs + " comes from another run (" + (run.analyseOnly ? "--analyse, not a render)" : "a render, not --analyse)"));

    runTracks = run.tracks;
    shards = run.shards;
    analysed = run.analyseOnly;
    ++reports;
    return juce::Result::ok();
}

juce::Result CatalogueSummary::addTracks (const json::Batch& report, const juce::String& shownAs)
{
    // checkRun has just fixed the mode for this run.
    const auto measured = analysed ? TrackStatus::analysed : TrackStatus::rendered;
    std::vector<SummaryTrack> all;

    for (const auto& t : report.tracks)
        all.push_back (measuredTrack (t, measured));

    for (const auto& f : report.failed)
    {
        all.push_back (unmeasuredTrack (f.index, f.album, f.input, TrackStatus::failed));
        // The error of a failed track goes in message, beside the warning of damaged ones.
        all.back().message = f.error;
    }

    for (const auto& k : report.skipped)
    {
        all.push_back (unmeasuredTrack (k.index, k.album, k.input, TrackStatus::skipped));
        all.back().output = k.output;
    }

    for (auto& track : all)
        if (auto result = addTrack (std::move (track), shownAs); result.failed())
            return result;

    return juce::Result::ok();
}

void CatalogueSummary::addAlbumFigures (const json::Batch& report)
{
    // the counts come from the tracks; an album of no measured tracks has no figures
    for (const auto& a : report.albums)
    {
        // find, not operator[], so an album named only in the report's album list creates no
        // entry.
        const auto found = albums.find (a.name);

        if (found == albums.end() || a.tracks <= 0)
            continue;

        auto& album = found->second;
        album.in = figures (a.input);
        album.spreadInLu = a.input.spreadLu;

        if (a.output.has_value())
        {
            album.out = figures (*a.output);
            album.spreadOutLu = a.output->spreadLu;
        }
    }
}

juce::Result CatalogueSummary::addReport (const juce::String& json, const juce::String& shownAs)
{
    const auto read = json::readBatch (json);

    if (! read.document.has_value())
        return juce::Result::fail (read.error.describe (shownAs));

    if (auto result = checkRun (read.document->run, shownAs); result.failed())
        return result;

    if (auto result = addTracks (*read.document, shownAs); result.failed())
        return result;

    // Album figures come last: they need the album entries that addTracks created.
    addAlbumFigures (*read.document);
    return juce::Result::ok();
}

juce::String CatalogueSummary::missingTracks() const
{
    // A run never checked counts as 0 tracks. Example: a run of 10 holding 8 gives 2.
    const auto missing = std::max (0, runTracks) - static_cast<int> (tracks.size());

    if (missing <= 0)
        return {};

    juce::String first;

    // Stops at the first absent index, the lowest missing one.
    for (auto i = 0; i < runTracks && first.isEmpty(); ++i)
        if (tracks.count (i) == 0)
            first = juce::String (i);

    return juce::String (missing) + " of " + juce::String (runTracks) + " tracks are in none of the reports (the first: index "
         + first + "); is a shard's report missing?";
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

    // Orders albums by their first track, i.e. run order, not by name.
    std::sort (ordered.begin(), ordered.end(), [] (auto* a, auto* b) { return a->firstIndex < b->firstIndex; });
    return ordered;
}

double CatalogueSummary::measuredSeconds() const
{
    auto seconds = 0.0;

    // Unmeasured tracks have NaN durations and add nothing.
    for (const auto& [index, track] : tracks)
        if (std::isfinite (track.durationSeconds))
            seconds += track.durationSeconds;

    return seconds;
}

} // namespace ondrel::render
