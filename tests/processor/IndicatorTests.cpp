/*
 * Checks the indicator values the processor publishes as atomics: the signal flag and peak against
 * a strict threshold, peaks held until read, which channels count, the gate, leveler and limiter
 * readouts on silence and on empty blocks, and how leveler and limiter activity reach the
 * processing flag and peak.
 */
#include "ProcessorFixture.h"
#include "engine/Maths.h"

#include <gtest/gtest.h>

namespace
{
struct Taken
{
    bool sig, proc;
    float procPeak, sigPeak;
};

Taken take (OndrelProcessor& p)
{
    // Each exchange reads and resets its value, so every call sees only what happened since the
    // previous one.
    return { p.sigFlag.exchange (false), p.procFlag.exchange (false), p.procPeak.exchange (0.0f), p.sigPeak.exchange (0.0f) };
}
} // namespace

TEST (Indicators, SignalThresholdIsStrict)
{
    struct Case
    {
        float peak;
        bool raised;
    };
    // 10^-1.5, about 0.0316: a peak equal to it must not raise the flag, the next float above it
    // must.
    const auto threshold = ondrel::maths::exp10 (-1.5f);

    for (const auto& c : { Case { threshold, false }, Case { std::nextafter (threshold, 1.0f), true }, Case { 0.0f, false } })
    {
        ProcessorRun run;
        run.process (constant (2, 512, c.peak));
        const auto taken = take (run.processor);
        EXPECT_EQ (taken.sig, c.raised) << c.peak;
        // The peak is published only together with the flag; below the threshold it stays 0.
        EXPECT_EQ (taken.sigPeak, c.raised ? c.peak : 0.0f);
    }
}

TEST (Indicators, PeaksAccumulateUntilTaken)
{
    ProcessorRun run (48000.0, false); // the signal indicators work with the power off too
    run.process (constant (2, 256, 0.5f));
    run.process (constant (2, 256, 0.2f));

    auto taken = take (run.processor);
    EXPECT_TRUE (taken.sig);
    // Blocks at 0.5 and then 0.2 leave the larger peak, 0.5, and the second take finds everything
    // reset.
    EXPECT_EQ (taken.sigPeak, 0.5f);

    taken = take (run.processor);
    EXPECT_FALSE (taken.sig);
    EXPECT_EQ (taken.sigPeak, 0.0f);
}

TEST (Indicators, ThirdChannelNeverCounts)
{
    ProcessorRun run (48000.0, true, 3);
    auto input = constant (3, 512, 0.0f);
    // Only channel index 2 carries full-scale signal, and the flag must stay down.
    input[2].assign (512, 1.0f);
    run.process (input);
    EXPECT_FALSE (run.processor.sigFlag.load());
}

TEST (Indicators, SilenceReportsAClosedGateAndNothingElse)
{
    ProcessorRun run;
    run.process (constant (2, 512, 0.0f));
    EXPECT_TRUE (run.processor.gateClosed.load());
    EXPECT_EQ (run.processor.levelerGainDb.load(), 0.0f);
    EXPECT_EQ (run.processor.limiterReductionDb.load(), 0.0f);

    const auto taken = take (run.processor);
    EXPECT_FALSE (taken.sig);
    EXPECT_FALSE (taken.proc);

    // an empty block publishes the unchanged gain, no reduction, an open gate
    juce::AudioBuffer<float> empty (2, 0);
    // An empty block after silence must report the gate open again rather than keep the closed
    // state.
    run.processor.processBlock (empty, run.midi);
    EXPECT_FALSE (run.processor.gateClosed.load());
    EXPECT_FALSE (run.processor.procFlag.load());
}

TEST (Indicators, LevelerMovementIsReportedAsRate)
{
    // a moderate tone: the leveler rides up from its start without any limiting
    ProcessorRun run;
    const auto input = programme (2, 512 * 40, 0.15f);
    auto previousGain = run.processor.levelerGainDb.load();
    auto moves = 0;

    for (auto block = 0; block < 40; ++block)
    {
        std::vector<std::vector<float>> slice { { input[0].begin() + block * 512, input[0].begin() + (block + 1) * 512 },
                                                { input[1].begin() + block * 512, input[1].begin() + (block + 1) * 512 } };
        run.process (slice);

        const auto gain = run.processor.levelerGainDb.load();
        const auto taken = take (run.processor);
        // A zero limiter reduction in every block leaves the leveler as the only source of the
        // processing flag.
        ASSERT_EQ (run.processor.limiterReductionDb.load(), 0.0f);

        if (taken.proc)
        {
            ++moves;
            // 48000 × 0.15 / 512 = 14.0625, so a block whose gain moves by 0.1 dB must report
            // 14.0625 × 0.1, about 1.406.
            const auto factor = static_cast<float> (48000.0 * 0.15 / 512);
            EXPECT_EQ (taken.procPeak, factor * std::abs (gain - previousGain)) << block;
        }

        previousGain = gain;
    }

    EXPECT_GT (moves, 10);
}

TEST (Indicators, LimiterReductionInDecibels)
{
    // a lone overload: the block holding the deepest gain reports it
    ProcessorRun run;
    auto input = constant (2, 512, 0.0f);
    // One sample at 0.999 on channel 0 and silence otherwise; the reduction must exceed 5 dB and
    // the reported peak must be at least that deep.
    input[0][10] = 0.999f;
    run.process (input);

    const auto reduction = run.processor.limiterReductionDb.load();
    const auto taken = take (run.processor);
    EXPECT_GT (reduction, 5.0f);
    EXPECT_TRUE (taken.proc);
    EXPECT_GE (taken.procPeak, reduction);
}
