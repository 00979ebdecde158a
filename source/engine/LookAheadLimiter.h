#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ondrel
{

/** Minimum of the last `size` values pushed (and of 1.0, the window's fill value).
    A monotonic queue gives the same minimum as scanning the whole window, in O(1)
    amortised time per value.
*/
class SlidingMinimum
{
public:
    void prepare (int windowSize);

    float push (float value) noexcept
    {
        const auto index = nextIndex++;

        if (count > 0 && entries[head].index + windowSize <= index)
            popFront();

        while (count > 0 && ! (entries[last()].value < value))
            --count;

        entries[wrap (head + count)] = { value, index };
        ++count;

        const auto front = entries[head].value;
        return front < 1.0f ? front : 1.0f;
    }

private:
    struct Entry
    {
        float value;
        uint64_t index;
    };

    std::size_t wrap (std::size_t position) const noexcept { return position >= entries.size() ? position - entries.size() : position; }
    std::size_t last() const noexcept { return wrap (head + count - 1); }
    void popFront() noexcept { head = wrap (head + 1); --count; }

    std::vector<Entry> entries;
    uint64_t windowSize = 1, nextIndex = 0;
    std::size_t head = 0, count = 0;
};

/** 2 ms look-ahead limiter on the true-peak estimate: window minimum, instant
    attack, release speed from the gain's 1-second average, moving-average
    smoothing and a delay line of the look-ahead length plus 4 samples.
*/
class LookAheadLimiter
{
public:
    void prepare (double sampleRate);

    /** Called once per block before the first instant. */
    void beginBlock() noexcept
    {
        inverseLength = 1.0f / static_cast<float> (lookAheadLength);
    }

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
    float inverseLength = 1.0f;
};

} // namespace ondrel
