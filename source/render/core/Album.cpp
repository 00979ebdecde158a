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
        std::vector<ebur128_state*> states;
        auto loudest = -HUGE_VAL, quietest = HUGE_VAL;

        for (const auto* track : tracks)
        {
            const auto& summary = input ? track->input : track->output;
            const auto& state = input ? track->inputMeterState : track->outputMeterState;

            if (state != nullptr)
                states.push_back (state.get());

            side.samplePeakDbfs = std::max (side.samplePeakDbfs, summary.samplePeakDbfs);
            side.truePeakDbtp = std::max (side.truePeakDbtp, summary.truePeakDbtp);

            if (std::isfinite (summary.integratedLufs))
            {
                loudest = std::max (loudest, summary.integratedLufs);
                quietest = std::min (quietest, summary.integratedLufs);
            }
        }

        if (loudest >= quietest)
            side.spreadLu = loudest - quietest;

        double value = 0.0;

        if (! states.empty())
        {
            if (ebur128_loudness_global_multiple (states.data(), states.size(), &value) == EBUR128_SUCCESS
                && std::isfinite (value))
                side.integratedLufs = value;

            if (ebur128_loudness_range_multiple (states.data(), states.size(), &value) == EBUR128_SUCCESS)
                side.loudnessRangeLu = value;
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
