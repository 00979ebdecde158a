#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstdint>

namespace ondrel
{

/** Crossfade between the processed and the dry signal over 20 ms, and at full
    processed gain TPDF dither, noise shaping below 50 kHz and rounding to 24 bits.
*/
class OutputStage
{
public:
    static constexpr int maxOrder = 9;

    void prepare (double sampleRate, bool powerOn) noexcept;

    /** Moves the crossfade gain one step toward the target (1 on, 0 off). */
    void stepCrossfade (float target) noexcept
    {
        if (crossfadeGain == target)
            return;

        if (target > crossfadeGain)
        {
            const auto sum = crossfadeGain + crossfadeStep;
            crossfadeGain = sum < target ? sum : target;
        }
        else
        {
            const auto difference = crossfadeGain - crossfadeStep;
            crossfadeGain = difference > target ? difference : target;
        }
    }

    /** Produces the final samples of one instant in place. */
    void process (float* samples, const float* drySamples, int numChannels) noexcept
    {
        if (crossfadeGain >= 1.0f)
        {
            for (auto ch = 0; ch < numChannels; ++ch)
                samples[ch] = quantise (ch, samples[ch]);
        }
        else
        {
            const auto m = crossfadeGain;

            for (auto ch = 0; ch < numChannels; ++ch)
                samples[ch] = m * samples[ch] + (1.0f - m) * drySamples[ch];
        }
    }

    /** Rounds to the nearest integer, halves away from zero, keeping the sign
        (a v in (-0.5, 0) gives -0.0). Same results as std::round, without the call.
    */
    static double roundHalfAway (double v) noexcept
    {
        if (! (std::abs (v) < 4503599627370496.0))   // 2^52 and above are integers already; NaN stays
            return v;

        const auto truncated = static_cast<double> (static_cast<int64_t> (v + std::copysign (0.49999999999999994, v)));
        return std::copysign (truncated, v);
    }

    float quantise (int ch, float sample) noexcept
    {
        const auto r1 = ditherRandom.nextFloat();
        const auto r2 = ditherRandom.nextFloat();
        const auto d = static_cast<double> ((r1 - r2) * quantisationStep);
        const auto x = static_cast<double> (sample);
        const auto q = static_cast<double> (quantisationStep);

        // q is a power of two: multiplying by 1/q gives exactly the quotient
        if (noiseShapingOrder <= 0)
            return static_cast<float> (roundHalfAway ((d + x) * inverseStep) * q);

        // errors are stored twice, so the taps read a contiguous run
        const auto order = noiseShapingOrder;
        auto& position = errorPosition[ch];
        const auto* errors = errorHistory[ch] + position;
        auto s = 0.0;

        for (auto j = 0; j < order; ++j)
            s += noiseShapingCoefficients[j] * errors[j];

        const auto u = x - s;
        const auto y = roundHalfAway ((d + u) * inverseStep) * q;

        position = position == 0 ? order - 1 : position - 1;
        errorHistory[ch][position] = errorHistory[ch][position + order] = y - u;

        return static_cast<float> (y);
    }

    double noiseShapingCoefficients[maxOrder] {};
    int noiseShapingOrder = 0;
    double errorHistory[2][2 * maxOrder] {};
    int errorPosition[2] {};
    juce::Random ditherRandom { 24301 };
    float quantisationStep = 1.0f;
    double inverseStep = 1.0;
    float crossfadeGain = 1.0f;
    float crossfadeStep = 0.0f;
};

} // namespace ondrel
