#include "Report.h"

#include <cmath>

namespace ondrel::render
{

namespace
{
    // JUCE's JSON writer prints doubles with up to 17 significant digits
    // ("-9.880000000000001"); the report is small enough to write by hand.
    juce::String jsonNumber (double value, int decimals = 2)
    {
        if (! std::isfinite (value))
            return "null";

        const auto scale = std::pow (10.0, decimals);
        auto rounded = std::round (value * scale) / scale;

        if (rounded == 0.0)
            rounded = 0.0;   // no "-0.0"

        return juce::String (rounded, decimals);
    }

    juce::String jsonText (const juce::String& text)
    {
        return juce::JSON::toString (juce::var (text));
    }

    juce::String loudnessObject (const LoudnessSummary& s, const juce::String& indent)
    {
        return "{\n"
             + indent + "  \"integratedLufs\": " + jsonNumber (s.integratedLufs) + ",\n"
             + indent + "  \"loudnessRangeLu\": " + jsonNumber (s.loudnessRangeLu) + ",\n"
             + indent + "  \"samplePeakDbfs\": " + jsonNumber (s.samplePeakDbfs) + ",\n"
             + indent + "  \"truePeakDbtp\": " + jsonNumber (s.truePeakDbtp) + "\n"
             + indent + "}";
    }

    juce::String column (const juce::String& text, int width)
    {
        return text.paddedLeft (' ', width);
    }
}

juce::String formatDecibels (double value, bool withSign)
{
    if (std::isnan (value))
        return "n/a";

    if (! std::isfinite (value))
        return value < 0.0 ? "-inf" : "+inf";

    auto rounded = std::round (value * 10.0) / 10.0;

    if (rounded == 0.0)
        rounded = 0.0;   // no "-0.0"

    const auto text = juce::String (rounded, 1);
    return withSign && rounded >= 0.0 ? "+" + text : text;
}

juce::String formatTextReport (const RenderResult& r, const ReportNames& names)
{
    const auto seconds = (double) r.lengthInSamples / r.sampleRate;

    juce::String s;
    s << "ondrel-render: " << names.input << " -> " << names.output << "\n"
      << "  " << juce::String (r.sampleRate, 0) << " Hz, " << (r.numChannels == 1 ? "mono" : "stereo")
      << ", " << juce::String (seconds, 1) << " s, power " << (r.powerOn ? "on" : "off")
      << ", block " << r.blockSize << ", latency " << r.latencySamples << " samples (removed)\n\n";

    auto row = [&s] (const juce::String& label, double in, double out, const juce::String& unit)
    {
        s << "  " << label.paddedRight (' ', 18)
          << column (formatDecibels (in), 8) << " " << unit.paddedRight (' ', 5)
          << column (formatDecibels (out), 8) << " " << unit << "\n";
    };

    s << "  " << juce::String().paddedRight (' ', 18) << column ("input", 8) << "      " << column ("output", 8) << "\n";
    row ("integrated", r.input.integratedLufs, r.output.integratedLufs, "LUFS");
    row ("loudness range", r.input.loudnessRangeLu, r.output.loudnessRangeLu, "LU");
    row ("sample peak", r.input.samplePeakDbfs, r.output.samplePeakDbfs, "dBFS");
    row ("true peak", r.input.truePeakDbtp, r.output.truePeakDbtp, "dBTP");
    s << "\n"
      << "  leveler gain at end      " << formatDecibels (r.levelerGainDb, true) << " dB\n"
      << "  deepest limiter action   " << formatDecibels (r.maxLimiterReductionDb) << " dB of gain reduction\n";

    if (names.plot.isNotEmpty())
        s << "  plot                     " << names.plot << "\n";

    return s;
}

juce::String formatJsonReport (const RenderResult& r, const ReportNames& names)
{
    juce::String s;
    s << "{\n"
      << "  \"input\": " << jsonText (names.input) << ",\n"
      << "  \"output\": " << jsonText (names.output) << ",\n"
      << "  \"plot\": " << (names.plot.isNotEmpty() ? jsonText (names.plot) : juce::String ("null")) << ",\n"
      << "  \"sampleRate\": " << jsonNumber (r.sampleRate, 0) << ",\n"
      << "  \"channels\": " << r.numChannels << ",\n"
      << "  \"lengthSamples\": " << juce::String (r.lengthInSamples) << ",\n"
      << "  \"durationSeconds\": " << jsonNumber ((double) r.lengthInSamples / r.sampleRate, 3) << ",\n"
      << "  \"power\": " << (r.powerOn ? "true" : "false") << ",\n"
      << "  \"blockSize\": " << r.blockSize << ",\n"
      << "  \"latencySamples\": " << r.latencySamples << ",\n"
      << "  \"loudness\": {\n"
      << "    \"input\": " << loudnessObject (r.input, "    ") << ",\n"
      << "    \"output\": " << loudnessObject (r.output, "    ") << "\n"
      << "  },\n"
      << "  \"levelerGainDb\": " << jsonNumber (r.levelerGainDb) << ",\n"
      << "  \"limiterReductionMaxDb\": " << jsonNumber (r.maxLimiterReductionDb) << "\n"
      << "}\n";
    return s;
}

} // namespace ondrel::render
