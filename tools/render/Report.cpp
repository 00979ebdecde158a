/*
 * Turns a finished render run into its report and its exit status. reportRun calls summarise to
 * split the jobs into rendered tracks and failures. formatRun then picks a single-track or batch
 * report, as text or JSON, and the string goes to stdout, or to stderr when the audio takes
 * stdout. Numbers go through jsonNumber or formatDecibels, so rounding, negative zero and
 * non-finite values print the same way in every table and object.
 */
#include "Report.h"

#include "ExitCodes.h"
#include "FileSystem.h"
#include "SafeFile.h"

#include <cmath>
#include <iostream>

namespace ondrel::render
{

namespace
{
    // JUCE's JSON writer prints doubles with up to 17 significant digits
    // ("-9.880000000000001"); the report is small enough to write by hand.
    juce::String jsonNumber (double value, int decimals = 2)
    {
        // JSON has no literal for infinity or NaN, so silence (-inf) and an undefined gain (NaN)
        // become null.
        if (! std::isfinite (value))
            return "null";

        // Rounds before printing; e.g. -9.880000000000001 with decimals 2 becomes
        // -988.0000000000001 after scaling, -988 after rounding and -9.88 after dividing.
        const auto scale = std::pow (10.0, decimals);
        auto rounded = std::round (value * scale) / scale;

        // A value that rounds to zero from below, such as -0.004, leaves -0.0, which compares
        // equal to 0.0, so the assignment swaps in a positive zero.
        if (rounded == 0.0)
            rounded = 0.0; // no "-0.0"

        return juce::String (rounded, decimals);
    }

    juce::String jsonText (const juce::String& text)
    {
        // Serialising the string through a var gives a quoted JSON string with its escapes, so
        // names holding quotes or backslashes still give valid JSON.
        return juce::JSON::toString (juce::var (text));
    }

    /** The summary as a JSON object; `extra` adds fields of its own ("name": value lines). */
    juce::String loudnessObject (const LoudnessSummary& s, const juce::String& indent, const juce::String& extra = {})
    {
        // indent is the indentation of the line the object opens on: the fields sit two spaces
        // deeper and the closing brace lines up with indent. A non-empty extra is joined with a
        // leading comma, so no field ever ends with a trailing comma.
        return "{\n"
             + indent + "  \"integratedLufs\": " + jsonNumber (s.integratedLufs) + ",\n"
             + indent + "  \"loudnessRangeLu\": " + jsonNumber (s.loudnessRangeLu) + ",\n"
             + indent + "  \"samplePeakDbfs\": " + jsonNumber (s.samplePeakDbfs) + ",\n"
             + indent + "  \"truePeakDbtp\": " + jsonNumber (s.truePeakDbtp)
             + (extra.isEmpty() ? juce::String() : ",\n" + indent + "  " + extra) + "\n"
             + indent + "}";
    }

    juce::String column (const juce::String& text, int width)
    {
        // Right-aligns within width characters; a longer text is kept whole and pushes the rest of
        // its row to the right.
        return text.paddedLeft (' ', width);
    }

    /** A playback gain with its unit, or "n/a" for silence. */
    juce::String gainText (double gainDb)
    {
        // Any other value gets one decimal and an explicit sign, e.g. 3.04 gives "+3.0 dB".
        return std::isnan (gainDb) ? juce::String ("n/a") : formatDecibels (gainDb, true) + " dB";
    }

    /** What each service would do to the input and the output: one row per service. */
    juce::String streamingTable (double inputLufs, double outputLufs, const std::vector<StreamingService>& services)
    {
        juce::String s;
        s << "  streaming playback gain" << juce::String().paddedRight (' ', 5) << column ("input", 8) << column ("output", 11) << "\n";

        for (const auto& service : services)
        {
            // Whole references print without decimals, e.g. -14.0 gives "-14 LUFS", and others
            // with one; " down" marks a service flagged downOnly.
            const auto reference = juce::String (service.referenceLufs, service.referenceLufs == std::round (service.referenceLufs) ? 0 : 1)
                                 + " LUFS" + (service.downOnly ? " down" : "");
            // Each row applies playbackGainDb to the input's integrated loudness and to the
            // output's, so the two gains can be read side by side.
            s << "    " << service.name.paddedRight (' ', 13) << reference.paddedRight (' ', 15)
              << column (gainText (playbackGainDb (service, inputLufs)), 9)
              << column (gainText (playbackGainDb (service, outputLufs)), 11) << "\n";
        }

        return s;
    }

    juce::String jsonStreaming (double inputLufs, double outputLufs, const std::vector<StreamingService>& services,
                                const juce::String& indent)
    {
        juce::String s ("[");

        for (size_t i = 0; i < services.size(); ++i)
        {
            const auto& service = services[i];
            // The first entry opens on a new line and each later one is preceded by ",\n", so
            // there is never a trailing comma; with no services the result is "[", a newline,
            // indent and "]".
            s << (i == 0 ? "\n" : ",\n") << indent << "  { \"service\": " << jsonText (service.name)
              << ", \"referenceLufs\": " << jsonNumber (service.referenceLufs, 1)
              << ", \"downOnly\": " << (service.downOnly ? "true" : "false")
              << ", \"inputGainDb\": " << jsonNumber (playbackGainDb (service, inputLufs))
              << ", \"outputGainDb\": " << jsonNumber (playbackGainDb (service, outputLufs)) << " }";
        }

        return s + "\n" + indent + "]";
    }

    /** Why a track has no loudness, or an empty string when it has one (silence reads -inf). */
    juce::String loudnessNote (const RenderResult& r)
    {
        // The track needs at least sampleRate × shortestMeasurableSeconds samples; e.g. at 48000
        // Hz a minimum of 1 s would mean 48000 samples.
        if (static_cast<double> (r.lengthInSamples) < r.sampleRate * LoudnessMeter::shortestMeasurableSeconds)
            return "too short to measure loudness (needs " + juce::String (LoudnessMeter::shortestMeasurableSeconds, 1) + " s)";

        return {};
    }

    juce::String jsonTrack (const RenderResult& r, const ReportNames& names, const std::vector<StreamingService>& services,
                            const juce::String& in)
    {
        // The note also decides "streaming" below: without a measurable loudness there is no
        // integrated value to derive a playback gain from, so the field is null.
        const auto note = loudnessNote (r);
        juce::String s;
        // Strings go through jsonText and measurements through jsonNumber, so an unmeasurable
        // loudness reads null; durationSeconds keeps three decimals, and sampleRate is rounded to
        // a whole number.
        s << "{\n"
          << in << "  \"input\": " << jsonText (names.input) << ",\n"
          << in << "  \"output\": " << jsonText (names.output) << ",\n"
          << in << "  \"plot\": " << (names.plot.isNotEmpty() ? jsonText (names.plot) : juce::String ("null")) << ",\n"
          << in << "  \"sampleRate\": " << jsonNumber (r.sampleRate, 0) << ",\n"
          << in << "  \"channels\": " << r.numChannels << ",\n"
          << in << "  \"lengthSamples\": " << juce::String (r.lengthInSamples) << ",\n"
          << in << "  \"durationSeconds\": " << jsonNumber (static_cast<double> (r.lengthInSamples) / r.sampleRate, 3) << ",\n"
          << in << "  \"power\": " << (r.powerOn ? "true" : "false") << ",\n"
          << in << "  \"blockSize\": " << r.blockSize << ",\n"
          << in << "  \"latencySamples\": " << r.latencySamples << ",\n"
          << in << "  \"loudness\": {\n"
          << in << "    \"input\": " << loudnessObject (r.input, in + "    ") << ",\n"
          << in << "    \"output\": " << loudnessObject (r.output, in + "    ") << "\n"
          << in << "  },\n"
          // with the power off the output is the input: nothing was applied
          << in << "  \"levelerGainDb\": " << (r.powerOn ? jsonNumber (r.levelerGainDb) : "null") << ",\n"
          << in << "  \"limiterReductionMaxDb\": " << (r.powerOn ? jsonNumber (r.maxLimiterReductionDb) : "null") << ",\n"
          << in << "  \"warning\": " << (r.warning.isNotEmpty() ? jsonText (r.warning) : juce::String ("null")) << ",\n"
          << in << "  \"loudnessNote\": " << (note.isNotEmpty() ? jsonText (note) : juce::String ("null")) << ",\n"
          << in << "  \"streaming\": " << (note.isNotEmpty() ? juce::String ("null") : jsonStreaming (r.input.integratedLufs, r.output.integratedLufs, services, in + "  ")) << "\n"
          << in << "}";
        return s;
    }

    juce::String jsonAlbumSide (const AlbumSide& a, const juce::String& in)
    {
        // Album sides reuse the track loudness object and add the spread between tracks as their
        // one extra field.
        return loudnessObject (a, in, "\"spreadLu\": " + jsonNumber (a.spreadLu));
    }

    /** One line of the text table: a label, then the input and output values with their unit. */
    void textRow (juce::String& s, const juce::String& label, double in, double out, const juce::String& unit)
    {
        // Label in 18 columns, input right-aligned in 8, a space and the unit padded to 5, then
        // output in 8. Units of up to four letters ("LUFS", "dBTP") keep the output column lined
        // up.
        s << "  " << label.paddedRight (' ', 18)
          << column (formatDecibels (in), 8) << " " << unit.paddedRight (' ', 5)
          << column (formatDecibels (out), 8) << " " << unit << "\n";
    }

    /** The table's heading and its four loudness lines, input against output. */
    void textLoudnessRows (juce::String& s, const LoudnessSummary& in, const LoudnessSummary& out)
    {
        // The six spaces stand for the space and the five-character unit field of textRow, so
        // "output" sits over the output values.
        s << "  " << juce::String().paddedRight (' ', 18) << column ("input", 8) << "      " << column ("output", 8) << "\n";
        textRow (s, "integrated", in.integratedLufs, out.integratedLufs, "LUFS");
        textRow (s, "loudness range", in.loudnessRangeLu, out.loudnessRangeLu, "LU");
        textRow (s, "sample peak", in.samplePeakDbfs, out.samplePeakDbfs, "dBFS");
        textRow (s, "true peak", in.truePeakDbtp, out.truePeakDbtp, "dBTP");
    }
} // namespace

juce::String formatDecibels (double value, bool withSign)
{
    // NaN is tested first because it also fails isfinite; infinities always carry a sign, whatever
    // withSign says.
    if (std::isnan (value))
        return "n/a";

    if (! std::isfinite (value))
        return value < 0.0 ? "-inf" : "+inf";

    // Rounds to one decimal; e.g. -0.04 gives -0.0, which becomes 0.0 below and prints as "0.0",
    // or "+0.0" with a sign.
    auto rounded = std::round (value * 10.0) / 10.0;

    if (rounded == 0.0)
        rounded = 0.0; // no "-0.0"

    const auto text = juce::String (rounded, 1);
    // Zero and positive values get "+" only when withSign is set; negative values carry their own
    // minus.
    return withSign && rounded >= 0.0 ? "+" + text : text;
}

juce::String formatTextReport (const RenderResult& r, const ReportNames& names, const std::vector<StreamingService>& services)
{
    const auto seconds = static_cast<double> (r.lengthInSamples) / r.sampleRate;

    juce::String s;
    // Any channel count other than one is printed as "stereo".
    s << "ondrel-render: " << names.input << " -> " << names.output << "\n"
      << "  " << juce::String (r.sampleRate, 0) << " Hz, " << (r.numChannels == 1 ? "mono" : "stereo")
      << ", " << juce::String (seconds, 1) << " s, power " << (r.powerOn ? "on" : "off")
      << ", block " << r.blockSize << ", latency " << r.latencySamples << " samples (removed)\n\n";

    textLoudnessRows (s, r.input, r.output);
    s << "\n";

    // The leveler and limiter figures are only printed with the power on, matching the nulls in
    // the JSON report.
    if (r.powerOn)
        s << "  leveler gain at end      " << formatDecibels (r.levelerGainDb, true) << " dB\n"
          << "  deepest limiter action   " << formatDecibels (r.maxLimiterReductionDb) << " dB of gain reduction\n";
    else
        s << "  power off: the output is the input, delayed by the latency (removed); nothing applied\n";

    if (names.plot.isNotEmpty())
        s << "  plot                     " << names.plot << "\n";

    if (r.warning.isNotEmpty())
        s << "  warning                  " << r.warning << "\n";

    // With a loudness note the report ends here, with no streaming table, because there is no
    // integrated loudness to preview.
    if (const auto note = loudnessNote (r); note.isNotEmpty())
        return s << "  loudness                 " << note << ": no streaming preview\n";

    s << "\n"
      << streamingTable (r.input.integratedLufs, r.output.integratedLufs, services);
    return s;
}

juce::String formatJsonReport (const RenderResult& r, const ReportNames& names, const std::vector<StreamingService>& services)
{
    // An empty indent makes the track the top-level object; the final newline ends the output.
    return jsonTrack (r, names, services, {}) + "\n";
}

juce::String formatTextAlbum (const AlbumSummary& a, const std::vector<StreamingService>& services)
{
    juce::String s;
    s << "ondrel-render: album of " << a.numTracks << (a.numTracks == 1 ? " track" : " tracks") << "\n\n";

    textLoudnessRows (s, a.input, a.output);
    // The album table adds the spread between tracks as a fifth row, in the same columns as the
    // loudness rows.
    textRow (s, "track spread", a.input.spreadLu, a.output.spreadLu, "LU");
    s << "\n"
      << streamingTable (a.input.integratedLufs, a.output.integratedLufs, services);
    return s;
}

juce::String formatJsonBatch (const std::vector<ReportTrack>& tracks, const std::vector<ReportFailure>& failures,
                              const AlbumSummary& album, const std::vector<StreamingService>& services)
{
    juce::String s ("{\n  \"tracks\": [");

    for (size_t i = 0; i < tracks.size(); ++i)
        s << (i == 0 ? "\n    " : ",\n    ") << jsonTrack (*tracks[i].result, tracks[i].names, services, "    ");

    // An empty list closes as "[]" on the line that opened it; a filled one closes on its own
    // line.
    s << (tracks.empty() ? "],\n" : "\n  ],\n") << "  \"failed\": [";

    for (size_t i = 0; i < failures.size(); ++i)
        s << (i == 0 ? "\n" : ",\n") << "    { \"input\": " << jsonText (failures[i].input)
          << ", \"error\": " << jsonText (failures[i].error) << " }";

    // The album object is always written, even when no track rendered, and its streaming preview
    // uses the album-level integrated loudness.
    s << (failures.empty() ? "],\n" : "\n  ],\n")
      << "  \"album\": {\n"
      << "    \"tracks\": " << album.numTracks << ",\n"
      << "    \"input\": " << jsonAlbumSide (album.input, "    ") << ",\n"
      << "    \"output\": " << jsonAlbumSide (album.output, "    ") << ",\n"
      << "    \"streaming\": " << jsonStreaming (album.input.integratedLufs, album.output.integratedLufs, services, "    ") << "\n"
      << "  }\n"
      << "}\n";
    return s;
}

void printError (const juce::String& message)
{
    // std::endl flushes after each message.
    std::cerr << "ondrel-render: " << message << std::endl;
}

void printWarning (const juce::String& input, const juce::String& warning)
{
    std::cerr << "ondrel-render: warning: " << input << ": " << warning << std::endl;
}

namespace
{
    /** The finished jobs, as rendered tracks and failures. */
    struct RunSummary
    {
        std::vector<ReportTrack> tracks;
        std::vector<ReportFailure> failures;
        // The same results as tracks, as bare pointers for measureAlbum. All of these point into
        // the jobs and are valid only while the jobs live.
        std::vector<const RenderResult*> rendered;
        bool anyWarning = false;
    };

    // Unfinished jobs are left out entirely, neither track nor failure; formatTextBatch counts
    // that gap as files not started. Job order is kept.
    RunSummary summarise (const std::vector<std::unique_ptr<Job>>& jobs)
    {
        RunSummary summary;

        for (const auto& job : jobs)
        {
            if (! job->finished.load())
                continue;

            if (! job->outcome.isRendered())
            {
                summary.failures.push_back ({ job->task.inputName, job->failureMessage() });
                continue;
            }

            summary.tracks.push_back ({ &job->result, { job->task.inputName, job->task.outputName, job->task.plotName } });
            summary.rendered.push_back (&job->result);
            // A warning on any rendered track turns a complete run's exit status into exitDamaged.
            summary.anyWarning = summary.anyWarning || job->result.warning.isNotEmpty();
        }

        return summary;
    }

    juce::String formatTextBatch (const RunSummary& summary, const AlbumSummary& album, size_t numJobs,
                                  const std::vector<StreamingService>& streaming)
    {
        juce::String report;

        for (const auto& track : summary.tracks)
            report << formatTextReport (*track.result, track.names, streaming) << "\n";

        // The album section needs at least one rendered track.
        if (! summary.tracks.empty())
            report << formatTextAlbum (album, streaming);

        const auto jobs = static_cast<int> (numJobs);
        // Jobs that are neither tracks nor failures never finished; e.g. 10 jobs with 6 rendered
        // and 1 failed gives 3 not started.
        const auto notStarted = jobs - static_cast<int> (summary.tracks.size() + summary.failures.size());

        if (! summary.failures.empty())
            report << "\n"
                   << static_cast<int> (summary.failures.size()) << " of " << jobs << " files failed\n";

        if (notStarted > 0)
            report << notStarted << " of " << jobs << " files not started (interrupted)\n";

        return report;
    }

    juce::String formatRun (const CommandLine& cl, const RunSummary& summary, size_t numJobs, bool complete)
    {
        // Quiet gives an empty report; reportRun still writes it and still returns the exit
        // status.
        if (cl.quiet)
            return {};

        if (cl.isBatch())
        {
            // The album is measured over every rendered track of the batch.
            const auto album = measureAlbum (summary.rendered);
            return cl.json ? formatJsonBatch (summary.tracks, summary.failures, album, cl.streaming)
                           : formatTextBatch (summary, album, numJobs, cl.streaming);
        }

        // A single file is reported only when complete. That means every job rendered, so
        // summary.tracks has the front entry used below.
        if (! complete)
            return {};

        const auto& track = summary.tracks.front();
        return cl.json ? formatJsonReport (*track.result, track.names, cl.streaming)
                       : formatTextReport (*track.result, track.names, cl.streaming);
    }
} // namespace

int reportRun (const CommandLine& cl, const std::vector<std::unique_ptr<Job>>& jobs, bool interrupted)
{
    const auto summary = summarise (jobs);

    // a batch's report counts the files not started; a single file is named
    if (interrupted && ! cl.isBatch() && ! jobs.front()->started.load())
        printError ("interrupted before rendering " + jobs.front()->task.inputName);

    // Complete needs no failures, no interruption and every job rendered; an unfinished job leaves
    // tracks shorter than jobs.
    const auto complete = summary.failures.empty() && ! interrupted && summary.tracks.size() == jobs.size();

    // with the audio on stdout, the report goes to stderr
    const auto reportTo = cl.output == "-" ? fs::standardError : fs::standardOutput;

    // The report is written even when empty. A failed write returns exitFailure before
    // completeness or warnings are considered.
    if (const auto error = writeToStandardOutput (formatRun (cl, summary, jobs.size(), complete), reportTo); error.isNotEmpty())
    {
        printError ("cannot write the report: " + error);
        return exitFailure;
    }

    if (! complete)
        return exitFailure;

    // The order of the checks sets the exit status: a failed write first, then an incomplete run,
    // then a warning giving exitDamaged.
    return summary.anyWarning ? exitDamaged : exitSuccess;
}

} // namespace ondrel::render
