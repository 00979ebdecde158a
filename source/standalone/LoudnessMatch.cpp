/*
 * Runs the loudness measurement as a background job and turns its two integrated loudness figures
 * into a gain for listening.
 */
#include "LoudnessMatch.h"

#include <cmath>

namespace ondrel::desk
{

void LoudnessMatch::start (const juce::File& file)
{
    stop();
    song = file;
    measurement = {};
    launch();
}

float LoudnessMatch::gainFor (const Measurement& m) noexcept
{
    const auto difference = m.master.integratedLufs - m.input.integratedLufs;
    // For example, a song at -16.6 and a master at -9.9 give +6.7 dB. A silent side makes the
    // difference non-finite, which gives 0 dB.
    return std::isfinite (difference) ? static_cast<float> (difference) : 0.0f;
}

juce::String LoudnessMatch::work()
{
    auto result = measure (
        song, [this] (juce::int64 done, juce::int64 total) { setProgress (done, total); }, cancelled);
    measurement = std::move (result);
    return measurement.error;
}

} // namespace ondrel::desk
