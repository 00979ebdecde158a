#pragma once

#include <memory>
#include <vector>

namespace ondrel::render
{

/** What a programme's loudness figures are computed from: the mean-square energies of
    its K-weighted signal (channels weighted and added) over the blocks that pass the
    absolute gate (-70 LUFS), in order. 8 bytes per 100 ms of programme.
*/
struct LoudnessBlocks
{
    std::vector<double> gating;    // 400 ms blocks every 100 ms
    std::vector<double> shortTerm; // 3 s blocks every second, for the loudness range
};

/** Integrated loudness (LUFS) of the programmes taken as one, gated at -70 LUFS and
    10 LU under the mean of the blocks above that; -inf when no block passes. */
double integratedLoudness (const std::vector<const LoudnessBlocks*>&) noexcept;

/** Loudness range (LU) of the programmes taken as one, as EBU Tech 3342 describes:
    the 10th to the 95th percentile of the short-term loudness above -70 LUFS and
    20 LU under the mean; 0 when no block passes. */
double loudnessRange (const std::vector<const LoudnessBlocks*>&);

/** LUFS of a mean-square energy; -inf for 0. */
double energyToLufs (double energy) noexcept;

/** K-weighting (ITU-R BS.1770-4: a high shelf and a high-pass, two biquads in
    double precision, coefficients worked out for the sample rate as libebur128
    works them out) and the energies of its gating blocks and short-term windows,
    measured every hop of a tenth of a second.

    The vector path filters two channels side by side in the lanes of a vector,
    each lane doing the scalar path's arithmetic in the same order, so the two give
    the same bits, and so does any split of the programme into blocks. No JUCE types.
*/
class KWeightedMeter
{
public:
    enum class Path
    {
        scalar,
        vector
    };

    /** True where this build has the vector path; elsewhere it runs the scalar one. */
    static const bool hasVectorPath;

    /** Frames per hop: a tenth of a second, rounded as libebur128 rounds it. */
    static int hopLengthFor (int sampleRate) noexcept;

    KWeightedMeter (int numChannels, int sampleRate, bool keepShortTermHistory, Path = Path::vector);
    ~KWeightedMeter();

    void add (const float* const* channels, int startSample, int numSamples);

    /** Mean-square energy of the last 3 s at the end of the last hop (silence before the start). */
    double shortTermEnergy() const noexcept;

    /** Short-term loudness in LUFS at the end of every hop, when kept (-inf for silence). */
    const std::vector<float>& shortTermHistory() const noexcept { return history; }

    const std::shared_ptr<LoudnessBlocks>& blocks() const noexcept { return measured; }

    struct Filter;

private:
    struct ChannelState
    {
        double shelf[2] {}, highPass[2] {}; // the biquads' two state variables each
        double hopSum = 0.0;                // the squares of the hop so far
    };

    std::unique_ptr<Filter> filter;
    std::vector<ChannelState> channels;
    std::vector<double> weights;
    std::vector<double> hopEnergies; // the last 30 hops, a ring
    long long hopsDone = 0;
    int hopLength, framesToHopEnd;
    bool vectorised, keepHistory;
    std::shared_ptr<LoudnessBlocks> measured;
    std::vector<float> history;

    void filterRun (const float* const* samples, int startSample, int numSamples) noexcept;
    void endHop();
    double energyOfLastHops (int hops) const noexcept;
};

} // namespace ondrel::render
