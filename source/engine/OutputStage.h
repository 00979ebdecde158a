#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace ondrel
{

/** Crossfade between the processed and the dry signal over 20 ms, and at full
    processed gain TPDF dither, noise shaping below 50 kHz and rounding to 24 bits.
*/
class OutputStage
{
public:
    static constexpr int shapingTaps = 9;

    /** Wannamaker's nine-tap F-weighted error-feedback filter (psychoacoustically
        optimal noise shaping, designed for 44.1 kHz): the error spectrum follows the
        ear's threshold curve, about -12 dB at 0 Hz, lowest near 3 kHz and +27 dB at
        half of 44.1 kHz. Used for every rate below shapingRateLimit.
    */
    static constexpr double shapingCoefficients[shapingTaps] { 2.412, -3.37, 3.937, -4.174, 3.353,
                                                               -2.205, 1.281, -0.569, 0.0847 };
    static constexpr double shapingRateLimit = 50000.0;

    static constexpr float quantisationSteps = 8388608.0f; // 2^23: 24-bit steps of [-1, 1)
    static constexpr double crossfadeSeconds = 0.02;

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
            if (numChannels == 2 && noiseShapingOrder > 0 && errorPosition[0] == errorPosition[1])
                quantiseShapedPair (samples);
            else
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
        if (! (std::abs (v) < 4503599627370496.0)) // 2^52 and above are integers already; NaN stays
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

        // Shaping always uses all nine taps. The errors are stored twice, so the
        // taps read a contiguous run.
        auto& position = errorPosition[ch];
        const auto* errors = errorHistory[position];
        auto s = 0.0;

        for (auto j = 0; j < shapingTaps; ++j)
            s += noiseShapingCoefficients[j] * errors[2 * j + ch];

        const auto u = x - s;
        const auto y = roundHalfAway ((d + u) * inverseStep) * q;

        position = position == 0 ? shapingTaps - 1 : position - 1;
        errorHistory[position][ch] = errorHistory[position + shapingTaps][ch] = y - u;

        return static_cast<float> (y);
    }

    /** Both channels through the shaped quantiser side by side, for when their
        error positions agree: each lane does exactly the arithmetic of quantise().
    */
    void quantiseShapedPair (float* samples) noexcept
    {
        using Pair = double __attribute__ ((vector_size (16)));
        using Bits = uint64_t __attribute__ ((vector_size (16)));
        using Whole = int32_t __attribute__ ((vector_size (8)));

        const auto q = quantisationStep;
        const auto r1 = ditherRandom.nextFloat(), r2 = ditherRandom.nextFloat();
        const auto r3 = ditherRandom.nextFloat(), r4 = ditherRandom.nextFloat();
        const Pair d { static_cast<double> ((r1 - r2) * q), static_cast<double> ((r3 - r4) * q) };
        const Pair x { static_cast<double> (samples[0]), static_cast<double> (samples[1]) };

        const auto position = errorPosition[0];
        Pair s {};

        for (auto j = 0; j < shapingTaps; ++j)
        {
            Pair errors;
            std::memcpy (&errors, errorHistory[position + j], sizeof (errors));
            s = s + noiseShapingCoefficients[j] * errors;
        }

        const auto u = x - s;
        const auto v = (d + u) * inverseStep;

        const Bits signBit { 0x8000000000000000ull, 0x8000000000000000ull };
        const auto sign = __builtin_bit_cast(Bits, v) & signBit;
        const auto magnitude = __builtin_bit_cast(Bits, v) & ~signBit;
        const auto inRange = __builtin_bit_cast(Pair, magnitude) < 2147483647.0;

        Pair rounded;

        if (inRange[0] && inRange[1])
        {
            // trunc (v + copysign (0.49999999999999994, v)), then the sign of v
            const auto half = 0.49999999999999994;
            const auto halfBits = Bits {} + __builtin_bit_cast(uint64_t, half);
            const auto towardZero = v + __builtin_bit_cast(Pair, halfBits | sign);
            const auto truncated = __builtin_convertvector(__builtin_convertvector(towardZero, Whole), Pair);
            rounded = __builtin_bit_cast(Pair, __builtin_bit_cast(Bits, truncated) | sign);
        }
        else
        {
            rounded = Pair { roundHalfAway (v[0]), roundHalfAway (v[1]) };
        }

        const auto y = rounded * static_cast<double> (q);
        const auto error = y - u;

        const auto next = position == 0 ? shapingTaps - 1 : position - 1;
        std::memcpy (errorHistory[next], &error, sizeof (error));
        std::memcpy (errorHistory[next + shapingTaps], &error, sizeof (error));
        errorPosition[0] = errorPosition[1] = next;

        samples[0] = static_cast<float> (y[0]);
        samples[1] = static_cast<float> (y[1]);
    }

    double noiseShapingCoefficients[shapingTaps] {};
    int noiseShapingOrder = 0;
    double errorHistory[2 * shapingTaps][2] {}; // [i][channel], stored twice over
    int errorPosition[2] {};
    juce::Random ditherRandom { 24301 };
    float quantisationStep = 1.0f;
    double inverseStep = 1.0;
    float crossfadeGain = 1.0f;
    float crossfadeStep = 0.0f;
};

} // namespace ondrel
