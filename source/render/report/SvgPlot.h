#pragma once

#include "render/core/Renderer.h"

namespace ondrel::render::plot
{

/** The loudness picture of the PNG plot (without its title) as inline SVG, from the
    same layout: four series (input and output short-term loudness, the leveler's
    gain, the limiter's reduction), each one <path class="series ...">, those not
    measured or not applied left out. Colours come from the page's style sheet
    (htmlStyleSheet()); `id` makes the clip paths unique in the page.
*/
juce::String drawSvgPlot (const RenderResult&, bool analyseOnly, const juce::String& id);

/** The CSS custom properties of the plot's colours, from the front panel's palette. */
juce::String svgPaletteProperties();

} // namespace ondrel::render::plot
