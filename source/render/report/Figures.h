#pragma once

#include "render/core/Renderer.h"

namespace ondrel::render
{

/** "-inf" for silence, else the value with one decimal and an explicit sign where asked. */
juce::String formatDecibels (double value, bool withSign = false);

/** Why a track has no loudness, or an empty string when it has one (silence reads -inf). */
juce::String loudnessNote (const RenderResult&);

} // namespace ondrel::render
