/*
 * Tests the look-ahead limiter and its sliding minimum. prepare must derive the look-ahead and
 * delay lengths, the averaging window and the release coefficients from the sample rate.
 * computeGain must ramp the gain down in equal steps before an overload reaches the output through
 * the delay that apply adds. A lone overloaded sample passed through a TruePeakEstimator must come
 * out at the ceiling with silence elsewhere, while a sustained overload must recover with the slow
 * release. SlidingMinimum::push is compared with a full scan of a window of the same length.
 */
#include "engine/LookAheadLimiter.h"
#include "engine/TruePeakEstimator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using ondrel::LookAheadLimiter;
using ondrel::SlidingMinimum;
using ondrel::TruePeakEstimator;

TEST (LookAheadLimiter, LengthsAndCoefficients)
{
    struct Case
    {
        double fs;
        int length;
    };

    // The expected lengths are the sample count of 2 ms rounded up: 44100 Hz gives 88.2 and
    // expects 89, and 400 Hz gives 0.8 and expects 1.
    for (const auto& c : { Case { 44100.0, 89 }, Case { 48000.0, 96 }, Case { 88200.0, 177 },
                           Case { 96000.0, 192 }, Case { 400.0, 1 }, Case { 500.0, 1 }, Case { 1000.0, 2 } })
    {
        LookAheadLimiter limiter;
        limiter.prepare (c.fs);
        EXPECT_EQ (limiter.lookAheadLength, c.length) << c.fs;
        // The four extra samples of delay over the look-ahead put the overloaded sample at instant
        // 100 in the lone-sample test, after a 96-instant ramp.
        EXPECT_EQ (limiter.delayLength, c.length + 4) << c.fs;
        EXPECT_EQ (limiter.averageWindow.size(), static_cast<size_t> (c.length));
        // A running sum equal to the window length matches a window filled with unity gains.
        EXPECT_EQ (limiter.runningSum, static_cast<double> (c.length));
    }

    LookAheadLimiter limiter;
    limiter.prepare (48000.0);
    EXPECT_EQ (limiter.ceiling, 0x1.ee9e38p-1f); // 10^-0.015 as glibc rounds it
    EXPECT_NEAR (limiter.fastReleaseCoef, 0.000521f, 0.000001f);
    EXPECT_NEAR (limiter.slowReleaseCoef, 0.0000595f, 0.0000001f);
    EXPECT_NEAR (1.0f - limiter.averagingCoef, 0.0000208f, 0.0000001f);
}

TEST (LookAheadLimiter, IdleSmoothedGain)
{
    // L as float times 1/L: exactly 1 for some lengths, one float step below for others
    struct Case
    {
        int length;
        float gain;
    };
    const auto below = std::nextafter (1.0f, 0.0f);

    for (const auto& c : { Case { 89, 1.0f }, Case { 96, 1.0f }, Case { 177, 1.0f }, Case { 192, 1.0f },
                           Case { 41, below }, Case { 47, below }, Case { 55, below }, Case { 61, below },
                           Case { 82, below }, Case { 83, below }, Case { 94, below }, Case { 97, below } })
    {
        LookAheadLimiter limiter;
        // Preparing at 500 times the length makes lookAheadLength equal that length, which the
        // assertion confirms before the gain is checked.
        limiter.prepare (c.length * 500.0);
        ASSERT_EQ (limiter.lookAheadLength, c.length);

        for (auto n = 0; n < 3 * c.length; ++n)
            ASSERT_EQ (limiter.computeGain (0.5f), c.gain) << "L = " << c.length << ", instant " << n;
    }
}

TEST (LookAheadLimiter, LoneOverloadedSample)
{
    LookAheadLimiter limiter;
    TruePeakEstimator estimator;
    limiter.prepare (48000.0);
    estimator.prepare();

    // The requested gain is ceiling / 2, the gain that scales an input of 2.0 exactly to the
    // ceiling.
    const auto request = limiter.ceiling / 2.0f;
    std::vector<float> gains, outputs;

    for (auto n = 0; n < 300; ++n)
    {
        float x[2] { n == 0 ? 2.0f : 0.0f, 0.0f };
        const auto g = limiter.computeGain (estimator.process (x, 1));
        limiter.apply (x, 1, g);
        gains.push_back (g);
        outputs.push_back (x[0]);

        if (n == 101)
        {
            // the slow gain average stayed near 1: the release is the fast one
            EXPECT_NEAR (limiter.heldGain, (1.0f - request) * limiter.fastReleaseCoef + request, 1e-6f);
        }
    }

    // Gains hold at 1 for instants 0 to 2, so the ramp starts at instant 3 and reaches the request
    // at instant 98.
    for (auto n = 0; n < 3; ++n)
        EXPECT_EQ (gains[n], 1.0f) << n;

    // falls in equal steps over 96 instants to the request
    const auto step = (1.0f - request) / 96.0f;

    for (auto n = 3; n < 99; ++n)
        EXPECT_NEAR (gains[n], 1.0f - step * static_cast<float> (n - 2), 1e-5f) << n;

    EXPECT_NEAR (gains[98], request, 1e-6f);

    for (auto n = 0; n < 300; ++n)
    {
        if (n != 100)
        {
            EXPECT_EQ (outputs[n], 0.0f) << n;
        }
    }

    // The delayed sample meets the fully ramped gain at instant 100, so 2.0 × ceiling / 2 lands on
    // the ceiling within float rounding.
    EXPECT_NEAR (outputs[100], limiter.ceiling, 2e-7f);
}

TEST (LookAheadLimiter, RequestAtTheCeilingIsNotLimited)
{
    LookAheadLimiter limiter;
    limiter.prepare (48000.0);

    for (auto n = 0; n < 500; ++n)
        EXPECT_EQ (limiter.computeGain (limiter.ceiling), 1.0f);

    // an infinite estimate requests a gain of 0
    EXPECT_EQ (limiter.computeGain (std::numeric_limits<float>::infinity()), 95.0f * (1.0f / 96.0f));
}

TEST (LookAheadLimiter, SustainedOverloadRecoversWithTheSlowRelease)
{
    LookAheadLimiter limiter;
    limiter.prepare (48000.0);

    std::mt19937 rng (7);
    std::uniform_real_distribution<float> overload (1.5f, 3.0f);

    for (auto n = 0; n < 5 * 48000; ++n)
        limiter.computeGain (overload (rng));

    // Precondition for the rest of the test: after five seconds of overload the slow average sits
    // near the held gain, which selects the slow release.
    ASSERT_LE (limiter.slowGainAverage, limiter.heldGain + 0.05f);

    const auto held = limiter.heldGain;
    limiter.computeGain (0.0f);
    limiter.computeGain (0.0f);

    for (auto n = 0; n < 200; ++n)
        limiter.computeGain (0.0f);

    // far slower than the fast release would recover
    EXPECT_LT (limiter.heldGain - held, (1.0f - held) * 0.02f);
}

TEST (LookAheadLimiter, MonoLeavesDelayLineOneAlone)
{
    LookAheadLimiter limiter;
    limiter.prepare (48000.0);

    for (auto n = 0; n < 50; ++n)
    {
        float x[2] { 0.25f, 0.0f };
        limiter.apply (x, 1, 1.0f);
    }

    // Each of the fifty mono calls advances the shared write position by one.
    EXPECT_EQ (limiter.delayPosition, 50);

    for (auto v : limiter.delayLines[1])
        EXPECT_EQ (v, 0.0f);
}

TEST (SlidingMinimum, MatchesAFullScanOfTheWindow)
{
    for (const auto size : { 1, 2, 5, 97 })
    {
        SlidingMinimum minimum;
        minimum.prepare (size);
        // The reference ring starts filled with 1, so push must also treat slots not yet written
        // as 1.
        std::vector<float> window (static_cast<size_t> (size), 1.0f);
        std::mt19937 rng (static_cast<unsigned> (size));
        std::uniform_real_distribution<float> value (0.0f, 1.2f);

        for (auto n = 0; n < 5000; ++n)
        {
            // runs of repeated values as well as fresh ones
            const auto v = std::min (1.0f, n % 7 < 3 ? 0.5f : value (rng));
            window[static_cast<size_t> (n % size)] = v;

            auto expected = 1.0f;

            for (auto w : window)
                if (w < expected)
                    expected = w;

            ASSERT_EQ (minimum.push (v), expected) << "size " << size << ", value " << n;
        }
    }
}
