#pragma once

#include <juce_core/juce_core.h>

namespace ondrel::render
{

/** Refuses an output that is not a regular file (a device, a pipe, a socket) or
    that would land among the system's devices (/dev); returns an error message
    naming it as `shownAs`, or an empty string.
*/
juce::String checkOutputIsRegularFile (const juce::File& file, const juce::String& shownAs);

} // namespace ondrel::render
