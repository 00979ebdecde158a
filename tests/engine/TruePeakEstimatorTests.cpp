/*
 * Checks TruePeakEstimator: its interpolation kernel, whose three rows are for three positions
 * between samples, row 2 mirroring row 0 and row 1 symmetric, and the value process returns at
 * each instant. The tests cover an impulse's response, a quarter-rate sine whose peak lies above
 * its samples, linked stereo where the louder channel decides, and NaN and infinity on mono input,
 * where channel 1's history must stay silent.
 */
#include "engine/TruePeakEstimator.h"

#include <gtest/gtest.h>

using ondrel::TruePeakEstimator;

namespace
{
// Feeds one instant and returns the estimate; with channels at 1 only the left sample is passed
// on.
float push (TruePeakEstimator& estimator, float left, float right, int channels = 2)
{
    const float samples[] { left, right };
    return estimator.process (samples, channels);
}
} // namespace

TEST (TruePeakEstimator, KernelShape)
{
    TruePeakEstimator estimator;
    estimator.prepare();

    EXPECT_NEAR (estimator.kernel[0][3], 0.894f, 0.001f);
    EXPECT_NEAR (estimator.kernel[0][4], 0.280f, 0.001f);
    EXPECT_NEAR (estimator.kernel[1][3], 0.617f, 0.001f);
    EXPECT_NEAR (estimator.kernel[1][4], 0.617f, 0.001f);
    EXPECT_NEAR (estimator.kernel[0][0], -0.0124f, 0.0001f);

    for (auto n = 0; n < 8; ++n)
    {
        EXPECT_EQ (estimator.kernel[2][n], estimator.kernel[0][7 - n]);
        EXPECT_EQ (estimator.kernel[1][n], estimator.kernel[1][7 - n]);
    }
}

TEST (TruePeakEstimator, ImpulseResponse)
{
    TruePeakEstimator estimator;
    estimator.prepare();

    // The response peaks at instants 3 and 4, when the impulse sits on the centre taps, and is 0
    // from instant 8 on, when it has left the eight-sample history.
    const float expected[] { 0.0124f, 0.0526f, 0.159f, 1.0f, 1.0f, 0.159f, 0.0526f, 0.0124f, 0.0f, 0.0f };

    for (size_t n = 0; n < std::size (expected); ++n)
        EXPECT_NEAR (push (estimator, n == 0 ? 1.0f : 0.0f, 0.0f), expected[n], 0.0006f) << "instant " << n;
}

TEST (TruePeakEstimator, QuarterRateSine)
{
    TruePeakEstimator estimator;
    estimator.prepare();

    const float pattern[] { 0.70710677f, 0.70710677f, -0.70710677f, -0.70710677f };

    // Eight instants fill the history before any estimate is checked.
    for (auto n = 0; n < 8; ++n)
        push (estimator, pattern[n % 4], 0.0f);

    for (auto n = 8; n < 16; ++n)
    {
        const auto e = push (estimator, pattern[n % 4], 0.0f);
        // When the centre samples differ in sign, the answer is the sample itself, 0.70710677;
        // otherwise interpolation finds a peak of about 1.01.
        if ((estimator.historySample (0, 3) > 0) != (estimator.historySample (0, 4) > 0))
            EXPECT_EQ (e, 0.70710677f);
        else
            EXPECT_NEAR (e, 1.01f, 0.005f);
    }
}

TEST (TruePeakEstimator, ConstantSilenceAndLinkedChannels)
{
    TruePeakEstimator estimator;
    estimator.prepare();

    for (auto n = 0; n < 10; ++n)
        EXPECT_EQ (push (estimator, 0.0f, 0.0f), 0.0f);

    for (auto n = 0; n < 10; ++n)
        push (estimator, 1.0f, 0.25f);

    EXPECT_EQ (push (estimator, 1.0f, 0.25f), 1.0f);

    // the louder channel decides; silencing the other changes nothing
    TruePeakEstimator other;
    other.prepare();
    float a = 0.0f, b = 0.0f;

    for (auto n = 0; n < 20; ++n)
    {
        const auto x = static_cast<float> (std::sin (n * 0.7));
        a = push (estimator, 0.0f, x);
        b = push (other, 0.0f, x);
    }

    EXPECT_EQ (a, b);
}

TEST (TruePeakEstimator, NaNNeverWinsAndMonoLeavesChannelOne)
{
    TruePeakEstimator estimator;
    estimator.prepare();

    push (estimator, 0.5f, 0.0f, 1);
    const auto e = push (estimator, std::numeric_limits<float>::quiet_NaN(), 0.0f, 1);
    EXPECT_FALSE (std::isnan (e));

    for (auto n = 0; n < 8; ++n)
        EXPECT_EQ (estimator.historySample (1, n), 0.0f);

    for (auto n = 0; n < 8; ++n)
        push (estimator, 0.0f, 0.0f, 1);

    // After eight silent instants clear the NaN, an infinity comes through as infinity.
    EXPECT_EQ (push (estimator, std::numeric_limits<float>::infinity(), 0.0f, 1),
               std::numeric_limits<float>::infinity());
}
