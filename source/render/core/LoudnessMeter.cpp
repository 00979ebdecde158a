/*
 * Combines peak metering with K-weighted loudness for one programme. The constructor makes the
 * KWeightedMeter only for channel counts and rates it can handle, add() feeds the same samples to
 * both meters, and summary() reduces the blocks and per-channel peaks to LUFS, LU and decibel
 * figures. Without a loudness meter the object takes no samples and returns a default-constructed
 * summary.
 */
#include "render/core/LoudnessMeter.h"

#include "engine/Maths.h"

#include <algorithm>
#include <cmath>

namespace ondrel::render
{

namespace
{
    constexpr int maxChannels = 64, lowestRate = 16, highestRate = 2822400;

    double toDecibels (double linear) noexcept
    {
        return linear > 0.0 ? 20.0 * maths::log10 (linear) : -HUGE_VAL;
    }

    // The rate must be a whole number to within 1e-6, since the meter takes an int: 48000.0 passes
    // and 44100.5 does not.
    bool canMeasure (int channels, double sampleRate) noexcept
    {
        const auto rate = juce::roundToInt (sampleRate);
        return channels >= 1 && channels <= maxChannels && rate >= lowestRate && rate <= highestRate
            && std::abs (sampleRate - rate) <= 1.0e-6;
    }

    // An empty vector with static lifetime, so shortTermHistory can return a reference when there
    // is no meter.
    const std::vector<float> noHistory;
} // namespace

LoudnessMeter::LoudnessMeter (int channels, double sampleRate, bool keepShortTermHistory)
    : numChannels (channels),
      peaks (channels, sampleRate)
{
    if (canMeasure (channels, sampleRate))
        loudness = std::make_unique<KWeightedMeter> (channels, juce::roundToInt (sampleRate), keepShortTermHistory);
}

LoudnessMeter::~LoudnessMeter() = default;

void LoudnessMeter::add (const float* const* channels, int startSample, int numSamples)
{
    // Peaks are skipped too, so an unmeasurable programme's summary keeps its defaults throughout.
    if (loudness == nullptr)
        return;

    peaks.add (channels, startSample, numSamples);
    loudness->add (channels, startSample, numSamples);
}

const std::vector<float>& LoudnessMeter::shortTermHistory() const noexcept
{
    return loudness != nullptr ? loudness->shortTermHistory() : noHistory;
}

void LoudnessMeter::keepOnlyHistory()
{
    if (loudness == nullptr)
        return;

    // Releases the spare capacity the block vectors grew while measuring; their contents and the
    // history stay.
    loudness->blocks()->gating.shrink_to_fit();
    loudness->blocks()->shortTerm.shrink_to_fit();
}

std::shared_ptr<const LoudnessBlocks> LoudnessMeter::sharedState() const noexcept
{
    // Shared, so the blocks can outlive this meter and join other programmes' blocks in
    // integratedLoudness.
    return loudness != nullptr ? loudness->blocks() : nullptr;
}

LoudnessSummary LoudnessMeter::summary() const
{
    LoudnessSummary s;

    if (loudness == nullptr)
        return s;

    const std::vector<const LoudnessBlocks*> programme { loudness->blocks().get() };
    s.integratedLufs = integratedLoudness (programme);
    s.loudnessRangeLu = loudnessRange (programme);

    auto samplePeak = 0.0f, truePeak = 0.0f;

    for (auto ch = 0; ch < numChannels; ++ch)
    {
        samplePeak = std::max (samplePeak, peaks.samplePeak (ch));
        truePeak = std::max (truePeak, peaks.truePeak (ch));
    }

    // These are the loudest channel's linear peaks; 0 turns into -inf dB.
    s.samplePeakDbfs = toDecibels (samplePeak);
    s.truePeakDbtp = toDecibels (truePeak);
    return s;
}

} // namespace ondrel::render
