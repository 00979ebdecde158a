#pragma once

#include "render/core/RenderFile.h"

#include <juce_graphics/juce_graphics.h>

namespace ondrel::render
{

/** Draws input and output short-term loudness with their integrated
    loudness, the leveler's gain and the limiter's gain reduction over time,
    in the colours of the front panel.
*/
juce::Image drawLoudnessPlot (const RenderResult&, const juce::String& title);

/** Encodes the image as PNG; false on failure. */
bool writePng (const juce::Image&, juce::OutputStream&);

/** The plot as a render's extra output: `name` as the user wrote it. */
ExtraOutput plotOutput (const juce::File&, const juce::String& name, const juce::String& title);

} // namespace ondrel::render
