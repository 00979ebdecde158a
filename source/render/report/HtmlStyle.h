#pragma once

#include <juce_core/juce_core.h>

namespace ondrel::render::html
{

/** The page's style sheet: the front panel's colours on screen, a light page in
    print on A4, with each track on a page of its own, and the plot's parts by class.
*/
juce::String styleSheet();

} // namespace ondrel::render::html
