#pragma once

#include "render/core/Renderer.h"

#include <vector>

namespace ondrel::render
{

/** Loudness of several tracks taken together, on one side (input or output):
    integrated loudness and range gated over all tracks as one programme, the
    highest of the tracks' peaks, and the spread between the loudest and the
    quietest track (silent tracks left out).
*/
struct AlbumSide : LoudnessSummary
{
    double spreadLu = 0.0;
};

struct AlbumSummary
{
    int numTracks = 0;
    AlbumSide input, output;
};

/** Album figures of rendered tracks: the loudness gated over all the tracks' blocks
    together, the peaks as the highest of the tracks' own. */
AlbumSummary measureAlbum (const std::vector<const RenderResult*>& tracks);

} // namespace ondrel::render
