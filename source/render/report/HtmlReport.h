#pragma once

#include "render/report/Report.h"
#include "render/report/ReportFormat.h"
#include "render/core/RenderFile.h"
#include "render/core/StreamingPreview.h"

namespace ondrel::render
{

/** The report of one render as a self-contained HTML page: the JSON report's
    figures and the loudness picture (drawn from the render's curves) as inline SVG.
    It loads nothing: no scripts, fonts or images (its content security policy forbids them).
*/
juce::String formatHtmlReport (const json::Track&, const RenderResult&);

/** A batch's page: each track as formatHtmlReport() gives it (`renders` in the order of
    the batch's tracks), the failed and skipped tracks, and the figures of each album.
*/
juce::String formatHtmlBatch (const json::Batch&, const std::vector<const RenderResult*>& renders);

/** Writes the page as UTF-8; false when the stream refused it. */
bool writeHtml (const juce::String& page, juce::OutputStream&);

/** The page of a single render as its extra output: `name` as the user wrote it. */
ExtraOutput htmlOutput (const juce::File&, const juce::String& name, const ReportNames&, const std::vector<StreamingService>&);

} // namespace ondrel::render
