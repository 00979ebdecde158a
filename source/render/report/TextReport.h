#pragma once

#include "render/report/Report.h"
#include "render/core/StreamingPreview.h"

namespace ondrel::render
{

/** The text report of one render: the figures in and out, what was applied, the streaming preview. */
juce::String formatTextReport (const RenderResult&, const ReportNames&, const std::vector<StreamingService>&);

/** The text report of a track measured with --analyse: the input side only. */
juce::String formatTextAnalysis (const RenderResult&, const ReportNames&, const std::vector<StreamingService>&);

/** The album part of a batch's text report (the tracks' reports come before it); `name` names an album folder. */
juce::String formatTextAlbum (const AlbumSummary&, const std::vector<StreamingService>&, const juce::String& name = {});

/** The text report of an album measured with --analyse. */
juce::String formatTextAnalysisAlbum (const AlbumSummary&, const std::vector<StreamingService>&, const juce::String& name = {});

} // namespace ondrel::render
