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

            // The three phases side by side in one vector: every lane still adds
            // its taps one by one in tap order.
            Lanes sums {};

            for (auto n = 0; n < numTaps; ++n)
                sums = sums + tapLanes[n] * h[n];

            // a NaN candidate never replaces m
            const float candidates[] { std::abs (h[3]), std::abs (h[4]),
                                       std::abs (sums[0]), std::abs (sums[1]), std::abs (sums[2]) };

            for (auto candidate : candidates)
                if (m < candidate)
                    m = candidate;
        }

        return m;
    }

    float kernel[numPhases][numTaps] {};
    float history[2][numTaps] {};

private:
    using Lanes = float __attribute__ ((vector_size (16)));
    Lanes tapLanes[numTaps] {};   // tap n of phases 1, 2, 3 (and an unused lane)
};

} // namespace ondrel
