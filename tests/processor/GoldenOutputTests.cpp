// Fingerprints of the processed output for fixed material. Any change to the
// arithmetic of the chain (order of operations, precision, contraction) changes
// them; speed work must leave them exactly as they are.

#include "ProcessorFixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
uint64_t fingerprint (const std::vector<std::vector<float>>& signal)
{
    uint64_t hash = 14695981039346656037ull;

    for (const auto& channel : signal)
    {
        for (auto v : channel)
        {
            uint32_t bits;
            std::memcpy (&bits, &v, sizeof (bits));

            for (auto i = 0; i < 4; ++i)
            {
                // Each float's four bytes are fed low byte first.
                hash ^= (bits >> (8 * i)) & 0xffu;
                hash *= 1099511628211ull;
            }
        }
    }

    return hash;
}

uint64_t render (double fs, int channels, float level, bool toggle)
{
    ProcessorRun run (fs, true, channels);
    const auto input = programme (channels, 3 * 48000, level, 5);
    // 144000 samples split into three parts of 48000; all channels share the first one's length.
    const auto third = input[0].size() / 3;
    std::vector<std::vector<float>> output;

    for (size_t part = 0; part < 3; ++part)
    {
        std::vector<std::vector<float>> slice;

        for (const auto& channel : input)
            slice.emplace_back (channel.begin() + static_cast<long> (part * third), channel.begin() + static_cast<long> ((part + 1) * third));

        if (toggle)
            *run.processor.powerParam = part != 1;

        // Each part is processed in 480-sample blocks, and the parts are joined per channel before
        // hashing.
        const auto processed = run.process (slice, 480);
        output.resize (processed.size());

        for (size_t ch = 0; ch < processed.size(); ++ch)
            output[ch].insert (output[ch].end(), processed[ch].begin(), processed[ch].end());
    }

    return fingerprint (output);
}
} // namespace

TEST (GoldenOutput, ChainArithmeticIsUnchanged)
{
    struct Case
    {
        double fs;
        int channels;
        float level;
        bool toggle;
        uint64_t expected;
    };

    // The cases vary rate, channel count, input level and power toggling, and each fingerprint
    // must match exactly.
    const Case cases[] {
        { 44100.0, 2, 2.0f, false, 10599712927991397281ull },
        { 48000.0, 2, 0.05f, true, 17240796525993236758ull },
        { 48000.0, 1, 4.0f, false, 4661806795918226449ull },
        { 96000.0, 2, 1.0f, true, 8437473142034839365ull },
    };

    for (const auto& c : cases)
        EXPECT_EQ (render (c.fs, c.channels, c.level, c.toggle), c.expected)
            << c.fs << " Hz, " << c.channels << " channels, level " << c.level;
}
