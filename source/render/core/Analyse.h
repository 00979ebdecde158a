#pragma once

#include "render/core/RenderOutcome.h"
#include "render/core/Renderer.h"

namespace ondrel::render
{

/** Measures an input without rendering it (--analyse): the file is opened and
    checked as for a render, decoded once and run through the input meter only.
    Fills the input side of the result (and its meter state, for album figures);
    the output side stays empty. A damaged input is measured as far as it decodes:
    done, and said in result.warning.
*/
RenderOutcome analyseFile (const juce::File&, const juce::String& shownAs, const RenderOptions&, RenderResult&);

} // namespace ondrel::render
