#pragma once

#include <array>
#include <cmath>

namespace ondrel
{

/** Second-order section in transposed direct form II, state for two channels. */
struct Biquad
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double z1[2] {};
    double z2[2] {};

    double process (int channel, double x) noexcept
    {
        const auto y = b0 * x + z1[channel];
        z1[channel] = (b1 * x - a1 * y) + z2[channel];
        z2[channel] = b2 * x - a2 * y;
        return y;
    }
};

/** First-order all-pass section in direct form I, state for two channels. */
struct AllpassSection
{
    double coef = 0.0;
    double x1[2] {};
    double y1[2] {};

    double process (int channel, double x) noexcept
    {
        const auto y = (coef * x + x1[channel]) - coef * y1[channel];
        x1[channel] = x;
        y1[channel] = y;
        return y;
    }
};

/** The 30 Hz rumble filter and the three-section phase rotator in the audio path,
    plus the 120 Hz high-pass that feeds the leveler's detector.
*/
class ConditioningFilters
{
public:
    static constexpr double rumbleCutoffHz = 30.0;
    static constexpr double detectorCutoffHz = 120.0;

    /** pi times the rotator's break frequencies 200, 340 and 560 Hz: the tangent of
        this over the sample rate gives each first-order section's coefficient.
    */
    static constexpr double rotatorBreakConstants[] { 628.3185307179587, 1068.1415022205297, 1759.291886010284 };

    /** Butterworth-response second-order high-pass; clears the section's state. */
    static void hpf2 (Biquad& section, double cutoff, double sampleRate) noexcept;

    void prepare (double sampleRate) noexcept;

    /** Runs one sample of one channel: returns the rotator's output and folds the
        absolute detector output into detectorValue.
    */
    float process (int channel, float input, float& detectorValue) noexcept
    {
        auto v = static_cast<float> (rumbleFilter.process (channel, input));

        for (auto& section : rotator)
            v = static_cast<float> (section.process (channel, v));

        const auto d = std::abs (static_cast<float> (detectorFilter.process (channel, v)));

        if (d > detectorValue)
            detectorValue = d;

        return v;
    }

    /** Runs a stretch of one channel; detector[] receives the absolute detector
        outputs. Non-finite input samples enter the filters as silence.
    */
    void processMono (float* samples, float* detector, int length) noexcept;

    /** The same for two channels at once, both in lock-step through the same
        arithmetic; detector[] receives the larger of the two absolute outputs.
    */
    void processStereo (float* left, float* right, float* detector, int length) noexcept;

    Biquad rumbleFilter, detectorFilter;
    std::array<AllpassSection, 3> rotator;
};

} // namespace ondrel
