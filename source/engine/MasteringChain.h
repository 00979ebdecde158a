#pragma once

#include "ConditioningFilters.h"
#include "DryDelay.h"
#include "Leveler.h"
#include "LookAheadLimiter.h"
#include "OutputStage.h"
#include "TruePeakEstimator.h"

namespace ondrel
{

/** The mastering chain on up to two channels, in place: rumble filter and phase
    rotator, leveler and drive, true-peak look-ahead limiter, and the 24-bit output
    stage, which crossfades to the input held back by the dry delay when the power
    is off.

    It runs stage by stage over 64-sample chunks (the chain only feeds forward
    within an instant), which gives the same bits as a sample-by-sample run.
*/
class MasteringChain
{
public:
    /** What one run of process() did, for the indicators. */
    struct BlockSummary
    {
        float inputPeak = 0.0f;          // the largest input magnitude
        float minimumGain = 1.0f;        // the limiter's lowest gain
        float limiterReductionDb = 0.0f; // that gain as a reduction in dB, 0 near rest
        float gainDbAtStart = 0.0f;      // the leveler's gain before the block
        float gainDbAtEnd = 0.0f;        // and after it
        int numSamples = 0;
        bool gateClosed = false; // the leveler's gate was closed at some instant
        bool levelerMoved = false;
    };

    static constexpr float limiterRestGain = 0.999f; // at or above: 0 dB of reduction
    static constexpr float deepestReductionDb = 100.0f;

    /** Sizes and clears every stage for the rate (this allocates). With the power
        off the output starts at the dry signal, else at the processed one.
    */
    void prepare (double sampleRate, bool powerOn);

    /** False until prepared: until then process() must not be called. */
    bool isPrepared() const noexcept { return dryDelay.dryLength > 0; }

    /** How many samples the output is late: the look-ahead and the true-peak
        estimator's delay (0 until prepared).
    */
    int getLatencySamples() const noexcept { return dryDelay.dryLength; }

    double getSampleRate() const noexcept { return sampleRate; }

    /** Processes numSamples instants of one or two channels in place, moving the
        power crossfade toward powerTarget (1 on, 0 off). Flushes denormals to zero
        while it runs; allocates nothing and takes no lock.
    */
    BlockSummary process (float* const* channels, int numChannels, int numSamples, float powerTarget) noexcept;

    const ConditioningFilters& getConditioning() const noexcept { return conditioning; }
    const Leveler& getLeveler() const noexcept { return leveler; }
    const LookAheadLimiter& getLimiter() const noexcept { return limiter; }
    const TruePeakEstimator& getTruePeak() const noexcept { return truePeak; }
    const OutputStage& getOutput() const noexcept { return output; }
    const DryDelay& getDryDelay() const noexcept { return dryDelay; }

private:
    static constexpr int chunkSize = 64;

    void processChunk (float* const* audio, int numChannels, int length, float powerTarget, BlockSummary&) noexcept;

    double sampleRate = 48000.0;

    ConditioningFilters conditioning;
    Leveler leveler;
    LookAheadLimiter limiter;
    TruePeakEstimator truePeak;
    OutputStage output;
    DryDelay dryDelay;

    // per-instant values handed between stages within one chunk
    float dry[chunkSize][2] {};
    float detector[chunkSize] {};
};

} // namespace ondrel
