/*
 * Runs the audio conditioning chain: a 30 Hz high-pass against rumble, three first-order all-pass
 * sections that rotate phase, and a 120 Hz high-pass whose absolute output becomes the detector
 * signal. prepare() designs every coefficient and clears all state, so it must run before any
 * processing. processMono() feeds each sample through the per-sample process() on channel 0.
 * processStereo() copies the member state into two-lane vector copies, runs both channels
 * together, rounding each stage's output to float as process() does, and writes the state back
 * only after the stretch ends.
 */
#include "ConditioningFilters.h"
#include "Maths.h"

#include <cmath>
#include <iterator>
#include <tuple>

namespace ondrel
{

void ConditioningFilters::hpf2 (Biquad& section, double cutoff, double sampleRate) noexcept
{
    constexpr auto twoPi = 6.283185307179586;
    constexpr auto twoQ = 1.41421356; // Q = 1 / sqrt (2): the Butterworth response

    // Normalised angular frequency: for example, 30 Hz at 48 kHz gives 188.5 / 48000 ≈ 0.003927
    // rad.
    const auto w = (cutoff * twoPi) / sampleRate;
    const auto s = maths::sin (w);
    const auto k = maths::cos (w);
    // alpha = sin(w) / (2Q); with Q = 1/√2, 2Q is √2.
    const auto alpha = s / twoQ;
    const auto a0 = alpha + 1.0;

    // All coefficients are divided by a0 = 1 + alpha so that the recursion's leading coefficient
    // is 1; b0 + b1 + b2 = 0 puts a zero at DC.
    section.b0 = ((1.0 + k) * 0.5) / a0;
    section.b1 = -(1.0 + k) / a0;
    section.b2 = section.b0;
    section.a1 = (-2.0 * k) / a0;
    section.a2 = (1.0 - alpha) / a0;

    // Zeroing the state makes a newly prepared filter start from silence rather than from ringing
    // tuned for the old rate.
    for (auto ch = 0; ch < 2; ++ch)
        section.z1[ch] = section.z2[ch] = 0.0;
}

namespace
{
    using DoublePair = double __attribute__ ((vector_size (16)));
    using FloatPair = float __attribute__ ((vector_size (8)));

    // A sample that is not finite would poison every recursive state downstream.
    float finiteOrSilence (float x) noexcept { return std::isfinite (x) ? x : 0.0f; }

    // Narrows both lanes to float and widens them again, so each stage passes on only float
    // precision, like the static_cast<float> in process().
    DoublePair roundedToFloat (DoublePair v) noexcept
    {
        return __builtin_convertvector(__builtin_convertvector(v, FloatPair), DoublePair);
    }

    struct BiquadPair
    {
        explicit BiquadPair (const Biquad& s)
            : b0 (s.b0),
              b1 (s.b1),
              b2 (s.b2),
              a1 (s.a1),
              a2 (s.a2),
              z1 { s.z1[0], s.z1[1] },
              z2 { s.z2[0], s.z2[1] } {}

        // Applies the same transposed direct form II recursion as Biquad::process, with both
        // channels run in parallel lanes.
        DoublePair process (DoublePair x) noexcept
        {
            const auto y = b0 * x + z1;
            z1 = (b1 * x - a1 * y) + z2;
            z2 = b2 * x - a2 * y;
            return y;
        }

        void storeTo (Biquad& s) const noexcept
        {
            s.z1[0] = z1[0];
            s.z1[1] = z1[1];
            s.z2[0] = z2[0];
            s.z2[1] = z2[1];
        }

        double b0, b1, b2, a1, a2;
        DoublePair z1, z2;
    };

    struct AllpassPair
    {
        explicit AllpassPair (const AllpassSection& s)
            : coef (s.coef),
              x1 { s.x1[0], s.x1[1] },
              y1 { s.y1[0], s.y1[1] } {}

        // Computes y[n] = c·x[n] + x[n-1] - c·y[n-1] in each lane.
        DoublePair process (DoublePair x) noexcept
        {
            const auto y = (coef * x + x1) - coef * y1;
            x1 = x;
            y1 = y;
            return y;
        }

        void storeTo (AllpassSection& s) const noexcept
        {
            s.x1[0] = x1[0];
            s.x1[1] = x1[1];
            s.y1[0] = y1[0];
            s.y1[1] = y1[1];
        }

        double coef;
        DoublePair x1, y1;
    };
} // namespace

void ConditioningFilters::processMono (float* samples, float* detector, int length) noexcept
{
    for (auto n = 0; n < length; ++n)
    {
        auto detectorValue = 0.0f;
        samples[n] = process (0, finiteOrSilence (samples[n]), detectorValue);
        detector[n] = detectorValue;
    }
}

void ConditioningFilters::processStereo (float* left, float* right, float* detector, int length) noexcept
{
    // These are working copies; the members change only through the storeTo calls after the loop.
    BiquadPair rumble (rumbleFilter), highPass (detectorFilter);
    AllpassPair sections[] { AllpassPair (rotator[0]), AllpassPair (rotator[1]), AllpassPair (rotator[2]) };

    for (auto n = 0; n < length; ++n)
    {
        // Non-finite input becomes 0 before it reaches any recursive state.
        const DoublePair x { finiteOrSilence (left[n]), finiteOrSilence (right[n]) };
        auto v = roundedToFloat (rumble.process (x));

        for (auto& section : sections)
            v = roundedToFloat (section.process (v));

        // The audio output is the rotator's output; the detector high-pass branches off after it
        // and never touches the audio.
        left[n] = static_cast<float> (v[0]);
        right[n] = static_cast<float> (v[1]);

        const auto d = __builtin_convertvector(highPass.process (v), FloatPair);
        const auto d0 = std::abs (d[0]), d1 = std::abs (d[1]);
        auto detectorValue = 0.0f;

        // detectorValue starts at 0, so it ends as the larger magnitude: d = (-0.3, 0.2) gives
        // 0.3.
        if (d0 > detectorValue)
            detectorValue = d0;

        if (d1 > detectorValue)
            detectorValue = d1;

        detector[n] = detectorValue;
    }

    rumble.storeTo (rumbleFilter);
    highPass.storeTo (detectorFilter);

    for (size_t i = 0; i < rotator.size(); ++i)
        sections[i].storeTo (rotator[i]);
}

void ConditioningFilters::prepare (double sampleRate) noexcept
{
    // hpf2 also clears each high-pass's state.
    hpf2 (rumbleFilter, rumbleCutoffHz, sampleRate);
    hpf2 (detectorFilter, detectorCutoffHz, sampleRate);

    // Keeps one break constant per all-pass section.
    static_assert (std::size (rotatorBreakConstants) == std::tuple_size<decltype (rotator)>::value);

    for (size_t i = 0; i < rotator.size(); ++i)
    {
        auto& section = rotator[i];
        // Computes t = tan(π f / fs) and coef = (t - 1) / (t + 1): for 200 Hz at 48 kHz, t ≈
        // 0.013091 and coef ≈ -0.97416.
        const auto t = maths::tan (rotatorBreakConstants[i] / sampleRate);
        section.coef = (t - 1.0) / (t + 1.0);

        for (auto ch = 0; ch < 2; ++ch)
            section.x1[ch] = section.y1[ch] = 0.0;
    }
}

} // namespace ondrel
