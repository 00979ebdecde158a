#pragma once

#include <cmath>
#include <vector>

namespace ondrel
{

/** Holds the unprocessed input for exactly as long as the processed path is late. */
class DryDelay
{
public:
    void prepare (int length);

    /** Stores one instant's input and returns (in drySamples) the input of
        dryLength instants earlier; folds the input's magnitude into peak.
    */
    void process (const float* input, float* drySamples, int numChannels, float& peak) noexcept
    {
        drySamples[0] = drySamples[1] = 0.0f;

        for (auto ch = 0; ch < numChannels; ++ch)
        {
            auto& slot = dryBuffer[ch][static_cast<size_t> (dryIndex)];
            drySamples[ch] = slot;
            slot = input[ch];

            const auto magnitude = std::abs (input[ch]);

            if (magnitude > peak)
                peak = magnitude;
        }

        if (++dryIndex >= dryLength)
            dryIndex = 0;
    }

    std::vector<float> dryBuffer[2];
    int dryLength = 0;
    int dryIndex = 0;
};

} // namespace ondrel
