#include "Report.h"

#include <cmath>

namespace ondrel::render
{

namespace
{
    juce::var jsonNumber (double value)
    {
        if (! std::isfinite (value))
            return {};

        return std::round (value * 100.0) / 100.0;
    }

    juce::var loudnessObject (const LoudnessSummary& s)
    {
        auto* o = new juce::DynamicObject();
        o->setProperty ("integratedLufs", jsonNumber (s.integratedLufs));
        o->setProperty ("loudnessRangeLu", jsonNumber (s.loudnessRangeLu));
        o->setProperty ("samplePeakDbfs", jsonNumber (s.samplePeakDbfs));
        o->setProperty ("truePeakDbtp", jsonNumber (s.truePeakDbtp));
        return juce::var (o);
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
    auto* root = new juce::DynamicObject();
    root->setProperty ("input", names.input);
    root->setProperty ("output", names.output);
    root->setProperty ("plot", names.plot.isNotEmpty() ? juce::var (names.plot) : juce::var());
    root->setProperty ("sampleRate", r.sampleRate);
    root->setProperty ("channels", r.numChannels);
    root->setProperty ("lengthSamples", r.lengthInSamples);
    root->setProperty ("durationSeconds", jsonNumber ((double) r.lengthInSamples / r.sampleRate));
    root->setProperty ("power", r.powerOn);
    root->setProperty ("blockSize", r.blockSize);
    root->setProperty ("latencySamples", r.latencySamples);

    auto* loudness = new juce::DynamicObject();
    loudness->setProperty ("input", loudnessObject (r.input));
    loudness->setProperty ("output", loudnessObject (r.output));
    root->setProperty ("loudness", juce::var (loudness));

    root->setProperty ("levelerGainDb", jsonNumber (r.levelerGainDb));
    root->setProperty ("limiterReductionMaxDb", jsonNumber (r.maxLimiterReductionDb));

    return juce::JSON::toString (juce::var (root), false) + "\n";
}

} // namespace ondrel::render
