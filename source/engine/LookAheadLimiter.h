#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ondrel
{

/** Minimum of the last `size` values pushed and of 1.0, the window's fill value:
    the same as scanning the whole window, at a constant cost per value. The
    stream is cut into blocks of the window's size; a window then covers the end
    of the previous block (its suffix minima, worked out once when the block is
    complete) and the start of the current one (a running minimum).
*/
class SlidingMinimum
{
public:
    void prepare (int windowSize);

    float push (float value) noexcept
    {
        const auto offset = position;
        block[offset] = value;
        runningMinimum = value < runningMinimum ? value : runningMinimum;

        auto minimum = runningMinimum;

        if (++position < size)
        {
            const auto tail = previousSuffix[position];
            minimum = tail < minimum ? tail : minimum;
        }
        else
        {
            finishBlock();
        }

        return minimum < 1.0f ? minimum : 1.0f;
    }

private:
    void finishBlock() noexcept
    {
        auto suffix = block[size - 1];
        previousSuffix[size - 1] = suffix;

        for (auto i = size - 1; --i >= 0;)
        {
            suffix = block[i] < suffix ? block[i] : suffix;
            previousSuffix[i] = suffix;
        }

        position = 0;
        runningMinimum = 1.0f;
    }

    std::vector<float> block, previousSuffix;
    int size = 1, position = 0;
    float runningMinimum = 1.0f;
};

/** 2 ms look-ahead limiter on the true-peak estimate: window minimum, instant
    attack, release speed from the gain's 1-second average, moving-average
    smoothing and a delay line of the look-ahead length plus the estimator's delay.
*/
class LookAheadLimiter
{
public:
    static constexpr float ceilingExponent = -0.015f; // -0.3 dB, as a power of ten
    static constexpr double lookAheadSeconds = 0.002;
    static constexpr double fastReleaseSeconds = 0.04;
    static constexpr double slowReleaseSeconds = 0.35000000000000003; // the double one step above 0.35

    void prepare (double sampleRate);

    /** Returns the smoothed gain of one instant from its true-peak estimate. */
    float computeGain (float estimate) noexcept
    {
        const auto request = estimate > ceiling ? ceiling / estimate : 1.0f;
        const auto windowMinimum = requestWindow.push (request);

        if (heldGain > windowMinimum)
        {
            heldGain = windowMinimum;
        }
        else
        {
            const auto c = slowGainAverage > heldGain ? fastReleaseCoef : slowReleaseCoef;
            const auto v = (1.0f - heldGain) * c + heldGain;
            heldGain = v < windowMinimum ? v : windowMinimum;
        }

        slowGainAverage = (1.0f - averagingCoef) * (heldGain - slowGainAverage) + slowGainAverage;

        auto& oldest = averageWindow[static_cast<std::size_t> (averagePosition)];
        const auto w = static_cast<double> (heldGain - oldest) + runningSum;
        runningSum = w;
        oldest = heldGain;

        if (++averagePosition >= lookAheadLength)
        {
            averagePosition = 0;

            // recomputed exactly once per pass, so rounding drift never accumulates
            auto sum = 0.0;

            for (auto value : averageWindow)
                sum += value;

            runningSum = sum;
        }

        auto g = static_cast<float> (w) * inverseLength;

        if (g > 1.0f)
            g = 1.0f;

        if (g < 0.0f)
            g = 0.0f;

        return g;
    }

    /** Delays the driven samples and applies the gain in place. */
    void apply (float* samples, int numChannels, float gain) noexcept
    {
        for (auto ch = 0; ch < numChannels; ++ch)
        {
            auto& slot = delayLines[ch][static_cast<std::size_t> (delayPosition)];
            const auto y = slot;
            slot = samples[ch];
            samples[ch] = y * gain;
        }

        if (++delayPosition >= delayLength)
            delayPosition = 0;
    }

    float ceiling = 1.0f;
    int lookAheadLength = 96;
    float fastReleaseCoef = 0.0f, slowReleaseCoef = 0.0f, averagingCoef = 0.0f;
    float heldGain = 1.0f, slowGainAverage = 1.0f;
    double runningSum = 0.0;
    int averagePosition = 0;
    SlidingMinimum requestWindow;
    std::vector<float> averageWindow;
    std::vector<float> delayLines[2];
    int delayLength = 0, delayPosition = 0;
    float inverseLength = 1.0f; // 1/L in single precision, set with L by prepare()
};

} // namespace ondrel
