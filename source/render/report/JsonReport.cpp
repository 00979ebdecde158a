/*
 * Builds the JSON report's data model from render results and hands it to json::write.
 * describeTrack copies one RenderResult's figures into a json::Track, and describeBatch runs it
 * over every rendered track, then adds the failures, the skipped tracks, the run-wide album
 * figures and one entry per album. In analyse-only runs unlessAnalysed turns each output-side
 * figure into an empty optional, and streamingGains receives NaN in place of the output loudness.
 */
#include "render/report/JsonReport.h"

#include "render/report/Figures.h"

namespace ondrel::render
{

namespace
{
    json::Loudness loudnessOf (const LoudnessSummary& s)
    {
        return { s.integratedLufs, s.loudnessRangeLu, s.samplePeakDbfs, s.truePeakDbtp };
    }

    json::AlbumLoudness loudnessOf (const AlbumSide& side)
    {
        json::AlbumLoudness l;
        // Only the LoudnessSummary part of the side is copied, through base-class references on
        // both sides; the album-only spread is then set on its own.
        static_cast<json::Loudness&> (l) = loudnessOf (static_cast<const LoudnessSummary&> (side));
        l.spreadLu = side.spreadLu;
        return l;
    }

    /** What each service would do to the input and the output (NaN for an output that was not rendered). */
    std::vector<json::StreamingGain> streamingGains (double inputLufs, double outputLufs, const std::vector<StreamingService>& services)
    {
        std::vector<json::StreamingGain> gains;

        for (const auto& service : services)
            gains.push_back ({ service.name, service.referenceLufs, service.downOnly, playbackGainDb (service, inputLufs),
                               playbackGainDb (service, outputLufs) });

        return gains;
    }

    template <typename Value>
    std::optional<Value> unlessAnalysed (bool analyseOnly, const Value& value)
    {
        return analyseOnly ? std::nullopt : std::optional<Value> (value);
    }

    json::AlbumFigures describeAlbum (const AlbumSummary& album, const std::vector<StreamingService>& services, bool analyseOnly)
    {
        // Nothing was rendered in an analyse-only run, so the output loudness handed on for the
        // streaming gains is NaN instead of the album's figure.
        const auto outputLufs = analyseOnly ? std::numeric_limits<double>::quiet_NaN() : album.output.integratedLufs;
        return { album.numTracks, loudnessOf (album.input), unlessAnalysed (analyseOnly, loudnessOf (album.output)),
                 streamingGains (album.input.integratedLufs, outputLufs, services) };
    }

    /** The history's value at the end of each whole second, to 0.1 LU as the report writes it. */
    std::vector<double> perSecond (const std::vector<float>& history)
    {
        // Example: with 10 hops per second, a 25-hop history yields the values at indices 9 and
        // 19, and the trailing half second is dropped.
        const auto hopsPerSecond = static_cast<size_t> (std::lround (1.0 / LoudnessMeter::hopSeconds));
        std::vector<double> values;

        for (auto hop = hopsPerSecond; hop <= history.size(); hop += hopsPerSecond)
            values.push_back (static_cast<double> (history[hop - 1]));

        return values;
    }

    /** None when the render kept no short-term history. */
    std::optional<json::ShortTermPerSecond> shortTermPerSecond (const RenderResult& r, bool analyseOnly)
    {
        // Only the input history is checked; the output history is converted as it stands.
        if (r.inputShortTerm.empty())
            return std::nullopt;

        return json::ShortTermPerSecond { perSecond (r.inputShortTerm), unlessAnalysed (analyseOnly, perSecond (r.outputShortTerm)) };
    }

    json::Failure describeFailure (const ReportFailure& f)
    {
        return { f.place.index, f.place.album, f.input, f.error };
    }

    json::Skipped describeSkipped (const SkippedTrack& k)
    {
        return { k.place.index, k.place.album, k.input, k.output };
    }
} // namespace

json::Track describeTrack (const RenderResult& r, const ReportNames& names, const std::vector<StreamingService>& services,
                           const TrackPlace& place, bool analyseOnly)
{
    const auto nothing = std::numeric_limits<double>::quiet_NaN();
    // Leveler gain and limiter reduction are NaN unless processing both ran with the power on and
    // was not skipped by analyse-only.
    const auto applied = r.powerOn && ! analyseOnly; // with the power off nothing was applied
    json::Track t;
    t.index = place.index;
    t.album = place.album;
    t.input = names.input;
    t.output = unlessAnalysed (analyseOnly, names.output);
    t.plot = names.plot;
    t.sampleRate = r.sampleRate;
    t.channels = r.numChannels;
    t.lengthSamples = r.lengthInSamples;
    t.durationSeconds = static_cast<double> (r.lengthInSamples) / r.sampleRate;
    t.power = unlessAnalysed (analyseOnly, r.powerOn);
    t.blockSize = unlessAnalysed (analyseOnly, r.blockSize);
    t.latencySamples = unlessAnalysed (analyseOnly, r.latencySamples);
    t.loudness = { loudnessOf (r.input), unlessAnalysed (analyseOnly, loudnessOf (r.output)) };
    t.levelerGainDb = applied ? static_cast<double> (r.levelerGainDb) : nothing;
    t.limiterReductionMaxDb = applied ? static_cast<double> (r.maxLimiterReductionDb) : nothing;
    t.warning = r.warning;
    t.loudnessNote = loudnessNote (r);

    // Streaming gains are filled in only when loudnessNote returns no text; otherwise t.streaming
    // keeps its default.
    if (t.loudnessNote.isEmpty())
        t.streaming = streamingGains (r.input.integratedLufs, analyseOnly ? nothing : r.output.integratedLufs, services);

    t.shortTermPerSecond = shortTermPerSecond (r, analyseOnly);

    return t;
}

json::Batch describeBatch (const BatchReport& report, const std::vector<StreamingService>& services)
{
    json::Batch b;
    b.run = { report.runTracks, report.shard.number, report.shard.count, report.analyseOnly };

    for (const auto& t : report.tracks)
        b.tracks.push_back (describeTrack (*t.result, t.names, services, t.place, report.analyseOnly));

    for (const auto& f : report.failures)
        b.failed.push_back (describeFailure (f));

    for (const auto& k : report.skipped)
        b.skipped.push_back (describeSkipped (k));

    // The run-wide album figures are described once, then each album gets the same description
    // plus its name and its skipped and failed fields.
    b.album = describeAlbum (report.album, services, report.analyseOnly);

    for (const auto& a : report.albums)
    {
        json::Album album;
        static_cast<json::AlbumFigures&> (album) = describeAlbum (a.summary, services, report.analyseOnly);
        album.name = a.name;
        album.skipped = a.skipped;
        album.failed = a.failed;
        b.albums.push_back (std::move (album));
    }

    return b;
}

juce::String formatJsonReport (const RenderResult& r, const ReportNames& names, const std::vector<StreamingService>& services)
{
    // A single render uses the default TrackPlace and is never treated as analyse-only.
    return json::write (describeTrack (r, names, services));
}

juce::String formatJsonBatch (const BatchReport& report, const std::vector<StreamingService>& services)
{
    return json::write (describeBatch (report, services));
}

} // namespace ondrel::render
