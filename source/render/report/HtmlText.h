#pragma once

#include <juce_core/juce_core.h>

namespace ondrel::render::html
{

/** The text as it may stand in HTML text and in a quoted attribute value: & < > " '
    as character references, and every byte sequence that is not valid UTF-8 and
    every control character but tab and newline as U+FFFD.
*/
juce::String escape (const juce::String&);

/** The text with every byte sequence that is not valid UTF-8 and every control
    character but tab and newline as U+FFFD, as escape() shows it.
*/
juce::String validText (const juce::String&);

/** A number with the given decimals, for coordinates and figures. */
juce::String number (double value, int decimals = 2);

} // namespace ondrel::render::html
