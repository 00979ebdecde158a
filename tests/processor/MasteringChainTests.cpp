/*
 * Checks the whole processing chain through ProcessorRun and the processor's own accessors: the
 * reported latency and the matching dry delay, the power-off path as an exact delayed copy,
 * untouched extra channels, output independent of block size and of the instance, a fresh dry
 * delay after preparing again, mono state, empty and unprepared blocks, the 24-bit output grid
 * under the ceiling, the crossfade length, and non-finite input. Most comparisons are bitwise,
 * through sameBits.
 */
#include "ProcessorFixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// Compares bit patterns, so 0.0 and -0.0 count as different and a NaN equals a NaN with the same
// bits, unlike ==.
bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof (float)) == 0; }

void expectIdentical (const std::vector<std::vector<float>>& a, const std::vector<std::vector<float>>& b)
{
    // ASSERT here returns only from this helper, stopping at the first mismatch while the calling
    // test goes on.
    ASSERT_EQ (a.size(), b.size());

    for (size_t ch = 0; ch < a.size(); ++ch)
        for (size_t n = 0; n < a[ch].size(); ++n)
            ASSERT_TRUE (sameBits (a[ch][n], b[ch][n])) << "channel " << ch << ", sample " << n;
}
} // namespace

TEST (MasteringChain, ReportsLatencyOfLookAheadPlusFour)
{
    struct Case
    {
        double fs;
        int latency;
    };

    // The expected values fit a look-ahead of 2 ms rounded up, plus four: 48000 Hz gives 96 + 4 =
    // 100, 44100 Hz gives 88.2, rounded up to 89, + 4 = 93, and 400 Hz gives 1 + 4 = 5.
    for (const auto& c : { Case { 44100.0, 93 }, Case { 48000.0, 100 }, Case { 88200.0, 181 },
                           Case { 96000.0, 196 }, Case { 400.0, 5 } })
    {
        OndrelProcessor p;
        p.prepareToPlay (c.fs, 512);
        EXPECT_EQ (p.getLatencySamples(), c.latency) << c.fs;
        // The dry delay must match the reported latency so the dry and processed paths stay
        // aligned.
        EXPECT_EQ (p.getChain().getDryDelay().dryLength, c.latency) << c.fs;
    }
}

TEST (MasteringChain, PowerOffOutputsTheInputDelayed)
{
    for (const auto fs : { 44100.0, 48000.0 })
    {
        ProcessorRun run (fs, false);
        const auto latency = run.processor.getLatencySamples();
        const auto input = programme (2, 4000, 0.8f);
        const auto output = run.process (input, 256);

        for (size_t ch = 0; ch < 2; ++ch)
        {
            for (size_t n = 0; n < input[ch].size(); ++n)
            {
                // The first latency samples come from the empty delay and are zero; after that
                // each output sample is the input shifted back, so at 48000 Hz, with a latency of
                // 100, output 100 is input 0.
                const auto expected = n < static_cast<size_t> (latency) ? 0.0f : input[ch][n - static_cast<size_t> (latency)];
                ASSERT_TRUE (sameBits (output[ch][n], expected)) << fs << " Hz, channel " << ch << ", sample " << n;
            }
        }
    }
}

TEST (MasteringChain, ChannelsBeyondTheSecondAreUntouched)
{
    ProcessorRun run (48000.0, true, 4);
    const auto input = programme (4, 3000, 0.5f);
    const auto output = run.process (input);

    // Channels 2 and 3 come out bit-identical to the input, not even delayed.
    for (size_t ch = 2; ch < 4; ++ch)
        for (size_t n = 0; n < input[ch].size(); ++n)
            ASSERT_TRUE (sameBits (output[ch][n], input[ch][n]));
}

TEST (MasteringChain, BlockBoundariesDoNotChangeTheOutput)
{
    const auto input = programme (2, 48000, 1.5f);

    ProcessorRun whole, halves, uneven;
    const auto reference = whole.process (input, 512);
    expectIdentical (halves.process (input, 256), reference);
    // 37 does not divide 48000, so this run also ends on a short block; all three runs must match
    // bit for bit.
    expectIdentical (uneven.process (input, 37), reference);
}

TEST (MasteringChain, IdenticalCallsGiveIdenticalOutput)
{
    const auto input = programme (2, 20000, 0.3f);
    ProcessorRun a, b;
    expectIdentical (a.process (input), b.process (input));
}

TEST (MasteringChain, PreparingAgainRestartsTheDryDelay)
{
    ProcessorRun run (48000.0, false);
    run.process (programme (2, 1000, 0.5f));
    run.processor.prepareToPlay (48000.0, 512);

    const auto output = run.process (programme (2, 300, 0.5f, 9));

    // After preparing again the delay starts empty, so at 48000 Hz the first 100 samples are zero
    // while sample 150 lies past the delay and carries signal.
    for (size_t n = 0; n < 100; ++n)
        EXPECT_EQ (output[0][n], 0.0f) << n;

    EXPECT_NE (output[0][150], 0.0f);
}

TEST (MasteringChain, MonoUsesOnlyTheFirstChannel)
{
    ProcessorRun run (48000.0, true, 1);
    run.process (programme (1, 5000, 1.0f));

    // With one channel, second-channel state in the dry delay, limiter and output stage stays at
    // its starting zero.
    for (auto v : run.processor.getChain().getDryDelay().dryBuffer[1])
        EXPECT_EQ (v, 0.0f);

    for (auto v : run.processor.getChain().getLimiter().delayLines[1])
        EXPECT_EQ (v, 0.0f);

    EXPECT_EQ (run.processor.getChain().getOutput().errorPosition[1], 0);
}

TEST (MasteringChain, EmptyAndUnpreparedBlocksAreLeftAlone)
{
    // not prepared: returned untouched, nothing published
    OndrelProcessor unprepared;
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    buffer.setSample (0, 10, 0.9f);
    juce::MidiBuffer midi;
    unprepared.processBlock (buffer, midi);
    // An unprepared processor leaves the sample as it was and raises no signal flag.
    EXPECT_EQ (buffer.getSample (0, 10), 0.9f);
    EXPECT_FALSE (unprepared.sigFlag.load());

    // zero samples: no state moves
    ProcessorRun run;
    run.process (programme (2, 1000, 0.5f));
    const auto gainBefore = run.processor.getChain().getLeveler().gainDb;
    const auto dryIndexBefore = run.processor.getChain().getDryDelay().dryIndex;
    juce::AudioBuffer<float> empty (2, 0);
    // A zero-length block moves neither the leveler gain nor the dry delay position, and a buffer
    // with no channels leaves the position too.
    run.processor.processBlock (empty, midi);
    EXPECT_EQ (run.processor.getChain().getLeveler().gainDb, gainBefore);
    EXPECT_EQ (run.processor.getChain().getDryDelay().dryIndex, dryIndexBefore);

    // no channels: nothing happens
    juce::AudioBuffer<float> noChannels (0, 64);
    run.processor.processBlock (noChannels, midi);
    EXPECT_EQ (run.processor.getChain().getDryDelay().dryIndex, dryIndexBefore);
}

TEST (MasteringChain, PowerOnOutputIsOnTheTwentyFourBitGridUnderTheCeiling)
{
    ProcessorRun run;
    const auto output = run.process (programme (2, 96000, 4.0f));
    const auto ceiling = run.processor.getChain().getLimiter().ceiling;
    auto worst = 0.0f;

    for (const auto& channel : output)
    {
        for (auto v : channel)
        {
            // 8388608 is 2^23, so every output sample must be a whole number of 2^-23 steps.
            const auto steps = static_cast<double> (v) * 8388608.0;
            ASSERT_EQ (steps, std::round (steps));
            worst = std::max (worst, std::abs (v));
        }
    }

    // Nothing clips after the quantiser: the shaped requantisation error can lift a
    // sample above the ceiling by at most 1.5 steps times the sum of |1, c[0..8]|,
    // under 34 steps (0.00003 dB).
    EXPECT_LE (worst, ceiling + 34.0f / 8388608.0f);
}

TEST (MasteringChain, SwitchingCrossfadesOverTwentyMilliseconds)
{
    ProcessorRun run;
    const auto latency = static_cast<size_t> (run.processor.getLatencySamples());
    const auto input = programme (2, 4800, 0.5f);
    run.process ({ { input[0].begin(), input[0].begin() + 2400 }, { input[1].begin(), input[1].begin() + 2400 } });

    *run.processor.powerParam = false;
    std::vector<std::vector<float>> second { { input[0].begin() + 2400, input[0].end() },
                                             { input[1].begin() + 2400, input[1].end() } };
    // The ramp lasts 20 ms, 960 samples at 48000 Hz; from index 960 on, output n equals input 2400
    // + n - latency, so with a latency of 100, output 960 is input 3260.
    const auto output = run.process (second);

    // from the 961st instant of the ramp on, the output is the dry delay's
    for (size_t n = 960; n < second[0].size(); ++n)
        ASSERT_TRUE (sameBits (output[0][n], input[0][2400 + n - latency])) << n;

    EXPECT_EQ (run.processor.getChain().getOutput().crossfadeGain, 0.0f);

    // a preparation while off starts at zero gain at once
    run.processor.prepareToPlay (48000.0, 512);
    EXPECT_EQ (run.processor.getChain().getOutput().crossfadeGain, 0.0f);
}

TEST (MasteringChain, NonFiniteInputDoesNotPoisonTheEngine)
{
    const auto clean = programme (2, 48000, 0.5f);
    auto faulty = clean, zeroed = clean;
    const float bad[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                        -std::numeric_limits<float>::infinity() };

    for (size_t i = 0; i < std::size (bad); ++i)
    {
        // The three bad values go to samples 10000, 15000 and 20000 on channels 0, 1 and 0, and
        // zeroed gets 0 in the same places.
        const auto at = 10000 + 5000 * i;
        faulty[i % 2][at] = bad[i];
        zeroed[i % 2][at] = 0.0f;
    }

    ProcessorRun withFaults, withZeros;
    const auto output = withFaults.process (faulty);

    // the processed path takes silence for a non-finite sample, nothing more
    expectIdentical (output, withZeros.process (zeroed));

    // Besides matching the zeroed run, every output sample must be finite.
    for (const auto& channel : output)
        for (auto v : channel)
            ASSERT_TRUE (std::isfinite (v));
}
