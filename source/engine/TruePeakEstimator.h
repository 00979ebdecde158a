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

    /** The estimate interpolates between h[centreTap] and h[centreTap + 1]. */
    static constexpr int centreTap = 3;

    /** Instants from a sample's arrival until it is h[centreTap] and counts in the
        estimate with its own magnitude; the limiter's delay line adds this to its
        look-ahead so that the gain meant for a sample meets it.
    */
    static constexpr int delay = numTaps - 1 - centreTap;

    void prepare() noexcept;

    /** Pushes the driven samples of one instant and returns the linked estimate. */
    float process (const float* samples, int numChannels) noexcept
    {
        auto m = 0.0f;

        for (auto ch = 0; ch < numChannels; ++ch)
        {
            // The history is a ring stored twice over, so h[0..7] is always a
            // contiguous run; each sample is kept in all lanes, ready to multiply.
            auto& oldest = position[ch];
            const auto incoming = Lanes {} + samples[ch];
            history[ch][oldest] = history[ch][oldest + numTaps] = incoming;
            oldest = oldest == numTaps - 1 ? 0 : oldest + 1;
            const auto* h = history[ch] + oldest;

            // The three phases side by side in one vector: every lane still adds
            // its taps one by one in tap order.
            Lanes sums {};

            for (auto n = 0; n < numTaps; ++n)
                sums = sums + tapLanes[n] * h[n];

            // a NaN candidate never replaces m
            const float candidates[] { std::abs (h[centreTap][0]), std::abs (h[centreTap + 1][0]),
                                       std::abs (sums[0]), std::abs (sums[1]), std::abs (sums[2]) };

            for (auto candidate : candidates)
                if (m < candidate)
                    m = candidate;
        }

        return m;
    }

    /** Entry n of a channel's history: 0 the oldest, 7 the newest sample. */
    float historySample (int channel, int n) const noexcept { return history[channel][position[channel] + n][0]; }

    float kernel[numPhases][numTaps] {};

private:
    using Lanes = float __attribute__ ((vector_size (16)));

    Lanes tapLanes[numTaps] {}; // tap n of phases 1, 2, 3 (and an unused lane)
    Lanes history[2][2 * numTaps] {};
    int position[2] {};
};

} // namespace ondrel
