#pragma once

#include "render/report/CatalogueSummary.h"

namespace ondrel::render
{

/** The summary as a table: the counts, each track, each album's figures, then the damaged and failed tracks with their reasons. */
juce::String formatSummaryText (const CatalogueSummary&);

} // namespace ondrel::render
