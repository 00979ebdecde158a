/*
 * Turns render results into the reports the tool prints, as aligned plain text or as JSON, for one
 * track, one album or a whole batch. The JSON is written by hand: each helper returns a fragment
 * that opens inline after its key and closes at the indent it was given, and callers nest these
 * fragments by concatenation. jsonTrack serves both the single-track and the batch output. An
 * analyse-only run puts null in every rendered field, and power off puts null in the applied
 * fields. A non-empty loudnessNote replaces the streaming preview in both text and JSON.
 */
#include "render/report/Report.h"

#include "render/core/FileSystem.h"
#include "render/core/SafeFile.h"

#include <cmath>
#include <iostream>
#include <limits>
#include <map>

namespace ondrel::render
{

namespace
{
    // JUCE's JSON writer prints doubles with up to 17 significant digits
    // ("-9.880000000000001"); the report is small enough to write by hand.
    juce::String jsonNumber (double value, int decimals = 2)
    {
        // JSON has no literal for NaN or infinity, so every non-finite value is written as null.
        if (! std::isfinite (value))
            return "null";

        // For example, -9.880000000000001 at 2 decimals becomes -988 after scaling and rounding.
        // Dividing by 100 gives -9.88, and it prints as "-9.88".
        const auto scale = std::pow (10.0, decimals);
        auto rounded = std::round (value * scale) / scale;

        // A small negative value such as -0.004 at 2 decimals rounds to negative zero. Negative
        // zero compares equal to 0.0, so this assignment replaces it with positive zero.
        if (rounded == 0.0)
            rounded = 0.0; // no "-0.0"

        return juce::String (rounded, decimals);
    }

    juce::String jsonText (const juce::String& text)
    {
        // Converting a string var gives a quoted JSON string literal with its special characters
        // escaped.
        return juce::JSON::toString (juce::var (text));
    }

    /** The summary as a JSON object; `extra` adds fields of its own ("name": value lines). */
    juce::String loudnessObject (const LoudnessSummary& s, const juce::String& indent, const juce::String& extra = {})
    {
        // The opening brace goes inline after the caller's key. Fields sit two spaces deeper than
        // indent, and the closing brace sits at indent. `extra` becomes the last field, preceded
        // by a comma; only jsonAlbumSide passes it.
        return "{\n"
             + indent + "  \"integratedLufs\": " + jsonNumber (s.integratedLufs) + ",\n"
             + indent + "  \"loudnessRangeLu\": " + jsonNumber (s.loudnessRangeLu) + ",\n"
             + indent + "  \"samplePeakDbfs\": " + jsonNumber (s.samplePeakDbfs) + ",\n"
             + indent + "  \"truePeakDbtp\": " + jsonNumber (s.truePeakDbtp)
             + (extra.isEmpty() ? juce::String() : ",\n" + indent + "  " + extra) + "\n"
             + indent + "}";
    }

    // The text is right-aligned in width characters. paddedLeft never shortens text, so a longer
    // value overflows and pushes the rest of the line right.
    juce::String column (const juce::String& text, int width)
    {
        return text.paddedLeft (' ', width);
    }

    /** A playback gain with its unit, or "n/a" for silence. */
    juce::String gainText (double gainDb)
    {
        // Only NaN gives "n/a". Infinite gains go on to formatDecibels.
        return std::isnan (gainDb) ? juce::String ("n/a") : formatDecibels (gainDb, true) + " dB";
    }

    /** What each service would do to the input and the output: one row per service. */
    juce::String streamingTable (double inputLufs, double outputLufs, const std::vector<StreamingService>& services,
                                 bool withOutput = true)
    {
        juce::String s;
        // The output column is added only when withOutput is set. The analysis reports pass false
        // together with a placeholder output loudness of 0.0, which is then never used.
        s << "  streaming playback gain" << juce::String().paddedRight (' ', 5) << column ("input", 8)
          << (withOutput ? column ("output", 11) : juce::String()) << "\n";

        for (const auto& service : services)
        {
            // A whole-number reference is passed 0 decimals and any other is passed 1. "down"
            // marks services whose downOnly flag is set.
            const auto reference = juce::String (service.referenceLufs, service.referenceLufs == std::round (service.referenceLufs) ? 0 : 1)
                                 + " LUFS" + (service.downOnly ? " down" : "");
            // The name is padded to 13 characters and the reference to 15. A longer name shifts
            // that row's gain columns right, because padding never truncates.
            s << "    " << service.name.paddedRight (' ', 13) << reference.paddedRight (' ', 15)
              << column (gainText (playbackGainDb (service, inputLufs)), 9)
              << (withOutput ? column (gainText (playbackGainDb (service, outputLufs)), 11) : juce::String()) << "\n";
        }

        return s;
    }

    juce::String jsonStreaming (double inputLufs, double outputLufs, const std::vector<StreamingService>& services,
                                const juce::String& indent)
    {
        // Entries are separated by choosing ",\n" or "\n" on i, so no trailing comma is written.
        // With no services the result is "[", a newline, indent and "]".
        juce::String s ("[");

        for (size_t i = 0; i < services.size(); ++i)
        {
            const auto& service = services[i];
            s << (i == 0 ? "\n" : ",\n") << indent << "  { \"service\": " << jsonText (service.name)
              << ", \"referenceLufs\": " << jsonNumber (service.referenceLufs, 1)
              << ", \"downOnly\": " << (service.downOnly ? "true" : "false")
              << ", \"inputGainDb\": " << jsonNumber (playbackGainDb (service, inputLufs))
              << ", \"outputGainDb\": " << jsonNumber (playbackGainDb (service, outputLufs)) << " }";
        }

        return s + "\n" + indent + "]";
    }

    juce::String jsonTextOrNull (const juce::String& text)
    {
        // An empty string is written as null, so an empty warning or album name never appears as
        // "".
        return text.isNotEmpty() ? jsonText (text) : juce::String ("null");
    }

    /** "index" and "album" lines of a track of a batch; nothing for a single render. */
    juce::String jsonPlace (const TrackPlace& place, const juce::String& in)
    {
        // A negative index marks a track outside a batch, and the object then starts with "input".
        // Both lines end in a comma because "input" always follows.
        if (place.index < 0)
            return {};

        return in + "  \"index\": " + juce::String (place.index) + ",\n"
             + in + "  \"album\": " + jsonTextOrNull (place.album) + ",\n";
    }

    juce::String jsonTrack (const RenderResult& r, const ReportNames& names, const std::vector<StreamingService>& services,
                            const juce::String& in, const TrackPlace& place = {}, bool analyseOnly = false)
    {
        // The loudness note is computed once here. It decides whether "streaming" is null and is
        // also written as "loudnessNote".
        const auto note = loudnessNote (r);
        // with --analyse nothing was rendered, and with the power off nothing was applied
        const auto rendered = [analyseOnly] (const juce::String& value) { return analyseOnly ? juce::String ("null") : value; };
        // applied calls rendered, so a field wrapped in applied is null both in analysis and with
        // the power off. For example, with the power off, levelerGainDb is null while "power"
        // still prints false.
        const auto applied = [&rendered, &r] (const juce::String& value) { return r.powerOn ? rendered (value) : juce::String ("null"); };
        // In analysis the output was never rendered, so NaN is passed in place of r.output's
        // figure for the streaming output gains.
        const auto outputLufs = analyseOnly ? std::numeric_limits<double>::quiet_NaN() : r.output.integratedLufs;
        juce::String s;
        // Fields appear in a fixed order, and only the last, "streaming", has no trailing comma.
        // The duration is written to 3 decimals and the sample rate with 0 decimals.
        s << "{\n"
          << jsonPlace (place, in)
          << in << "  \"input\": " << jsonText (names.input) << ",\n"
          << in << "  \"output\": " << (analyseOnly ? juce::String ("null") : jsonText (names.output)) << ",\n"
          << in << "  \"plot\": " << (names.plot.isNotEmpty() ? jsonText (names.plot) : juce::String ("null")) << ",\n"
          << in << "  \"sampleRate\": " << jsonNumber (r.sampleRate, 0) << ",\n"
          << in << "  \"channels\": " << r.numChannels << ",\n"
          << in << "  \"lengthSamples\": " << juce::String (r.lengthInSamples) << ",\n"
          << in << "  \"durationSeconds\": " << jsonNumber (static_cast<double> (r.lengthInSamples) / r.sampleRate, 3) << ",\n"
          << in << "  \"power\": " << rendered (r.powerOn ? "true" : "false") << ",\n"
          << in << "  \"blockSize\": " << rendered (juce::String (r.blockSize)) << ",\n"
          << in << "  \"latencySamples\": " << rendered (juce::String (r.latencySamples)) << ",\n"
          << in << "  \"loudness\": {\n"
          << in << "    \"input\": " << loudnessObject (r.input, in + "    ") << ",\n"
          << in << "    \"output\": " << rendered (loudnessObject (r.output, in + "    ")) << "\n"
          << in << "  },\n"
          << in << "  \"levelerGainDb\": " << applied (jsonNumber (r.levelerGainDb)) << ",\n"
          << in << "  \"limiterReductionMaxDb\": " << applied (jsonNumber (r.maxLimiterReductionDb)) << ",\n"
          << in << "  \"warning\": " << jsonTextOrNull (r.warning) << ",\n"
          << in << "  \"loudnessNote\": " << jsonTextOrNull (note) << ",\n"
          << in << "  \"streaming\": " << (note.isNotEmpty() ? juce::String ("null") : jsonStreaming (r.input.integratedLufs, outputLufs, services, in + "  ")) << "\n"
          << in << "}";
        return s;
    }

    juce::String jsonAlbumSide (const AlbumSide& a, const juce::String& in)
    {
        // An album side is a loudness summary plus its track spread, which is added as the extra
        // last field.
        return loudnessObject (a, in, "\"spreadLu\": " + jsonNumber (a.spreadLu));
    }

    /** An album's figures: "tracks", "input", "output" and "streaming" lines, at the indent given. */
    juce::String jsonAlbumFields (const AlbumSummary& album, const std::vector<StreamingService>& services,
                                  const juce::String& in, bool analyseOnly)
    {
        // As in jsonTrack, analysis passes NaN instead of an output loudness that was never
        // rendered.
        const auto outputLufs = analyseOnly ? std::numeric_limits<double>::quiet_NaN() : album.output.integratedLufs;
        juce::String s;
        // Every line starts at `in`, and the last has no trailing newline or comma. The caller
        // supplies the surrounding braces and the line break.
        s << in << "\"tracks\": " << album.numTracks << ",\n"
          << in << "\"input\": " << jsonAlbumSide (album.input, in) << ",\n"
          << in << "\"output\": " << (analyseOnly ? juce::String ("null") : jsonAlbumSide (album.output, in)) << ",\n"
          << in << "\"streaming\": " << jsonStreaming (album.input.integratedLufs, outputLufs, services, in);
        return s;
    }

    juce::String jsonFailures (const std::vector<ReportFailure>& failures)
    {
        // The indents are fixed: entries at four spaces and the closing bracket at two, matching
        // the place of "failed" in the batch object. An empty list prints "[]".
        juce::String s ("[");

        for (size_t i = 0; i < failures.size(); ++i)
        {
            const auto& f = failures[i];
            s << (i == 0 ? "\n" : ",\n") << "    { ";

            // Index and album are written only for failures that have a place in a batch.
            if (f.place.index >= 0)
                s << "\"index\": " << f.place.index << ", \"album\": " << jsonTextOrNull (f.place.album) << ", ";

            s << "\"input\": " << jsonText (f.input) << ", \"error\": " << jsonText (f.error) << " }";
        }

        return s + (failures.empty() ? "]" : "\n  ]");
    }

    juce::String jsonSkipped (const std::vector<SkippedTrack>& skipped)
    {
        juce::String s ("[");

        for (size_t i = 0; i < skipped.size(); ++i)
        {
            const auto& k = skipped[i];
            // Index is always written here, with no check for a negative value as jsonFailures
            // makes.
            s << (i == 0 ? "\n" : ",\n") << "    { \"index\": " << k.place.index
              << ", \"album\": " << jsonTextOrNull (k.place.album) << ", \"input\": " << jsonText (k.input)
              << ", \"output\": " << jsonText (k.output) << " }";
        }

        return s + (skipped.empty() ? "]" : "\n  ]");
    }

    juce::String jsonAlbums (const BatchReport& report, const std::vector<StreamingService>& services)
    {
        // Each album also carries its own skipped and failed counts. Its figures use the report's
        // analyseOnly, so in analysis its output is null.
        juce::String s ("[");

        for (size_t i = 0; i < report.albums.size(); ++i)
        {
            const auto& a = report.albums[i];
            s << (i == 0 ? "\n" : ",\n") << "    {\n"
              << "      \"name\": " << jsonText (a.name) << ",\n"
              << "      \"skipped\": " << a.skipped << ",\n"
              << "      \"failed\": " << a.failed << ",\n"
              << jsonAlbumFields (a.summary, services, "      ", report.analyseOnly) << "\n"
              << "    }";
        }

        return s + (report.albums.empty() ? "]" : "\n  ]");
    }

    /** One line of the text table: a label, then the input and output values with their unit. */
    void textRow (juce::String& s, const juce::String& label, double in, double out, const juce::String& unit)
    {
        // The label takes 18 characters and each value is right-aligned in 8. The unit is padded
        // to 5, so the output values line up whatever the unit's length ("LU" or "dBFS").
        s << "  " << label.paddedRight (' ', 18)
          << column (formatDecibels (in), 8) << " " << unit.paddedRight (' ', 5)
          << column (formatDecibels (out), 8) << " " << unit << "\n";
    }

    /** The table's heading and its four loudness lines, input against output. */
    void textLoudnessRows (juce::String& s, const LoudnessSummary& in, const LoudnessSummary& out)
    {
        // The six spaces match the single space plus the 5-wide unit in textRow, which places
        // "output" over the output values.
        s << "  " << juce::String().paddedRight (' ', 18) << column ("input", 8) << "      " << column ("output", 8) << "\n";
        textRow (s, "integrated", in.integratedLufs, out.integratedLufs, "LUFS");
        textRow (s, "loudness range", in.loudnessRangeLu, out.loudnessRangeLu, "LU");
        textRow (s, "sample peak", in.samplePeakDbfs, out.samplePeakDbfs, "dBFS");
        textRow (s, "true peak", in.truePeakDbtp, out.truePeakDbtp, "dBTP");
    }
} // namespace

// NaN gives "n/a" and infinities give "-inf" or "+inf". Other values are rounded to one decimal.
// With withSign set, zero and positive values get a "+": 0.04 and -0.04 both give "+0.0", since
// -0.04 rounds to negative zero, which is then cleared.
juce::String formatDecibels (double value, bool withSign)
{
    if (std::isnan (value))
        return "n/a";

    if (! std::isfinite (value))
        return value < 0.0 ? "-inf" : "+inf";

    auto rounded = std::round (value * 10.0) / 10.0;

    if (rounded == 0.0)
        rounded = 0.0; // no "-0.0"

    const auto text = juce::String (rounded, 1);
    return withSign && rounded >= 0.0 ? "+" + text : text;
}

juce::String loudnessNote (const RenderResult& r)
{
    // The render's length in samples is compared with the sample count of the shortest measurable
    // duration at its sample rate. An empty result means the loudness is measurable, and every
    // caller tests only for emptiness.
    if (static_cast<double> (r.lengthInSamples) < r.sampleRate * LoudnessMeter::shortestMeasurableSeconds)
        return "too short to measure loudness (needs " + juce::String (LoudnessMeter::shortestMeasurableSeconds, 1) + " s)";

    return {};
}

juce::String formatTextReport (const RenderResult& r, const ReportNames& names, const std::vector<StreamingService>& services)
{
    const auto seconds = static_cast<double> (r.lengthInSamples) / r.sampleRate;

    juce::String s;
    s << "ondrel-render: " << names.input << " -> " << names.output << "\n"
      << "  " << juce::String (r.sampleRate, 0) << " Hz, " << (r.numChannels == 1 ? "mono" : "stereo")
      << ", " << juce::String (seconds, 1) << " s, power " << (r.powerOn ? "on" : "off")
      << ", block " << r.blockSize << ", latency " << r.latencySamples << " samples (removed)\n\n";

    textLoudnessRows (s, r.input, r.output);
    s << "\n";

    // With the power off, the leveler and limiter lines are replaced by one line saying nothing
    // was applied.
    if (r.powerOn)
        s << "  leveler gain at end      " << formatDecibels (r.levelerGainDb, true) << " dB\n"
          << "  deepest limiter action   " << formatDecibels (r.maxLimiterReductionDb) << " dB of gain reduction\n";
    else
        s << "  power off: the output is the input, delayed by the latency (removed); nothing applied\n";

    if (names.plot.isNotEmpty())
        s << "  plot                     " << names.plot << "\n";

    if (r.warning.isNotEmpty())
        s << "  warning                  " << r.warning << "\n";

    // When there is a note, its line ends the report and the streaming table is left out.
    if (const auto note = loudnessNote (r); note.isNotEmpty())
        return s << "  loudness                 " << note << ": no streaming preview\n";

    s << "\n"
      << streamingTable (r.input.integratedLufs, r.output.integratedLufs, services);
    return s;
}

juce::String formatJsonReport (const RenderResult& r, const ReportNames& names, const std::vector<StreamingService>& services)
{
    // This is a single track, so jsonTrack gets no indent, no batch place and analyseOnly false. A
    // trailing newline ends the output.
    return jsonTrack (r, names, services, {}) + "\n";
}

namespace
{
    juce::String albumHeading (const AlbumSummary& a, const juce::String& name)
    {
        // The name and its following space appear only when a name is given. "track" is singular
        // only for exactly one track.
        return "ondrel-render: album " + (name.isNotEmpty() ? name + " " : juce::String()) + "of "
             + juce::String (a.numTracks) + (a.numTracks == 1 ? " track" : " tracks") + "\n\n";
    }

    // This is textRow with only the input column, used when nothing was rendered.
    void textInputRow (juce::String& s, const juce::String& label, double in, const juce::String& unit)
    {
        s << "  " << label.paddedRight (' ', 18) << column (formatDecibels (in), 8) << " " << unit << "\n";
    }

    void textInputRows (juce::String& s, const LoudnessSummary& in)
    {
        s << "  " << juce::String().paddedRight (' ', 18) << column ("input", 8) << "\n";
        textInputRow (s, "integrated", in.integratedLufs, "LUFS");
        textInputRow (s, "loudness range", in.loudnessRangeLu, "LU");
        textInputRow (s, "sample peak", in.samplePeakDbfs, "dBFS");
        textInputRow (s, "true peak", in.truePeakDbtp, "dBTP");
    }
} // namespace

juce::String formatTextAnalysis (const RenderResult& r, const ReportNames& names, const std::vector<StreamingService>& services)
{
    juce::String s;
    s << "ondrel-render: " << names.input << " (analysed)\n"
      << "  " << juce::String (r.sampleRate, 0) << " Hz, " << (r.numChannels == 1 ? "mono" : "stereo")
      << ", " << juce::String (static_cast<double> (r.lengthInSamples) / r.sampleRate, 1) << " s\n\n";
    textInputRows (s, r.input);

    // The blank line is written only when a warning or note line follows it.
    if (r.warning.isNotEmpty() || loudnessNote (r).isNotEmpty())
        s << "\n";

    if (r.warning.isNotEmpty())
        s << "  warning                  " << r.warning << "\n";

    if (const auto note = loudnessNote (r); note.isNotEmpty())
        return s << "  loudness                 " << note << ": no streaming preview\n";

    // The output loudness of 0.0 is unused because withOutput is false.
    return s + "\n" + streamingTable (r.input.integratedLufs, 0.0, services, false);
}

juce::String formatTextAnalysisAlbum (const AlbumSummary& a, const std::vector<StreamingService>& services, const juce::String& name)
{
    auto s = albumHeading (a, name);
    textInputRows (s, a.input);
    // Track spread follows the four input rows in the same column layout.
    textInputRow (s, "track spread", a.input.spreadLu, "LU");
    return s + "\n" + streamingTable (a.input.integratedLufs, 0.0, services, false);
}

juce::String formatTextAlbum (const AlbumSummary& a, const std::vector<StreamingService>& services, const juce::String& name)
{
    auto s = albumHeading (a, name);

    textLoudnessRows (s, a.input, a.output);
    // Spread is the last row of the table, shown for both input and output.
    textRow (s, "track spread", a.input.spreadLu, a.output.spreadLu, "LU");
    s << "\n"
      << streamingTable (a.input.integratedLufs, a.output.integratedLufs, services);
    return s;
}

juce::String formatJsonBatch (const BatchReport& report, const std::vector<StreamingService>& services)
{
    juce::String s ("{\n");

    // Shard number and count are written unformatted, inside a single-line "run" object.
    s << "  \"run\": { \"tracks\": " << report.runTracks << ", \"shard\": " << report.shard.number
      << ", \"shards\": " << report.shard.count << ", \"analyseOnly\": " << (report.analyseOnly ? "true" : "false")
      << " },\n";

    s << "  \"tracks\": [";

    for (size_t i = 0; i < report.tracks.size(); ++i)
    {
        const auto& t = report.tracks[i];
        // Every track entry is dereferenced through its result pointer and written at a four-space
        // indent with its batch place.
        s << (i == 0 ? "\n    " : ",\n    ") << jsonTrack (*t.result, t.names, services, "    ", t.place, report.analyseOnly);
    }

    // With no tracks the array closes on the same line as "[". Otherwise the closing bracket goes
    // on its own line at two spaces.
    s << (report.tracks.empty() ? "],\n" : "\n  ],\n")
      << "  \"failed\": " << jsonFailures (report.failures) << ",\n"
      << "  \"skipped\": " << jsonSkipped (report.skipped) << ",\n"
      << "  \"album\": {\n"
      << jsonAlbumFields (report.album, services, "    ", report.analyseOnly) << "\n"
      << "  },\n"
      << "  \"albums\": " << jsonAlbums (report, services) << "\n"
      << "}\n";
    return s;
}

juce::String formatTextBatch (const BatchReport& report, size_t numJobs, const std::vector<StreamingService>& streaming)
{
    juce::String text;
    // looseTracks counts rendered tracks with an empty album name. The batch-wide album summary is
    // printed only when there is at least one of them.
    auto looseTracks = 0;

    for (const auto& track : report.tracks)
    {
        text << (report.analyseOnly ? formatTextAnalysis (*track.result, track.names, streaming)
                                    : formatTextReport (*track.result, track.names, streaming))
             << "\n";
        looseTracks += track.place.album.isEmpty() ? 1 : 0;
    }

    for (const auto& skipped : report.skipped)
        text << "ondrel-render: " << skipped.input << " -> " << skipped.output << " skipped: the output exists\n";

    // Both formatters share one signature, so a single function pointer serves the two modes.
    const auto formatAlbum = report.analyseOnly ? formatTextAnalysisAlbum : formatTextAlbum;
    juce::StringArray albums;

    if (looseTracks > 0)
        albums.add (formatAlbum (report.album, streaming, {}));

    // An album with no rendered tracks, for example one whose tracks were all skipped or failed,
    // gets no summary.
    for (const auto& album : report.albums)
        if (album.summary.numTracks > 0)
            albums.add (formatAlbum (album.summary, streaming, album.name));

    // The skipped lines are separated from the album summaries only when both exist.
    if (! report.skipped.empty() && ! albums.isEmpty())
        text << "\n";

    text << albums.joinIntoString ("\n");

    if (! report.skipped.empty() && ! albums.isEmpty())
        text << "\nalbum figures cover the rendered tracks only, not the " << static_cast<int> (report.skipped.size())
             << " skipped\n";

    const auto jobs = static_cast<int> (numJobs);
    // Jobs that neither produced a track nor failed are counted as not started. For example, 10
    // jobs with 6 tracks and 1 failure give 3 not started.
    const auto notStarted = jobs - static_cast<int> (report.tracks.size() + report.failures.size());

    if (! report.failures.empty())
        text << "\n"
             << static_cast<int> (report.failures.size()) << " of " << jobs << " files failed\n";

    if (notStarted > 0)
        text << notStarted << " of " << jobs << " files not started (interrupted)\n";

    return text;
}

} // namespace ondrel::render
