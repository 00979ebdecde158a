#include "render/core/LoudnessMeter.h"

#include "engine/Maths.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>

namespace ondrel::render
{

namespace
{
    constexpr int chunkFrames = 4096;

    double toDecibels (double linear) noexcept
    {
        return linear > 0.0 ? 20.0 * maths::log10 (linear) : -HUGE_VAL;
    }
} // namespace

LoudnessMeter::LoudnessMeter (int channels, double sampleRate, bool keepShortTermHistory)
    : numChannels (channels),
      keepShortTerm (keepShortTermHistory),
      hopLength (std::max (1, juce::roundToInt (sampleRate * hopSeconds))),
      samplesToNextHop (hopLength),
      peaks (channels, sampleRate)
{
    const auto rate = juce::roundToInt (sampleRate);

    if (channels < 1 || rate < 1 || std::abs (sampleRate - rate) > 1.0e-6)
        return;

    auto* created = ebur128_init (static_cast<unsigned int> (channels), static_cast<unsigned long> (rate),
                                  EBUR128_MODE_I | EBUR128_MODE_LRA);

    if (created != nullptr)
        state.reset (created, [] (ebur128_state* s) { ebur128_destroy (&s); });

    interleaved.resize (static_cast<size_t> (chunkFrames * channels));
}

LoudnessMeter::~LoudnessMeter() = default;

void LoudnessMeter::add (const float* const* channels, int startSample, int numSamples)
{
    if (state == nullptr)
        return;

    peaks.add (channels, startSample, numSamples);

    // Feed in pieces that end on hop boundaries so the short-term value can be
    // taken exactly every hop.
    while (numSamples > 0)
    {
        const auto frames = std::min ({ numSamples, chunkFrames, keepShortTerm ? samplesToNextHop : chunkFrames });

        for (auto ch = 0; ch < numChannels; ++ch)
        {
            const auto* src = channels[ch] + startSample;

            for (auto i = 0; i < frames; ++i)
                interleaved[static_cast<size_t> (i * numChannels + ch)] = src[i];
        }

        ebur128_add_frames_float (state.get(), interleaved.data(), static_cast<size_t> (frames));

        startSample += frames;
        numSamples -= frames;

        if (! keepShortTerm)
            continue;

        samplesToNextHop -= frames;

        if (samplesToNextHop == 0)
        {
            double loudness = -HUGE_VAL;

            if (ebur128_loudness_shortterm (state.get(), &loudness) != EBUR128_SUCCESS)
                loudness = -HUGE_VAL;

            shortTerm.push_back (static_cast<float> (loudness));
            samplesToNextHop = hopLength;
        }
    }
}

void LoudnessMeter::keepOnlyHistory()
{
    // A new sample rate reallocates the window for it and keeps the gating
    // blocks; 16 Hz is the lowest libebur128 takes.
    if (state != nullptr)
        ebur128_change_parameters (state.get(), static_cast<unsigned int> (numChannels), 16);
}

LoudnessSummary LoudnessMeter::summary() const
{
    LoudnessSummary s;

    if (state == nullptr)
        return s;

    double value = 0.0;

    if (ebur128_loudness_global (state.get(), &value) == EBUR128_SUCCESS)
        s.integratedLufs = value;

    if (ebur128_loudness_range (state.get(), &value) == EBUR128_SUCCESS)
        s.loudnessRangeLu = value;

    auto samplePeak = 0.0f, truePeak = 0.0f;

    for (auto ch = 0; ch < numChannels; ++ch)
    {
        samplePeak = std::max (samplePeak, peaks.samplePeak (ch));
        truePeak = std::max (truePeak, peaks.truePeak (ch));
    }

    s.samplePeakDbfs = toDecibels (samplePeak);
    s.truePeakDbtp = toDecibels (truePeak);
    return s;
}

} // namespace ondrel::render
