/*
 * Replaces the global operator new to count heap allocations while a flag is set, and sets that
 * flag only around processBlock, so 200 blocks at several rates, channel counts and power states,
 * with a power switch mid-run, must allocate nothing.
 */
#include "ProcessorFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
std::atomic<bool> counting { false };
std::atomic<int> allocations { 0 };
} // namespace

void* operator new (std::size_t size)
{
    if (counting.load())
        ++allocations;

    // A zero-byte request asks for one byte, so malloc cannot return null for it and raise a false
    // bad_alloc.
    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

void operator delete (void* p) noexcept { std::free (p); }
// Both delete forms free with std::free, matching the malloc above.
void operator delete (void* p, std::size_t) noexcept { std::free (p); }

TEST (Allocation, ProcessBlockAllocatesNothing)
{
    struct Case
    {
        double fs;
        int channels;
        bool powerOn;
    };

    for (const auto& c : { Case { 44100.0, 2, true }, Case { 96000.0, 2, true }, Case { 48000.0, 1, true },
                           Case { 48000.0, 2, false } })
    {
        ProcessorRun run (c.fs, c.powerOn, c.channels);
        const auto input = programme (c.channels, 512, 3.0f);
        juce::AudioBuffer<float> buffer (c.channels, 512);

        allocations = 0;

        for (auto block = 0; block < 200; ++block)
        {
            for (auto ch = 0; ch < c.channels; ++ch)
                buffer.copyFrom (ch, 0, input[static_cast<size_t> (ch)].data(), 512);

            if (block == 100)
                *run.processor.powerParam = ! c.powerOn; // a crossfade in the middle

            counting = true;
            run.processor.processBlock (buffer, run.midi);
            counting = false;
        }

        EXPECT_EQ (allocations.load(), 0) << c.fs << " Hz, " << c.channels << " channels";
    }
}
