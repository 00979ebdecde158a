/*
 * Formats times as m:ss and sample rates in kHz for display.
 */
#include "DeskFormat.h"

#include <cmath>

namespace ondrel::desk
{

juce::String minutesAndSeconds (double seconds)
{
    const auto s = juce::jmax (0, static_cast<int> (seconds));
    return juce::String (s / 60) + ":" + juce::String (s % 60).paddedLeft ('0', 2);
}

juce::String formatRate (double rate)
{
    // 44100 gives "44.1 kHz" and 48000 gives "48 kHz".
    return juce::String (rate / 1000.0, std::fmod (rate, 1000.0) == 0.0 ? 0 : 1) + " kHz";
}

} // namespace ondrel::desk
