#pragma once

#include "Renderer.h"

#include <vector>

namespace ondrel::render
{

/** Loudness of several tracks taken together, on one side (input or output). */
struct AlbumSide
{
    double integratedLufs = -HUGE_VAL; // gated over all tracks as one programme
    double loudnessRangeLu = 0.0;
    double samplePeakDbfs = -HUGE_VAL; // the highest of the tracks
    double truePeakDbtp = -HUGE_VAL;
    double spreadLu = 0.0; // loudest minus quietest track (silent tracks left out)
};

struct AlbumSummary
{
    int numTracks = 0;
    AlbumSide input, output;
};

/** Album figures of rendered tracks, through libebur128's functions over several meter states. */
AlbumSummary measureAlbum (const std::vector<const RenderResult*>& tracks);

} // namespace ondrel::render
