// processBlock on stereo programme material, 512-sample blocks.
// Reports ns per stereo frame and the real-time factor on one core.

#include "OndrelProcessor.h"

#include <benchmark/benchmark.h>

#include <random>

namespace
{
juce::AudioBuffer<float> makeProgramme (double fs, int length)
{
    juce::AudioBuffer<float> programme (2, length);
    std::mt19937 rng (3);
    std::normal_distribution<float> noise (0.0f, 0.05f);

    for (auto ch = 0; ch < 2; ++ch)
    {
        for (auto n = 0; n < length; ++n)
        {
            const auto t = n / fs;
            const auto envelope = 0.6 + 0.4 * std::sin (6.283185307179586 * 0.5 * t);
            const auto tone = std::sin (6.283185307179586 * 55.0 * t) + 0.5 * std::sin (6.283185307179586 * (330.0 + ch) * t);
            programme.setSample (ch, n, static_cast<float> (0.6 * envelope * tone) + noise (rng));
        }
    }

    return programme;
}

void processBlock (benchmark::State& state)
{
    const auto fs = static_cast<double> (state.range (0));
    constexpr auto blockSize = 512;

    OndrelProcessor processor;
    processor.prepareToPlay (fs, blockSize);

    const auto programme = makeProgramme (fs, static_cast<int> (fs) * 4);
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    auto position = 0;

    for (auto _ : state)
    {
        if (position + blockSize > programme.getNumSamples())
            position = 0;

        for (auto ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, programme, ch, position, blockSize);

        processor.processBlock (block, midi);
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
