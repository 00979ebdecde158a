#pragma once

#include "render/report/Report.h"
#include "render/core/StreamingPreview.h"

namespace ondrel::render
{

/** The text report of a batch: every track, the skipped ones, the albums, and what failed or never started of `numJobs`. */
juce::String formatTextBatch (const BatchReport&, size_t numJobs, const std::vector<StreamingService>&);

} // namespace ondrel::render
