/*
 * Formats decibel values for reports, and explains why a render is too short to have a loudness
 * figure.
 */
#include "render/report/Figures.h"

#include <cmath>

namespace ondrel::render
{

juce::String formatDecibels (double value, bool withSign)
{
    if (std::isnan (value))
        return "n/a";

    if (! std::isfinite (value))
        return value < 0.0 ? "-inf" : "+inf";

    // Rounding to tenths first means -0.04 becomes -0.0, which the next step turns into 0.0, shown
    // as "+0.0" when signed.
    auto rounded = std::round (value * 10.0) / 10.0;

    if (rounded == 0.0)
        rounded = 0.0; // no "-0.0"

    const auto text = juce::String (rounded, 1);
    return withSign && rounded >= 0.0 ? "+" + text : text;
}

juce::String loudnessNote (const RenderResult& r)
{
    if (static_cast<double> (r.lengthInSamples) < r.sampleRate * LoudnessMeter::shortestMeasurableSeconds)
        return "too short to measure loudness (needs " + juce::String (LoudnessMeter::shortestMeasurableSeconds, 1) + " s)";

    return {};
}

} // namespace ondrel::render
