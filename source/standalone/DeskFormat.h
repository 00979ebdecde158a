#pragma once

#include <juce_core/juce_core.h>

namespace ondrel::desk
{

/** A position or a length as m:ss, the minutes counting on past the hour (75:00). */
juce::String minutesAndSeconds (double seconds);

/** A sample rate in kHz: "44.1 kHz", "48 kHz". */
juce::String formatRate (double rate);

} // namespace ondrel::desk
