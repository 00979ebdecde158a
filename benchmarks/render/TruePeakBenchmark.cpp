// The report's meters on stereo music-like material in 4096-frame blocks: our
// true-peak meter and our K-weighted loudness meter (vector and scalar paths each)
// beside libebur128, and the report's whole meter. Reports ns per stereo frame.
//
// libebur128 runs its loudness filter in every mode, so its true peak alone is
// not to be had: "true_peak" is that mode by itself, and the report's former mode
// ("loudness_and_peaks") less the loudness alone is what the peaks cost it.

#include "TestSignals.h"
#include "render/core/KWeightedMeter.h"
#include "render/core/LoudnessMeter.h"
#include "render/core/TruePeakMeter.h"

#include <benchmark/benchmark.h>
#include <ebur128.h>

#include <map>

namespace
{
using ondrel::render::TruePeakMeter;

constexpr int blockFrames = 4096;

/** 4 s of music-like material at the rate, made once. */
const ondrel::test::Channels& material (int rate)
{
    static std::map<int, ondrel::test::Channels> made;
    auto& signal = made[rate];

    if (signal.empty())
        signal = ondrel::test::musicLike (2, rate * 4, rate, 0.9f, 1);

    return signal;
}

/** Calls add (first frame) for one block per iteration, round the material, and counts the frames. */
template <typename Add>
void overBlocks (benchmark::State& state, Add&& add)
{
    const auto length = static_cast<int> (material (static_cast<int> (state.range (0)))[0].size());
    auto position = 0;

    for (auto _ : state)
    {
        if (position + blockFrames > length)
            position = 0;

        add (position);
        position += blockFrames;
    }

    const auto frames = static_cast<double> (state.iterations()) * blockFrames;
    state.SetItemsProcessed (static_cast<int64_t> (frames));
    // seconds per stereo frame (printed with an SI prefix, e.g. 5n = 5 ns)
    state.counters["per_frame"] = benchmark::Counter (frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void ours (benchmark::State& state, TruePeakMeter::Path path)
{
    const auto rate = static_cast<int> (state.range (0));
    const auto& signal = material (rate);
    const float* channels[] { signal[0].data(), signal[1].data() };
    TruePeakMeter meter (2, rate, path);

    overBlocks (state, [&] (int first) { meter.add (channels, first, blockFrames); });
    benchmark::DoNotOptimize (meter.truePeak (0));
}

/** Our loudness meter alone: K-weighting, gating blocks and short-term windows, no history. */
void oursLoudness (benchmark::State& state, ondrel::render::KWeightedMeter::Path path)
{
    const auto rate = static_cast<int> (state.range (0));
    const auto& signal = material (rate);
    const float* channels[] { signal[0].data(), signal[1].data() };
    ondrel::render::KWeightedMeter meter (2, rate, false, path);

    overBlocks (state, [&] (int first) { meter.add (channels, first, blockFrames); });
    benchmark::DoNotOptimize (meter.shortTermEnergy());
}

void libebur128 (benchmark::State& state, int mode)
{
    const auto rate = static_cast<int> (state.range (0));
    const auto& signal = material (rate);
    std::vector<float> interleaved (2 * signal[0].size());

    for (size_t n = 0; n < signal[0].size(); ++n)
        for (size_t ch = 0; ch < 2; ++ch)
            interleaved[2 * n + ch] = signal[ch][n];

    auto* meter = ebur128_init (2, static_cast<unsigned long> (rate), mode);
    overBlocks (state, [&] (int first) { ebur128_add_frames_float (meter, interleaved.data() + 2 * first, blockFrames); });
    ebur128_destroy (&meter);
}

/** The report's meter as the renderer runs it: loudness and peaks, all ours. */
void reportMeter (benchmark::State& state)
{
    const auto rate = static_cast<int> (state.range (0));
    const auto& signal = material (rate);
    const float* channels[] { signal[0].data(), signal[1].data() };
    ondrel::render::LoudnessMeter meter (2, rate, false);

    overBlocks (state, [&] (int first) { meter.add (channels, first, blockFrames); });
}

void rates (benchmark::internal::Benchmark* b)
{
    b->Arg (44100)->Arg (48000)->Arg (96000)->Unit (benchmark::kMicrosecond);
}
} // namespace

BENCHMARK_CAPTURE (ours, vector, TruePeakMeter::Path::vector)->Apply (rates);
BENCHMARK_CAPTURE (ours, scalar, TruePeakMeter::Path::scalar)->Apply (rates);
BENCHMARK_CAPTURE (oursLoudness, vector, ondrel::render::KWeightedMeter::Path::vector)->Apply (rates);
BENCHMARK_CAPTURE (oursLoudness, scalar, ondrel::render::KWeightedMeter::Path::scalar)->Apply (rates);
BENCHMARK_CAPTURE (libebur128, true_peak, EBUR128_MODE_TRUE_PEAK)->Apply (rates);
BENCHMARK_CAPTURE (libebur128, loudness, EBUR128_MODE_I | EBUR128_MODE_LRA)->Apply (rates);
BENCHMARK_CAPTURE (libebur128, loudness_and_peaks, EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_SAMPLE_PEAK | EBUR128_MODE_TRUE_PEAK)->Apply (rates);
BENCHMARK (reportMeter)->Apply (rates);

BENCHMARK_MAIN();
