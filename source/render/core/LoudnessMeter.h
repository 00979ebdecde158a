#pragma once

#include "render/core/KWeightedMeter.h"
#include "render/core/TruePeakMeter.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

namespace ondrel::render
{

/** Loudness figures of one signal; -inf where the signal is silent. */
struct LoudnessSummary
{
    double integratedLufs = -HUGE_VAL;
    double loudnessRangeLu = 0.0;
    double samplePeakDbfs = -HUGE_VAL;
    double truePeakDbtp = -HUGE_VAL;
};

/** EBU R 128 meter: integrated loudness and loudness range from our KWeightedMeter,
    sample and true peak from our TruePeakMeter. It can also keep the short-term
    loudness (3 s window) every hop, for plotting.
*/
class LoudnessMeter
{
public:
    static constexpr double hopSeconds = 0.1;

    /** The shortest programme whose loudness can be measured: one gating block. */
    static constexpr double shortestMeasurableSeconds = 0.4;

    LoudnessMeter (int numChannels, double sampleRate, bool keepShortTermHistory = true);
    ~LoudnessMeter();

    /** False for a channel count or sample rate it cannot measure (1 to 64 channels, whole rates from 16 Hz). */
    bool isValid() const noexcept { return loudness != nullptr; }

    void add (const float* const* channels, int startSample, int numSamples);

    LoudnessSummary summary() const;

    /** Short-term loudness in LUFS at the end of each hop (-inf for silence). */
    const std::vector<float>& shortTermHistory() const noexcept;

    /** Trims the block lists to what they hold, keeping only what album figures need;
        nothing can be added afterwards.
    */
    void keepOnlyHistory();

    /** The gated blocks, kept alive for album figures over several tracks. */
    std::shared_ptr<const LoudnessBlocks> sharedState() const noexcept;

private:
    std::unique_ptr<KWeightedMeter> loudness;
    int numChannels;
    TruePeakMeter peaks;

    JUCE_DECLARE_NON_COPYABLE (LoudnessMeter)
};

} // namespace ondrel::render
