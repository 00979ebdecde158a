#pragma once

#include "render/report/CatalogueSummary.h"

namespace ondrel::render
{

/** The summary as CSV: one row per track, per album and for the total. */
juce::String formatSummaryCsv (const CatalogueSummary&);

} // namespace ondrel::render
