/*
 * Formats the results of single tracks and albums as aligned plain text, in two kinds: render
 * reports that set input against output and give leveler and limiter figures, and analysis reports
 * that show the input alone. Each report ends with a table of every streaming service's playback
 * gain from playbackGainDb. For single tracks, a note from loudnessNote ends the report in place
 * of that table when the note is not empty. Alignment rests on fixed pad widths shared by the
 * heading and row helpers, so changing a width in one means changing it in its partner.
 */
#include "render/report/TextReport.h"

#include "render/report/Figures.h"

#include <cmath>

namespace ondrel::render
{

namespace
{
    juce::String column (const juce::String& text, int width)
    {
        return text.paddedLeft (' ', width);
    }

    /** A playback gain with its unit, or "n/a" for silence. */
    juce::String gainText (double gainDb)
    {
        // Only NaN shows as "n/a"; other values get a sign and the dB unit.
        return std::isnan (gainDb) ? juce::String ("n/a") : formatDecibels (gainDb, true) + " dB";
    }

    /** What each service would do to the input and the output: one row per service. */
    juce::String streamingTable (double inputLufs, double outputLufs, const std::vector<StreamingService>& services,
                                 bool withOutput = true)
    {
        juce::String s;
        s << "  streaming playback gain" << juce::String().paddedRight (' ', 5) << column ("input", 8)
          << (withOutput ? column ("output", 11) : juce::String()) << "\n";

        for (const auto& service : services)
        {
            // A whole reference shows no decimals and any other shows one, e.g. -14 gives "-14
            // LUFS" and -16.5 gives "-16.5 LUFS"; " down" marks services that only lower the
            // level.
            const auto reference = juce::String (service.referenceLufs, service.referenceLufs == std::round (service.referenceLufs) ? 0 : 1)
                                 + " LUFS" + (service.downOnly ? " down" : "");
            s << "    " << service.name.paddedRight (' ', 13) << reference.paddedRight (' ', 15)
              << column (gainText (playbackGainDb (service, inputLufs)), 9)
              << (withOutput ? column (gainText (playbackGainDb (service, outputLufs)), 11) : juce::String()) << "\n";
        }

        return s;
    }

    /** One line of the text table: a label, then the input and output values with their unit. */
    void textRow (juce::String& s, const juce::String& label, double in, double out, const juce::String& unit)
    {
        // The unit is padded to five so the output column starts at the same place whatever the
        // input's unit.
        s << "  " << label.paddedRight (' ', 18)
          << column (formatDecibels (in), 8) << " " << unit.paddedRight (' ', 5)
          << column (formatDecibels (out), 8) << " " << unit << "\n";
    }

    /** The table's heading and its four loudness lines, input against output. */
    void textLoudnessRows (juce::String& s, const LoudnessSummary& in, const LoudnessSummary& out)
    {
        // Eighteen spaces line up with the labels, and the six spaces stand for the gap and the
        // five-character unit before the output column.
        s << "  " << juce::String().paddedRight (' ', 18) << column ("input", 8) << "      " << column ("output", 8) << "\n";
        textRow (s, "integrated", in.integratedLufs, out.integratedLufs, "LUFS");
        textRow (s, "loudness range", in.loudnessRangeLu, out.loudnessRangeLu, "LU");
        textRow (s, "sample peak", in.samplePeakDbfs, out.samplePeakDbfs, "dBFS");
        textRow (s, "true peak", in.truePeakDbtp, out.truePeakDbtp, "dBTP");
    }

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

    juce::String albumHeading (const AlbumSummary& a, const juce::String& name)
    {
        // An empty name gives "album of 3 tracks"; a single track takes the singular.
        return "ondrel-render: album " + (name.isNotEmpty() ? name + " " : juce::String()) + "of "
             + juce::String (a.numTracks) + (a.numTracks == 1 ? " track" : " tracks") + "\n\n";
    }
} // namespace

juce::String formatTextReport (const RenderResult& r, const ReportNames& names, const std::vector<StreamingService>& services)
{
    // Length in samples over the sample rate, e.g. 7,938,000 samples at 44,100 Hz give 180.0 s.
    const auto seconds = static_cast<double> (r.lengthInSamples) / r.sampleRate;

    juce::String s;
    s << "ondrel-render: " << names.input << " -> " << names.output << "\n"
      << "  " << juce::String (r.sampleRate, 0) << " Hz, " << (r.numChannels == 1 ? "mono" : "stereo")
      << ", " << juce::String (seconds, 1) << " s, power " << (r.powerOn ? "on" : "off")
      << ", block " << r.blockSize << ", latency " << r.latencySamples << " samples (removed)\n\n";

    textLoudnessRows (s, r.input, r.output);
    s << "\n";

    if (r.powerOn)
        s << "  leveler gain at end      " << formatDecibels (r.levelerGainDb, true) << " dB\n"
          << "  deepest limiter action   " << formatDecibels (r.maxLimiterReductionDb) << " dB of gain reduction\n";
    else
        s << "  power off: the output is the input, delayed by the latency (removed); nothing applied\n";

    if (names.plot.isNotEmpty())
        s << "  plot                     " << names.plot << "\n";

    if (r.warning.isNotEmpty())
        s << "  warning                  " << r.warning << "\n";

    // A loudness note ends the report here, in place of the streaming table.
    if (const auto note = loudnessNote (r); note.isNotEmpty())
        return s << "  loudness                 " << note << ": no streaming preview\n";

    s << "\n"
      << streamingTable (r.input.integratedLufs, r.output.integratedLufs, services);
    return s;
}

juce::String formatTextAnalysis (const RenderResult& r, const ReportNames& names, const std::vector<StreamingService>& services)
{
    juce::String s;
    s << "ondrel-render: " << names.input << " (analysed)\n"
      << "  " << juce::String (r.sampleRate, 0) << " Hz, " << (r.numChannels == 1 ? "mono" : "stereo")
      << ", " << juce::String (static_cast<double> (r.lengthInSamples) / r.sampleRate, 1) << " s\n\n";
    textInputRows (s, r.input);

    // The blank line is added only when a warning or note follows it.
    if (r.warning.isNotEmpty() || loudnessNote (r).isNotEmpty())
        s << "\n";

    if (r.warning.isNotEmpty())
        s << "  warning                  " << r.warning << "\n";

    if (const auto note = loudnessNote (r); note.isNotEmpty())
        return s << "  loudness                 " << note << ": no streaming preview\n";

    // The output column is left out, so the 0.0 passed for output loudness is never shown.
    return s + "\n" + streamingTable (r.input.integratedLufs, 0.0, services, false);
}

juce::String formatTextAnalysisAlbum (const AlbumSummary& a, const std::vector<StreamingService>& services, const juce::String& name)
{
    auto s = albumHeading (a, name);
    textInputRows (s, a.input);
    // In analysis the spread line shows only the input's spread across the album's tracks.
    textInputRow (s, "track spread", a.input.spreadLu, "LU");
    return s + "\n" + streamingTable (a.input.integratedLufs, 0.0, services, false);
}

juce::String formatTextAlbum (const AlbumSummary& a, const std::vector<StreamingService>& services, const juce::String& name)
{
    auto s = albumHeading (a, name);

    textLoudnessRows (s, a.input, a.output);
    // The spread line reuses the loudness row layout, so it lines up with the four rows above it.
    textRow (s, "track spread", a.input.spreadLu, a.output.spreadLu, "LU");
    s << "\n"
      << streamingTable (a.input.integratedLufs, a.output.integratedLufs, services);
    return s;
}

} // namespace ondrel::render
