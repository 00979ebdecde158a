#include "engine/Leveler.h"

#include <gtest/gtest.h>

using ondrel::Leveler;

namespace
{
constexpr double fs = 48000.0;

struct Run
{
    float finalGainDb;
    double secondsToStop; // time of the last sample that moved the gain
};

/** Holds the detector at one value, with the detectors already settled on it. */
Run settleOn (float detectorValue, double seconds)
{
    Leveler leveler;
    leveler.prepare (fs);
    leveler.levelAvg = leveler.levelPeak = detectorValue;

    auto lastMove = 0;
    const auto total = static_cast<int> (seconds * fs);

    for (auto n = 0; n < total; ++n)
    {
        bool closed = false, moved = false;
        leveler.update (detectorValue, closed, moved);

        if (moved)
            lastMove = n;
    }

    return { leveler.gainDb, lastMove / fs };
}

float dbToGain (float db) { return std::pow (10.0f, db / 20.0f); }
} // namespace

TEST (Leveler, SettlesOneDecibelShortOfTheWantedGain)
{
    struct Case
    {
        float offsetDb, finalDb, seconds;
    };

    const Case cases[] {
        { -12.0f, 11.0f, 3.0f }, // too quiet: up at 6 dB/s, then slowly
        { 10.0f, -9.0f, 2.0f },  // too loud: down at 40 dB/s to -6 dB error, then slowly
    };

    for (const auto& c : cases)
    {
        const auto run = settleOn (0.1f * dbToGain (c.offsetDb), 6.0);
        EXPECT_NEAR (run.finalGainDb, c.finalDb, 0.001) << c.offsetDb;
        EXPECT_NEAR (run.secondsToStop, c.seconds, 0.35) << c.offsetDb;
    }
}

TEST (Leveler, RateLimitsAndWantedGainLimit)
{
    Leveler leveler;
    leveler.prepare (fs);
    leveler.levelAvg = leveler.levelPeak = 0.1f * dbToGain (10.0f);

    // 0.1 s at 40 dB/s brings the error to -6 dB
    for (auto n = 0; n < 4800; ++n)
    {
        bool closed = false, moved = false;
        leveler.update (leveler.levelAvg, closed, moved);
    }

    EXPECT_NEAR (leveler.gainDb, -4.0f, 0.01f);

    // sparse clicks keep the gate open while the average lies far below the
    // target: the wanted gain stops at +20 dB, and the leveler 1 dB short of it
    Leveler sparse;
    sparse.prepare (fs);

    for (auto n = 0; n < static_cast<int> (12 * fs); ++n)
    {
        bool closed = false, moved = false;
        sparse.update (n % 480 == 0 ? 1.0f : 0.0f, closed, moved);
        ASSERT_FALSE (closed);
    }

    EXPECT_GE (sparse.gainDb, 19.0f);
    EXPECT_LT (sparse.gainDb, 19.001f);
}

TEST (Leveler, DeadBandAndTargetLevel)
{
    Leveler leveler;
    leveler.prepare (fs);
    leveler.levelAvg = leveler.levelPeak = leveler.targetLevel;

    bool closed = false, moved = false;

    for (auto n = 0; n < 48000; ++n)
        leveler.update (leveler.targetLevel, closed, moved);

    EXPECT_EQ (leveler.gainDb, 0.0f);
    EXPECT_FALSE (moved);
    EXPECT_FALSE (closed);
}

TEST (Leveler, SilenceKeepsTheGateClosed)
{
    Leveler leveler;
    leveler.prepare (fs);

    bool closed = false, moved = false;

    for (auto n = 0; n < 48000; ++n)
        leveler.update (0.0f, closed, moved);

    EXPECT_TRUE (closed);
    EXPECT_FALSE (moved);
    EXPECT_EQ (leveler.gainDb, 0.0f);
    EXPECT_EQ (leveler.gain(), leveler.drive);
    EXPECT_EQ (leveler.drive, 0x1.41857ep+1f); // 10^0.4 as glibc rounds it
}

TEST (Leveler, HoldThenReturnToZero)
{
    Leveler leveler;
    leveler.prepare (fs);
    leveler.gainDb = 6.0f;

    const auto holdSamples = static_cast<int> (leveler.holdLength);

    for (auto n = 0; n < holdSamples; ++n)
    {
        bool closed = false, moved = false;
        leveler.update (0.0f, closed, moved);
    }

    EXPECT_EQ (leveler.gainDb, 6.0f);

    bool closed = false, moved = false;
    leveler.update (0.0f, closed, moved);
    EXPECT_LT (leveler.gainDb, 6.0f);
    EXPECT_FALSE (moved);

    // time constant about 20.6 s
    const auto tau = static_cast<int> (20.6 * fs);

    for (auto n = 1; n < tau; ++n)
        leveler.update (0.0f, closed, moved);

    EXPECT_NEAR (leveler.gainDb, 6.0f * std::exp (-1.0f), 0.02f);

    // an open-gate sample stops the return and restarts the hold count
    leveler.levelPeak = 1.0f;
    leveler.update (leveler.targetLevel, closed, moved);
    EXPECT_EQ (leveler.holdCount, 0.0);
}

TEST (Leveler, GateAndPeakFollowerEdges)
{
    Leveler leveler;
    leveler.prepare (fs);

    // exactly at the threshold counts as closed
    leveler.levelPeak = leveler.gateThreshold;
    bool closed = false, moved = false;
    leveler.update (leveler.gateThreshold, closed, moved);
    EXPECT_TRUE (closed);

    // a detector value equal to the peak follower uses the release coefficient
    leveler.levelPeak = 0.5f;
    leveler.update (0.5f, closed, moved);
    EXPECT_EQ (leveler.levelPeak, 0.5f);
}

TEST (Leveler, StartUpOvershootsThenSettles)
{
    Leveler leveler;
    leveler.prepare (fs);

    auto highest = 0.0f;

    for (auto n = 0; n < static_cast<int> (10 * fs); ++n)
    {
        bool closed = false, moved = false;
        leveler.update (leveler.targetLevel, closed, moved);
        highest = std::max (highest, leveler.gainDb);

        if (n == static_cast<int> (0.4 * fs))
        {
            EXPECT_NEAR (leveler.gainDb, 1.7f, 0.1f);
        }
    }

    EXPECT_NEAR (highest, 1.7f, 0.1f);
    EXPECT_NEAR (leveler.gainDb, 1.0f, 0.01f);
}

TEST (Leveler, CoefficientsFromFloatExponentials)
{
    Leveler leveler;
    leveler.prepare (fs);

    EXPECT_EQ (leveler.slowRate, 0.000125f);
    EXPECT_EQ (leveler.holdLength, 20.0 * 48000.0);
    EXPECT_EQ (leveler.slowCoef, 1.0f - static_cast<float> (std::exp (-1.0 / fs)));
    EXPECT_NEAR (leveler.slowCoef / (1.0 - std::exp (-1.0 / fs)), 1.0014, 0.0005);
    EXPECT_NEAR (leveler.returnCoef / (1.0 - std::exp (-1.0 / (20.0 * fs))), 0.973, 0.001);
}
