#pragma once

#include "render/core/Status.h"

namespace ondrel::render
{

/** Refuses an output path in /dev, where a name such as /dev/stdout.wav would
    make a regular file among the devices; the failure names it as `shownAs`.
*/
Status checkNotAmongDevices (const juce::File& file, const juce::String& shownAs);

/** Fails when the standard output cannot take audio (it is a terminal). */
Status checkStandardOutputTakesAudio();

} // namespace ondrel::render
