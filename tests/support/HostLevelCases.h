// What every host of the built plug-in relies on, whatever the format: the latency
// it reports, the host's bypass, the power switch through a saved session, output
// independent of the host's block sizes and the same bits as the processor. Written
// once over a small adapter (HostedPlugin); tests/host runs them on the VST3 bundle,
// tests/lv2 on the LV2 bundle:
//
//     INSTANTIATE_TYPED_TEST_SUITE_P (Vst3, HostLevel, Vst3Host);
//
// where the type has `static std::unique_ptr<HostedPlugin> load()` and
// `static constexpr bool takesMono`.

#pragma once

#include "ProcessorReference.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

namespace ondrel::test
{

/** One instance of the built plug-in as a host of one format drives it. */
class HostedPlugin
{
public:
    /** Every host here prepares for blocks of up to this many samples. */
    static constexpr int maxBlockSize = 2048;

    virtual ~HostedPlugin() = default;

    /** Prepares for the rate and channel count and activates; again on a started
        instance, as a host changing its rate (a session restored before stays). */
    virtual void start (double sampleRate, int numChannels) = 0;

    /** The latency the plug-in reports to the host, in samples. */
    virtual unsigned latency() = 0;

    /** The power switch, as host automation: takes effect with the next block. */
    virtual void setPower (bool on) = 0;

    /** The power switch as the host sees it. */
    virtual bool powerShown() = 0;

    /** The host's own bypass (VST3's bypass parameter, LV2's enabled port). */
    virtual void setBypass (bool bypassed) = 0;
    virtual bool bypassShown() = 0;

    /** One block of at most maxBlockSize samples. */
    virtual Channels process (const Channels& block) = 0;

    /** The state as a host keeps it in a session, and restored from there; before
        start(), as a host opening a session. */
    virtual std::string saveSession() = 0;
    virtual void restoreSession (const std::string& session) = 0;
};

/** The signal in blocks whose sizes come from nextBlockSize (the last one cut to fit),
    with beforeBlock (block index) called before each. */
inline Channels processInBlocks (HostedPlugin& plugin, const Channels& input, const std::function<int()>& nextBlockSize,
                                 const std::function<void (int block)>& beforeBlock = {})
{
    const auto length = input[0].size();
    Channels output (input.size());

    for (std::size_t start = 0, block = 0; start < length; ++block)
    {
        if (beforeBlock)
            beforeBlock (static_cast<int> (block));

        const auto end = std::min (length, start + static_cast<std::size_t> (nextBlockSize()));
        Channels slice;

        for (const auto& channel : input)
            slice.emplace_back (channel.begin() + static_cast<long> (start), channel.begin() + static_cast<long> (end));

        const auto result = plugin.process (slice);

        for (std::size_t ch = 0; ch < output.size() && ch < result.size(); ++ch)
            output[ch].insert (output[ch].end(), result[ch].begin(), result[ch].end());

        start = end;
    }

    return output;
}

inline Channels processInBlocks (HostedPlugin& plugin, const Channels& input, int blockSize)
{
    return processInBlocks (plugin, input, [blockSize] { return blockSize; });
}

/** The first sample index at which the two differ in any channel, or -1. */
inline long firstDifference (const Channels& a, const Channels& b)
{
    for (std::size_t ch = 0; ch < std::min (a.size(), b.size()); ++ch)
    {
        const auto mismatch = std::mismatch (a[ch].begin(), a[ch].end(), b[ch].begin(), b[ch].end());

        if (mismatch.first != a[ch].end() || mismatch.second != b[ch].end())
            return static_cast<long> (mismatch.first - a[ch].begin());
    }

    return a.size() == b.size() ? -1 : 0;
}

template <typename Host>
class HostLevel : public ::testing::Test
{
protected:
    /** A fresh instance; fails the test when the bundle cannot give one. */
    static std::unique_ptr<HostedPlugin> load()
    {
        auto plugin = Host::load();
        EXPECT_NE (plugin, nullptr) << "the plug-in did not load";
        return plugin;
    }

    /** The channel counts a host may ask for. */
    static std::vector<int> layouts() { return Host::takesMono ? std::vector<int> { 2, 1 } : std::vector<int> { 2 }; }
};

TYPED_TEST_SUITE_P (HostLevel);

TYPED_TEST_P (HostLevel, LatencyIsTheLookAheadPlusFour)
{
    const std::pair<double, unsigned> cases[] = { { 44100.0, 93 }, { 48000.0, 100 }, { 88200.0, 181 }, { 96000.0, 196 } };
    auto plugin = this->load();
    ASSERT_NE (plugin, nullptr);

    for (const auto& [rate, latency] : cases)
    {
        SCOPED_TRACE (rate);
        plugin->start (rate, 2);
        processInBlocks (*plugin, silence (2, 256), 256); // an LV2 host reads the port after a block
        EXPECT_EQ (plugin->latency(), latency);
    }
}

TYPED_TEST_P (HostLevel, HostBypassPassesTheInputUnchangedWithoutDelay)
{
    for (const auto numChannels : this->layouts())
    {
        SCOPED_TRACE (numChannels);
        auto plugin = this->load();
        ASSERT_NE (plugin, nullptr);
        plugin->start (48000.0, numChannels);

        plugin->setBypass (true);
        const auto input = whiteNoise (numChannels, 24000, 4.0f, 5);
        EXPECT_EQ (processInBlocks (*plugin, input, 333), input);
        EXPECT_TRUE (plugin->bypassShown());
    }
}

// A session saved with the power off opens with the power off: the input comes back
// delayed by the latency, untouched, from the first block on.
TYPED_TEST_P (HostLevel, PowerOffSurvivesASessionIntoAFreshInstance)
{
    auto source = this->load();
    ASSERT_NE (source, nullptr);
    source->start (48000.0, 2);
    EXPECT_TRUE (source->powerShown());
    source->setPower (false);
    processInBlocks (*source, silence (2, 64), 64);
    ASSERT_FALSE (source->powerShown());
    const auto session = source->saveSession();

    const std::pair<double, int> cases[] = { { 48000.0, 2 }, { 44100.0, 2 }, { 96000.0, 1 } };

    for (const auto& [rate, numChannels] : cases)
    {
        if (numChannels == 1 && ! TypeParam::takesMono)
            continue;

        SCOPED_TRACE (std::to_string (rate) + " Hz, " + std::to_string (numChannels) + " channel(s)");
        auto restored = this->load();
        ASSERT_NE (restored, nullptr);
        EXPECT_TRUE (restored->powerShown());
        restored->restoreSession (session);
        EXPECT_FALSE (restored->powerShown());
        EXPECT_FALSE (restored->bypassShown());
        EXPECT_EQ (restored->saveSession(), session);

        restored->start (rate, numChannels);
        const auto input = whiteNoise (numChannels, static_cast<int> (rate) / 2, 3.0f, 11);
        const auto output = processInBlocks (*restored, input, 480);
        const auto latency = static_cast<long> (restored->latency());
        ASSERT_EQ (output.size(), input.size());
        ASSERT_LT (latency, static_cast<long> (rate) / 2);

        for (std::size_t ch = 0; ch < input.size(); ++ch)
        {
            EXPECT_TRUE (std::all_of (output[ch].begin(), output[ch].begin() + latency, [] (float x) { return x == 0.0f; }));
            EXPECT_TRUE (std::equal (output[ch].begin() + latency, output[ch].end(), input[ch].begin()));
        }
    }
}

TYPED_TEST_P (HostLevel, BlockSizesDoNotChangeTheOutput)
{
    for (const auto rate : { 48000.0, 44100.0 })
    {
        SCOPED_TRACE (rate);
        const auto input = musicLike (2, static_cast<int> (1.5 * rate), rate, 6.0f, 3);
        auto fixed = this->load();
        auto varied = this->load();
        ASSERT_TRUE (fixed != nullptr && varied != nullptr);
        fixed->start (rate, 2);
        varied->start (rate, 2);

        Random random (2024);
        const int leading[] = { 1, 1, 7, HostedPlugin::maxBlockSize, 333, 1 };
        std::size_t calls = 0;
        const auto nextSize = [&] { return calls < std::size (leading) ? leading[calls++] : random.upTo (HostedPlugin::maxBlockSize); };

        const auto reference = processInBlocks (*fixed, input, 512);
        EXPECT_EQ (firstDifference (processInBlocks (*varied, input, nextSize), reference), -1);
    }
}

// The same input and block sizes give the processor's output bits, with the power on,
// off, and switched in the middle of a run.
TYPED_TEST_P (HostLevel, OutputIsTheProcessorOutputBitForBit)
{
    struct Schedule
    {
        double sampleRate;
        int blockSize;
        bool powerAtStart;
        int switchAtBlock; // the power flips before this block; -1 for never
    };

    const Schedule schedules[] = {
        { 48000.0, 512, true, -1 },
        { 44100.0, 333, false, -1 },
        { 96000.0, 1024, true, 70 },
        { 48000.0, 64, false, 400 },
        { 44100.0, 1000, true, 20 },
    };

    for (const auto& run : schedules)
    {
        SCOPED_TRACE (std::to_string (run.sampleRate) + " Hz, blocks of " + std::to_string (run.blockSize));
        const auto powerBefore = [&run] (int block) { return run.powerAtStart != (run.switchAtBlock >= 0 && block >= run.switchAtBlock); };
        const auto input = hotProgramme (run.sampleRate, static_cast<int> (run.sampleRate), 17);
        const auto expected = processorOutput (input, run.sampleRate, run.blockSize, HostedPlugin::maxBlockSize, powerBefore);

        auto plugin = this->load();
        ASSERT_NE (plugin, nullptr);
        plugin->start (run.sampleRate, 2);
        auto power = true;

        const auto actual = processInBlocks (
            *plugin, input, [&run] { return run.blockSize; }, [&] (int block) {
            if (powerBefore (block) != power)
                plugin->setPower (power = ! power); });

        ASSERT_EQ (actual.size(), 2u);
        ASSERT_EQ (actual[0].size(), expected[0].size());
        EXPECT_EQ (firstDifference (actual, expected), -1);

        // more than silence or a plain copy was compared
        EXPECT_NE (firstDifference (actual, input), -1);
        EXPECT_GT (*std::max_element (actual[0].begin(), actual[0].end()), 0.5f);
    }
}

REGISTER_TYPED_TEST_SUITE_P (HostLevel,
                             LatencyIsTheLookAheadPlusFour,
                             HostBypassPassesTheInputUnchangedWithoutDelay,
                             PowerOffSurvivesASessionIntoAFreshInstance,
                             BlockSizesDoNotChangeTheOutput,
                             OutputIsTheProcessorOutputBitForBit);

} // namespace ondrel::test
