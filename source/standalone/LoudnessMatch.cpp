#include "LoudnessMatch.h"

#include <cmath>

void LoudnessMatch::start (const juce::File& file)
{
    stop();
    song = file;
    measurement = {};
    launch();
}

float LoudnessMatch::gainFor (const ondrel::desk::Measurement& m) noexcept
{
    const auto difference = m.master.integratedLufs - m.input.integratedLufs;
    return std::isfinite (difference) ? static_cast<float> (difference) : 0.0f;
}

juce::String LoudnessMatch::work()
{
    auto result = ondrel::desk::measure (
        song, [this] (juce::int64 done, juce::int64 total) { setProgress (done, total); }, cancelled);
    measurement = std::move (result);
    return measurement.error;
}
