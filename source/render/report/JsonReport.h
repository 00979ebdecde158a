#pragma once

#include "render/report/Report.h"
#include "render/report/ReportFormat.h"
#include "render/core/StreamingPreview.h"

namespace ondrel::render
{

/** A track as the JSON report gives it: with --analyse every output figure is none, with the power off nothing applied. */
json::Track describeTrack (const RenderResult&, const ReportNames&, const std::vector<StreamingService>&,
                           const TrackPlace& = {}, bool analyseOnly = false);

/** A batch as the JSON report gives it: the tracks, the failures, the skipped tracks and the albums. */
json::Batch describeBatch (const BatchReport&, const std::vector<StreamingService>&);

/** The JSON report of one render. */
juce::String formatJsonReport (const RenderResult&, const ReportNames&, const std::vector<StreamingService>&);

/** A batch as one JSON document. With --analyse, every output figure is null. */
juce::String formatJsonBatch (const BatchReport&, const std::vector<StreamingService>&);

} // namespace ondrel::render
