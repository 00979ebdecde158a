/*
 * Checks the conditioning filters both by measurement and by exact comparison. A sine is run
 * through a high-pass Biquad and its steady gain is compared with expected attenuations, and the
 * coefficients hpf2 writes are compared bit for bit with a recomputation. The three rotator
 * all-pass sections are checked from their coefficients at 1 kHz and then through the float
 * process chain. Further cases feed silence and a constant level to process, and confirm that
 * processing channel 0 leaves every channel-1 state at zero.
 */
#include "engine/ConditioningFilters.h"

#include <gtest/gtest.h>

#include <complex>
#include <vector>

using ondrel::Biquad;
using ondrel::ConditioningFilters;

namespace
{
constexpr double twoPi = 6.283185307179586;

/** Steady-state gain in dB of a section, measured by running a sine through it. */
template <typename Section>
double measuredGainDb (Section& section, double frequency, double fs)
{
    // The first second is thrown away so the filter's start-up transient stays out of the power
    // ratio; at 48 kHz that is 48000 samples.
    const auto settle = static_cast<int> (fs); // one second
    const auto measure = static_cast<int> (fs);
    double inPower = 0.0, outPower = 0.0;

    for (auto n = 0; n < settle + measure; ++n)
    {
        const auto x = std::sin (twoPi * frequency * n / fs);
        const auto y = section.process (0, x);

        if (n >= settle)
        {
            inPower += x * x;
            outPower += y * y;
        }
    }

    // Ratio of summed powers in dB. Each test frequency is a whole number of hertz, so one second
    // holds whole cycles. Example: an output power a quarter of the input gives 10·log10(0.25) ≈
    // -6.02 dB.
    return 10.0 * std::log10 (outPower / inPower);
}
} // namespace

TEST (ConditioningFilters, HighPassAttenuations)
{
    struct Case
    {
        double cutoff, frequency, expectedDb, tolerance;
    };

    // For each cutoff, the gain at the cutoff itself is -3.01 dB and one octave below it is about
    // -12.3 dB. At 1 kHz the 120 Hz filter still shows a small loss, so that case has its own
    // expected value and tolerance.
    const Case cases[] {
        { 30.0, 30.0, -3.01, 0.01 },
        { 30.0, 15.0, -12.3, 0.05 },
        { 30.0, 1000.0, 0.0, 0.00001 },
        { 120.0, 120.0, -3.01, 0.01 },
        { 120.0, 60.0, -12.3, 0.05 },
        { 120.0, 1000.0, -0.0009, 0.0001 },
    };

    for (const auto& c : cases)
    {
        Biquad section;
        ConditioningFilters::hpf2 (section, c.cutoff, 48000.0);
        EXPECT_NEAR (measuredGainDb (section, c.frequency, 48000.0), c.expectedDb, c.tolerance)
            << c.cutoff << " Hz high-pass at " << c.frequency << " Hz";
    }
}

TEST (ConditioningFilters, HighPassUsesTheEightDecimalDivisor)
{
    Biquad section;
    // State is nonzero on both channels before hpf2, so the last two checks require hpf2 to clear
    // the delay state as well as set coefficients.
    section.z1[0] = section.z2[1] = 5.0;
    ConditioningFilters::hpf2 (section, 30.0, 48000.0);

    const auto w = 188.49555921538757 / 48000.0;
    const auto alpha = std::sin (w) / 1.41421356;
    // Exact equality, so a divisor rounded any other way changes alpha in its last bits and fails
    // the check.
    EXPECT_EQ (section.a2, (1.0 - alpha) / (alpha + 1.0));
    EXPECT_EQ (section.b2, section.b0);
    EXPECT_EQ (section.z1[0], 0.0);
    EXPECT_EQ (section.z2[1], 0.0);
}

TEST (ConditioningFilters, RotatorCoefficients)
{
    struct Case
    {
        double fs;
        double coefs[3];
    };

    // Expected coefficients are given to three decimals, hence the 0.0005 tolerance; they move
    // slightly with the sample rate.
    const Case cases[] {
        { 44100.0, { -0.972, -0.953, -0.923 } },
        { 48000.0, { -0.974, -0.956, -0.929 } },
    };

    for (const auto& c : cases)
    {
        ConditioningFilters filters;
        filters.prepare (c.fs);

        for (size_t i = 0; i < 3; ++i)
            EXPECT_NEAR (filters.rotator[i].coef, c.coefs[i], 0.0005) << c.fs << " Hz, section " << i;
    }
}

TEST (ConditioningFilters, RotatorKeepsAmplitudeAndTurnsPhase)
{
    constexpr auto fs = 48000.0;
    ConditioningFilters filters;
    filters.prepare (fs);

    // Response of the three all-pass sections at 1 kHz from their coefficients.
    const auto z = std::polar (1.0, -twoPi * 1000.0 / fs);
    auto totalPhase = 0.0;
    const double expectedPhases[] { 157.0, 143.0, 122.0 };

    for (size_t i = 0; i < 3; ++i)
    {
        const auto a = filters.rotator[i].coef;
        const auto h = (a + z) / (1.0 + a * z);
        // A first-order all-pass with a real coefficient has unit magnitude at every frequency, so
        // 1e-12 allows only rounding.
        EXPECT_NEAR (std::abs (h), 1.0, 1e-12);
        const auto lag = -std::arg (h) * 360.0 / twoPi;
        // arg lies in (-π, π], so lag lies in [-180, 180); adding 360 to negatives puts every lag
        // in [0, 360) before comparing.
        const auto unwrapped = lag < 0 ? lag + 360.0 : lag;
        EXPECT_NEAR (unwrapped, expectedPhases[i], 1.0);
        totalPhase += unwrapped;
    }

    // The three expected lags add to 422 degrees; checking against 421 with 1.5 accepts totals
    // from 419.5 to 422.5.
    EXPECT_NEAR (totalPhase, 421.0, 1.5);

    // Through the float chain: the amplitude survives within rounding.
    auto peak = 0.0f;
    float detector = 0.0f;

    for (auto n = 0; n < 48000; ++n)
    {
        const auto x = static_cast<float> (0.5 * std::sin (twoPi * 1000.0 * n / fs));
        const auto y = filters.process (0, x, detector);

        // Only the second half-second is scanned, after the all-pass sections have settled.
        if (n > 24000)
            peak = std::max (peak, std::abs (y));
    }

    // The tolerance allows only a rounding-sized change of amplitude through the float chain.
    EXPECT_NEAR (peak, 0.5f, 0.0005f);
}

TEST (ConditioningFilters, SilenceAndDirectCurrent)
{
    ConditioningFilters filters;
    filters.prepare (48000.0);

    auto detector = 0.0f;

    for (auto n = 0; n < 1000; ++n)
        EXPECT_EQ (filters.process (0, 0.0f, detector), 0.0f);

    // Silence must leave the detector exactly zero, not merely small.
    EXPECT_EQ (detector, 0.0f);

    float out = 0.0f;

    for (auto n = 0; n < 48000 * 10; ++n)
    {
        // Reset before each call so the final check sees only what the last call left in detector.
        detector = 0.0f;
        out = filters.process (0, 1.0f, detector);
    }

    // After ten seconds of constant 1.0, both the output and the detector must have fallen below
    // 1e-9.
    EXPECT_LT (std::abs (out), 1e-9f);
    EXPECT_LT (detector, 1e-9f);
}

TEST (ConditioningFilters, MonoLeavesSecondChannelStatesAlone)
{
    ConditioningFilters filters;
    filters.prepare (48000.0);

    auto detector = 0.0f;

    for (auto n = 0; n < 100; ++n)
        filters.process (0, n % 2 == 0 ? 0.5f : -0.25f, detector);

    // Only channel 0 was processed, so the channel-1 states of every section must still be zero.
    for (const auto* section : { &filters.rumbleFilter, &filters.detectorFilter })
    {
        EXPECT_EQ (section->z1[1], 0.0);
        EXPECT_EQ (section->z2[1], 0.0);
    }

    for (const auto& section : filters.rotator)
    {
        EXPECT_EQ (section.x1[1], 0.0);
        EXPECT_EQ (section.y1[1], 0.0);
    }
}
