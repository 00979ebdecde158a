/*
 * Combines rendered tracks into album figures, computed separately for input and output. Each peak
 * is the highest value among the tracks. Integrated loudness and loudness range are gated over the
 * meter states of all tracks pooled as one programme. Spread is the gap between the loudest and
 * quietest finite integrated loudness.
 */
#include "render/core/Album.h"

#include <algorithm>
#include <cmath>

namespace ondrel::render
{

namespace
{
    AlbumSide measureSide (const std::vector<const RenderResult*>& tracks, bool input)
    {
        AlbumSide side;
        std::vector<const LoudnessBlocks*> programmes;
        auto loudest = -HUGE_VAL, quietest = HUGE_VAL;

        for (const auto* track : tracks)
        {
            const auto& summary = input ? track->input : track->output;
            const auto& state = input ? track->inputMeterState : track->outputMeterState;

            // A track without a meter state still counts toward peaks and spread, but not toward
            // the pooled loudness.
            if (state != nullptr)
                programmes.push_back (state.get());

            side.samplePeakDbfs = std::max (side.samplePeakDbfs, summary.samplePeakDbfs);
            side.truePeakDbtp = std::max (side.truePeakDbtp, summary.truePeakDbtp);

            if (std::isfinite (summary.integratedLufs))
            {
                loudest = std::max (loudest, summary.integratedLufs);
                quietest = std::min (quietest, summary.integratedLufs);
            }
        }

        // If no track has a finite loudness, loudest stays -inf and quietest stays +inf, so spread
        // stays 0; a single track gives 0.
        if (loudest >= quietest)
            side.spreadLu = loudest - quietest;

        if (! programmes.empty())
        {
            side.integratedLufs = integratedLoudness (programmes);
            side.loudnessRangeLu = loudnessRange (programmes);
        }

        return side;
    }
} // namespace

AlbumSummary measureAlbum (const std::vector<const RenderResult*>& tracks)
{
    AlbumSummary album;
    album.numTracks = static_cast<int> (tracks.size());
    album.input = measureSide (tracks, true);
    album.output = measureSide (tracks, false);
    return album;
}

} // namespace ondrel::render
