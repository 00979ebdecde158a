#pragma once

#include "render/report/CatalogueSummary.h"

namespace ondrel::render
{

/** What makes a track of a catalogue need a listen; the page states these rules. */
namespace listen
{
    inline constexpr double heavyLimitingDb = 10.0;    // the limiter's deepest action beyond this
    inline constexpr double rangeCollapseShare = 0.4;  // loudness range out under this share of the range in...
    inline constexpr double rangeCollapseFromLu = 6.0; // ...where the range in is over this
} // namespace listen

/** Why a track needs a listen, one short phrase per reason; empty when it does not. */
juce::StringArray listenReasons (const SummaryTrack&);

/** The summary of a catalogue as one self-contained page: the overview, histograms of
    output loudness, true peak and loudness-range change as inline SVG, and a table of
    every track that its one inline script (allowed by its hash, nothing else) sorts and
    filters, the tracks that need a listen first.
*/
juce::String formatCatalogueHtml (const CatalogueSummary&);

} // namespace ondrel::render
