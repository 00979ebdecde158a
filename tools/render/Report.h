#pragma once

#include "Renderer.h"

namespace ondrel::render
{

struct ReportNames
{
    juce::String input;    // the input file, or a description of the demo programme
    juce::String output;
    juce::String plot;     // empty without a plot
};

juce::String formatTextReport (const RenderResult&, const ReportNames&);
juce::String formatJsonReport (const RenderResult&, const ReportNames&);

/** "-inf" for silence, else the value with one decimal and an explicit sign where asked. */
juce::String formatDecibels (double value, bool withSign = false);

} // namespace ondrel::render
