#pragma once

#include "render/core/Status.h"

#include <vector>

namespace ondrel::render
{

/** A streaming service's loudness normalisation: the level it plays tracks at. */
struct StreamingService
{
    juce::String name;
    double referenceLufs = -14.0;
    bool downOnly = false; // turns loud tracks down, never quiet ones up
};

/** Typical published default reference levels of common services. */
std::vector<StreamingService> defaultStreamingServices();

/** Applies one "NAME=LUFS" or "NAME=LUFS:down" override: a known name (any case)
    gets the new level, an unknown one is added. Fails with the reason, naming the text.
*/
Status applyStreamingOverride (std::vector<StreamingService>&, const juce::String& text);

/** The gain in dB the service plays a track of this integrated loudness with
    (negative: quieter); NaN for silence.
*/
double playbackGainDb (const StreamingService&, double integratedLufs) noexcept;

} // namespace ondrel::render
