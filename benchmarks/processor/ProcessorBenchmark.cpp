// processBlock on stereo programme material, 512-sample blocks.
// Reports ns per stereo frame and the real-time factor on one core.

#include "ProcessorDriver.h"

#include <benchmark/benchmark.h>

namespace
{
void processBlock (benchmark::State& state)
{
    const auto fs = static_cast<double> (state.range (0));
    constexpr auto blockSize = 512;

    ondrel::test::ProcessorDriver driver (fs, true, 2, blockSize);

    const auto length = static_cast<int> (fs) * 4;
    const auto programme = ondrel::test::programme (2, length, 0.6f, 3, fs);
    juce::AudioBuffer<float> block (2, blockSize);
    auto position = 0;

    for (auto _ : state)
    {
        if (position + blockSize > length)
            position = 0;

        for (auto ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, programme[static_cast<std::size_t> (ch)].data() + position, blockSize);

        driver.processInPlace (block);
        benchmark::DoNotOptimize (block.getReadPointer (0));
        position += blockSize;
    }

    const auto frames = static_cast<double> (state.iterations()) * blockSize;
    state.SetItemsProcessed (static_cast<int64_t> (frames));
    // seconds per stereo frame (printed with an SI prefix, e.g. 50n = 50 ns)
    state.counters["per_frame"] = benchmark::Counter (frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["x_realtime"] = benchmark::Counter (frames / fs, benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK (processBlock)->Arg (44100)->Arg (48000)->Arg (96000)->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
