#pragma once

#include "render/core/TruePeakMeter.h"

#include <juce_core/juce_core.h>

#include <ebur128.h>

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

/** EBU R 128 meter: integrated loudness and loudness range from libebur128, sample
    and true peak from our own TruePeakMeter. It can also keep the short-term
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

    /** False when libebur128 refused the channel count or sample rate. */
    bool isValid() const noexcept { return state != nullptr; }

    void add (const float* const* channels, int startSample, int numSamples);

    LoudnessSummary summary() const;

    /** Short-term loudness in LUFS at the end of each hop (-inf for silence). */
    const std::vector<float>& shortTermHistory() const noexcept { return shortTerm; }

    /** Frees the meter's audio window (about 3 s of samples) and keeps only the
        loudness history that album figures need; nothing can be added afterwards.
    */
    void keepOnlyHistory();

    /** The libebur128 state, kept alive for album figures over several tracks. */
    std::shared_ptr<ebur128_state> sharedState() const noexcept { return state; }

private:
    std::shared_ptr<ebur128_state> state;
    int numChannels;
    bool keepShortTerm;
    int hopLength;
    int samplesToNextHop;
    std::vector<float> interleaved;
    std::vector<float> shortTerm;
    TruePeakMeter peaks;

    JUCE_DECLARE_NON_COPYABLE (LoudnessMeter)
};

} // namespace ondrel::render
