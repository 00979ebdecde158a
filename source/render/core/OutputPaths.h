#pragma once

#include <juce_core/juce_core.h>

namespace ondrel::render
{

/** Refuses an output path in /dev, where a name such as /dev/stdout.wav would
    make a regular file among the devices; returns an error message naming it as
    `shownAs`, or an empty string.
*/
juce::String checkNotAmongDevices (const juce::File& file, const juce::String& shownAs);

/** Why standard output cannot take audio (it is a terminal), or an empty string. */
juce::String checkStandardOutputTakesAudio();

} // namespace ondrel::render
