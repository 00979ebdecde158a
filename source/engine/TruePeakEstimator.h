#pragma once

#include <cmath>

namespace ondrel
{

/** Four-times oversampled peak estimate: three interpolated points between the
    samples 4 and 3 periods back, plus those two samples, over both channels.
*/
class TruePeakEstimator
{
public:
    static constexpr int numPhases = 3;
    static constexpr int numTaps = 8;

    void prepare() noexcept;

    /** Pushes the driven samples of one instant and returns the linked estimate. */
    float process (const float* samples, int numChannels) noexcept
    {
        auto m = 0.0f;

        for (auto ch = 0; ch < numChannels; ++ch)
        {
            auto* h = history[ch];

            for (auto i = 0; i < numTaps - 1; ++i)
                h[i] = h[i + 1];

            h[numTaps - 1] = samples[ch];

            float phaseSums[numPhases];

            for (auto k = 0; k < numPhases; ++k)
            {
                auto sum = 0.0f;

                for (auto n = 0; n < numTaps; ++n)
                    sum += kernel[k][n] * h[n];

                phaseSums[k] = sum;
            }

            // a NaN candidate never replaces m
            const float candidates[] { std::abs (h[3]), std::abs (h[4]),
                                       std::abs (phaseSums[0]), std::abs (phaseSums[1]), std::abs (phaseSums[2]) };

            for (auto candidate : candidates)
                if (m < candidate)
                    m = candidate;
        }

        return m;
    }

    float kernel[numPhases][numTaps] {};
    float history[2][numTaps] {};
};

} // namespace ondrel
