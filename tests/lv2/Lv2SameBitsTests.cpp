// The built LV2 and the processor give the same output bits for the same input
// and block sizes, with the power on, off, and switched in the middle of a run.

#include "Lv2TestSupport.h"
#include "ProcessorDriver.h"

using namespace ondrel::lv2test;

namespace
{

constexpr int maxBlockSize = 1024;

struct Schedule
{
    double sampleRate;
    int blockSize;
    bool powerAtStart;
    int switchAtBlock; // the power flips before this block; -1 for never
};

std::string describe (const Schedule& run)
{
    return std::to_string (static_cast<int> (run.sampleRate)) + " Hz, blocks of " + std::to_string (run.blockSize)
         + ", power " + (run.powerAtStart ? "on" : "off")
         + (run.switchAtBlock >= 0 ? ", switched before block " + std::to_string (run.switchAtBlock) : "");
}

/** The processor driven as JUCE's LV2 client drives it: prepared for the host's maximum
    block size, the power value set before the block it arrives with. */
Channels processorOutput (const Channels& input, const Schedule& run)
{
    ondrel::test::ProcessorDriver driver (run.sampleRate, true, 2, maxBlockSize);
    auto power = run.powerAtStart;

    return driver.process (input, run.blockSize, [&] (int block) {
        if (block == run.switchAtBlock)
            power = ! power;

        if (power != driver.processor.isPowerOn())
            driver.processor.powerParam->setValueNotifyingHost (power ? 1.0f : 0.0f);
    });
}

Channels pluginOutput (const Channels& input, const Schedule& run)
{
    Instance instance (builtBundleWorld(), builtPlugin(), run.sampleRate, maxBlockSize);
    EXPECT_TRUE (instance.isValid());

    if (! instance.isValid())
        return {};

    const auto length = input[0].size();
    Channels output (2);
    auto power = run.powerAtStart;

    if (! power)
        instance.setParameter (powerUri, 0.0f);

    for (std::size_t start = 0, block = 0; start < length; start += static_cast<std::size_t> (run.blockSize), ++block)
    {
        if (static_cast<int> (block) == run.switchAtBlock)
        {
            power = ! power;
            instance.setParameter (powerUri, power ? 1.0f : 0.0f);
        }

        const auto end = std::min (length, start + static_cast<std::size_t> (run.blockSize));
        Channels slice;

        for (const auto& channel : input)
            slice.emplace_back (channel.begin() + static_cast<long> (start), channel.begin() + static_cast<long> (end));

        const auto result = instance.run (slice);

        for (std::size_t ch = 0; ch < 2; ++ch)
            output[ch].insert (output[ch].end(), result[ch].begin(), result[ch].end());
    }

    return output;
}

long firstDifference (const Channels& a, const Channels& b)
{
    for (std::size_t ch = 0; ch < a.size(); ++ch)
    {
        const auto mismatch = std::mismatch (a[ch].begin(), a[ch].end(), b[ch].begin());

        if (mismatch.first != a[ch].end())
            return static_cast<long> (mismatch.first - a[ch].begin());
    }

    return -1;
}

} // namespace

TEST (Lv2SameBits, ThePlugInOutputEqualsTheProcessorOutput)
{
    const Schedule schedules[] = {
        { 48000.0, 512, true, -1 },
        { 44100.0, 333, false, -1 },
        { 96000.0, 1024, true, 70 },
        { 48000.0, 64, false, 400 },
        { 44100.0, 1000, true, 20 },
    };

    for (const auto& run : schedules)
    {
        SCOPED_TRACE (describe (run));
        const auto input = hotProgramme (run.sampleRate, static_cast<int> (run.sampleRate), 17);
        const auto expected = processorOutput (input, run);
        const auto actual = pluginOutput (input, run);

        ASSERT_EQ (actual.size(), 2u);
        ASSERT_EQ (actual[0].size(), expected[0].size());
        EXPECT_EQ (firstDifference (actual, expected), -1);

        // more than silence or a plain copy was compared
        EXPECT_NE (firstDifference (actual, input), -1);
        EXPECT_GT (*std::max_element (actual[0].begin(), actual[0].end()), 0.5f);
    }
}
