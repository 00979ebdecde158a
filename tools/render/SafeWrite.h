#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace ondrel::render
{

/** Writes a whole file through a temporary file beside the target, moved into place
    once synced (SafeFile.h); returns why it could not be, or an empty string.
*/
juce::String writeFileSafely (const juce::File& target, const juce::String& shownAs,
                              const std::function<bool (juce::OutputStream&)>& write);

} // namespace ondrel::render
