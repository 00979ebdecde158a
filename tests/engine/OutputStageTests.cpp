/*
 * Checks OutputStage's last step, which makes every output a multiple of q: the crossfade of
 * processed against dry signal, half-away rounding, plain dither at 50 kHz and above and
 * ninth-order shaped dither below, the shaping filter's response, and the seeded first dither
 * value. The tests read its fields directly, such as crossfadeGain, errorHistory and
 * noiseShapingCoefficients, and the stereo path is compared with quantise run one channel at a
 * time.
 */
#include "engine/OutputStage.h"

#include <gtest/gtest.h>

#include <complex>

using ondrel::OutputStage;

namespace
{
// q is 2^-23, the step that every dithered output is a whole multiple of.
constexpr float q = 1.0f / 8388608.0f;

// Counts stepCrossfade calls until the gain lands exactly on the target; prepare's second argument
// chooses whether the gain starts at full.
int sweepLength (double fs, float from, float to)
{
    OutputStage stage;
    stage.prepare (fs, from >= 1.0f);

    auto instants = 0;

    while (stage.crossfadeGain != to)
    {
        stage.stepCrossfade (to);
        ++instants;
    }

    return instants;
}
} // namespace

TEST (OutputStage, CrossfadeLandsExactlyAfterTwentyMilliseconds)
{
    // 20 ms is 960 samples at 48 kHz and 882 at 44.1 kHz; the expected counts are pinned exactly.
    EXPECT_EQ (sweepLength (48000.0, 1.0f, 0.0f), 961);
    EXPECT_EQ (sweepLength (48000.0, 0.0f, 1.0f), 961);
    EXPECT_EQ (sweepLength (44100.0, 1.0f, 0.0f), 882);

    OutputStage stage;
    stage.prepare (48000.0, false);
    EXPECT_EQ (stage.crossfadeGain, 0.0f);
    EXPECT_EQ (stage.crossfadeStep, 1.0f / 960.0f);
}

TEST (OutputStage, RoundsHalvesAwayFromZero)
{
    struct Case
    {
        double v, expected;
    };

    // Halves round away from zero in either sign, and the largest doubles below 2.5 and 0.5 round
    // down; adding 0.5 and taking the floor would give 1 for 0.49999999999999994, since that sum
    // rounds to 1.0.
    for (const auto& c : { Case { 0.5, 1.0 }, Case { 1.5, 2.0 }, Case { 2.5, 3.0 }, Case { -0.5, -1.0 },
                           Case { -2.5, -3.0 }, Case { 2.4999999999999996, 2.0 }, Case { 0.49999999999999994, 0.0 } })
        EXPECT_EQ (OutputStage::roundHalfAway (c.v), c.expected) << c.v;

    EXPECT_TRUE (std::signbit (OutputStage::roundHalfAway (-0.3)));
    EXPECT_TRUE (std::signbit (OutputStage::roundHalfAway (-0.0)));
    EXPECT_TRUE (std::isnan (OutputStage::roundHalfAway (std::nan (""))));

    // agrees with glibc's rounding everywhere, the 2^52 boundary included (MinGW-w64's
    // round gives 1 for 0.49999999999999994, the table's last case)
#if defined(__GLIBC__)
    juce::Random random (1);

    for (auto i = 0; i < 200000; ++i)
    {
        // Scales from 2^-4 to 2^55, so the values cross 2^52, at and above which every double is
        // an integer.
        const auto scale = std::ldexp (1.0, random.nextInt (60) - 4);
        const auto v = (random.nextDouble() * 2.0 - 1.0) * scale;
        // Each draw also tests the half point above floor (v) and both its neighbours, where
        // rounding rules part.
        const auto halfway = std::floor (v) + 0.5;

        for (auto x : { v, halfway, std::nextafter (halfway, 0.0), std::nextafter (halfway, 1e300) })
            ASSERT_EQ (OutputStage::roundHalfAway (x), std::round (x)) << x;
    }
#endif
}

TEST (OutputStage, PlainDitherAtFiftyKilohertzAndAbove)
{
    for (const auto fs : { 50000.0, 96000.0 })
    {
        OutputStage stage;
        stage.prepare (fs, true);
        // Order 0 is plain dither, so silence must come out as 0 or as one step either way.
        EXPECT_EQ (stage.noiseShapingOrder, 0);

        for (auto n = 0; n < 10000; ++n)
        {
            float x[2] { 0.0f, 0.0f };
            stage.process (x, x, 2);

            for (auto v : x)
                ASSERT_TRUE (v == 0.0f || v == q || v == -q) << v;
        }
    }
}

TEST (OutputStage, ShapedDitherBelowFiftyKilohertz)
{
    OutputStage stage;
    stage.prepare (49999.0, true);
    ASSERT_EQ (stage.noiseShapingOrder, 9);

    auto largest = 0.0f;

    for (auto n = 0; n < 10000; ++n)
    {
        float x[1] { 0.0f };
        stage.process (x, x, 1);
        // Every output is a whole number of steps; shaping feeds past error back, so values beyond
        // one step appear.
        const auto steps = x[0] / q;
        ASSERT_EQ (steps, std::round (steps));
        largest = std::max (largest, std::abs (steps));
    }

    EXPECT_GT (largest, 1.0f); // shaping lifts the noise above one step at high frequencies

    // channel 1's history was not touched by a mono stream
    EXPECT_EQ (stage.errorPosition[1], 0);

    for (const auto& row : stage.errorHistory)
        EXPECT_EQ (row[1], 0.0);
}

TEST (OutputStage, StereoShapingMatchesChannelByChannel)
{
    // The stereo path runs both channels side by side; it must give what the
    // channel-by-channel quantiser gives, also after a mono stretch has moved the
    // two error positions apart and for samples far outside the usual range.
    OutputStage stereo, reference;
    stereo.prepare (44100.0, true);
    reference.prepare (44100.0, true);
    juce::Random signal (3);

    for (auto n = 0; n < 20000; ++n)
    {
        // Three mono instants move channel 0's error position ahead of channel 1's.
        const auto mono = n >= 5000 && n < 5003;
        // Every thousandth instant, from instant 7, scales the input by 10^6.
        const auto scale = n % 1000 == 7 ? 1.0e6f : 1.0f;
        float a[2] { (signal.nextFloat() - 0.5f) * scale, (signal.nextFloat() - 0.5f) * scale };
        float b[2] { a[0], a[1] };
        const auto channels = mono ? 1 : 2;

        stereo.process (a, a, channels);

        for (auto ch = 0; ch < channels; ++ch)
            b[ch] = reference.quantise (ch, b[ch]);

        ASSERT_EQ (a[0], b[0]) << n;
        ASSERT_EQ (a[1], b[1]) << n;
    }
}

TEST (OutputStage, NoiseShapingResponse)
{
    OutputStage stage;
    stage.prepare (44100.0, true);

    auto magnitudeDb = [&] (double frequency) {
        // Evaluates 1 - Σ c_k·e^(-jωk), the error filter's response, at the given frequency.
        const auto z = std::polar (1.0, -6.283185307179586 * frequency / 44100.0);
        std::complex<double> h = 1.0, power = 1.0;

        for (auto c : stage.noiseShapingCoefficients)
        {
            power *= z;
            h -= c * power;
        }

        return 20.0 * std::log10 (std::abs (h));
    };

    // About -12 dB at DC, +27 dB at Nyquist, near -25 dB at 3150 Hz, crossing 0 dB between 14 and
    // 15 kHz.
    EXPECT_NEAR (magnitudeDb (0.0), -12.0, 0.1);
    EXPECT_NEAR (magnitudeDb (22050.0), 27.0, 0.1);
    EXPECT_NEAR (magnitudeDb (3150.0), -25.0, 1.0);
    EXPECT_LT (magnitudeDb (14000.0), 0.0);
    EXPECT_GT (magnitudeDb (15000.0), 0.0);
}

TEST (OutputStage, DitherIsDrawnOnlyAtFullGain)
{
    OutputStage ramping, reference;
    ramping.prepare (48000.0, true);
    reference.prepare (48000.0, true);

    // one crossfade step down: no dither drawn, histories frozen
    ramping.stepCrossfade (0.0f);
    float x[2] { 0.25f, -0.25f };
    const float dry[2] { 0.5f, 0.5f };
    ramping.process (x, dry, 2);
    const auto m = ramping.crossfadeGain;
    // After one step down the gain m is just under 1, and the output is exactly the mix m·x + (1 -
    // m)·dry, with no dither added.
    EXPECT_EQ (x[0], m * 0.25f + (1.0f - m) * 0.5f);

    // back at full gain both draw the same dither
    ramping.stepCrossfade (1.0f);
    float a[2] { 0.1f, 0.2f }, b[2] { 0.1f, 0.2f };
    ramping.process (a, dry, 2);
    reference.process (b, dry, 2);
    EXPECT_EQ (a[0], b[0]);
    EXPECT_EQ (a[1], b[1]);
}

TEST (OutputStage, FirstDitherComesFromTheSeededGenerator)
{
    OutputStage stage;
    stage.prepare (96000.0, true);

    // Rebuilds the first dither: the difference of two draws from a juce::Random seeded 24301,
    // times q, added to the sample and rounded to a whole step. At 96 kHz it is plain dither.
    juce::Random random (24301);
    const auto r1 = random.nextFloat();
    const auto r2 = random.nextFloat();
    const auto d = static_cast<double> ((r1 - r2) * q);
    const auto x = 0.123456f;

    float s[1] { x };
    stage.process (s, s, 1);
    EXPECT_EQ (s[0], static_cast<float> (std::round ((d + x) / q) * q));
}
