/*
 * Measures K-weighted loudness in the way BS.1770 gating needs. add() feeds samples through each
 * channel's shelf and high-pass biquads, sums their squares and cuts the input at hop boundaries.
 * endHop() closes each hop: it keeps the hop's weighted energy in a ring of the last 30 hops, and
 * appends the 400 ms gating block and, once a second, the 3 s short-term window that end there to
 * the shared LoudnessBlocks. The free functions turn those blocks, from one programme or several,
 * into integrated loudness and loudness range.
 */
#include "render/core/KWeightedMeter.h"
#include "render/core/VectorExtensions.h"

#include "engine/Maths.h"

#include <algorithm>
#include <cmath>

namespace ondrel::render
{

const bool KWeightedMeter::hasVectorPath = ONDREL_VECTOR_EXTENSIONS != 0;

namespace
{
    constexpr double pi = 3.141592653589793;
    constexpr double ln10 = 2.302585092994046;

    // 10^((-70 + 0.691) / 10): the energy of -70 LUFS, as libebur128 computes it in double.
    constexpr double absoluteGate = 1.1724653045822981e-07;
    // These are energy ratios: 0.1 is -10 dB and 0.01 is -20 dB.
    constexpr double relativeGateFactor = 0.1;   // -10 LU
    constexpr double rangeRelativeFactor = 0.01; // -20 LU

    // Counted in 100 ms hops: 4 make a 400 ms gating block, 30 make a 3 s short-term window, and a
    // window is kept every 10 hops, once a second.
    constexpr int gatingHops = 4, shortTermHops = 30, rangeHopsApart = 10;

    // Filter states under this (the smallest normal double) are set to 0 at the end of
    // each hop, so that a silent tail does not run on in slow subnormal arithmetic.
    constexpr double smallestNormal = 2.2250738585072014e-308;

    inline void flushSubnormal (double& s) noexcept
    {
        if (s > -smallestNormal && s < smallestNormal)
            s = 0.0;
    }

    template <typename T>
    struct Biquad
    {
        T b0, b1, b2, a1, a2;
    };

    /** One sample through a biquad (transposed direct form II); s holds its two state variables. */
    template <typename T>
    inline T step (const Biquad<T>& f, T x, T* s) noexcept
    {
        const auto y = f.b0 * x + s[0];
        s[0] = f.b1 * x + s[1] - f.a1 * y;
        s[1] = f.b2 * x - f.a2 * y;
        return y;
    }

    /** The high shelf of the pre-filter, for a sample rate. */
    Biquad<double> shelfFor (double rate) noexcept
    {
        // The filter comes from the bilinear transform: k prewarps f0 for the rate, and
        // 10^(gain/20) is computed as exp of its natural-log form.
        const auto f0 = 1681.974450955533, gainDb = 3.999843853973347, q = 0.7071752369554196;
        const auto k = maths::tan (pi * f0 / rate);
        const auto vh = maths::exp (gainDb / 20.0 * ln10);
        const auto vb = maths::exp (0.4996667741545416 * (gainDb / 20.0 * ln10));
        const auto a0 = 1.0 + k / q + k * k;
        return { (vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
                 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0 };
    }

    /** The high-pass (RLB weighting), for a sample rate. */
    Biquad<double> highPassFor (double rate) noexcept
    {
        const auto f0 = 38.13547087602444, q = 0.5003270373238773;
        const auto k = maths::tan (pi * f0 / rate);
        const auto a0 = 1.0 + k / q + k * k;
        return { 1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0 };
    }

    /** libebur128's channel weights: 1 for left, right and centre, 1.41 for the surrounds, 0 for the rest. */
    double weightOf (int channel, int numChannels) noexcept
    {
        // Examples: stereo gives 1 and 1; six channels give 1, 1, 1, 0, 1.41, 1.41; every channel
        // from the seventh on gets 0.
        if (numChannels == 4)
            return channel < 2 ? 1.0 : 1.41;

        if (numChannels == 5)
            return channel < 3 ? 1.0 : 1.41;

        return channel < 3 ? 1.0 : channel == 4 || channel == 5 ? 1.41
                                                                : 0.0;
    }

    /** Filters n samples, adding their squares to sum; load (i) gives sample i. */
    template <typename T, typename Load>
    void filterAndSquare (const Biquad<T>& shelf, const Biquad<T>& highPass, T (&state)[4], T& sum, int n,
                          Load load) noexcept
    {
        // The states and sum are worked on as locals and written back once. The same operations in
        // the same order run on doubles and on vector lanes, which keeps the two paths bit for bit
        // alike.
        T s[4] = { state[0], state[1], state[2], state[3] };
        auto total = sum;

        for (auto i = 0; i < n; ++i)
        {
            const auto y = step (highPass, step (shelf, load (i), s), s + 2);
            total = total + y * y;
        }

        for (auto j = 0; j < 4; ++j)
            state[j] = s[j];

        sum = total;
    }

#if ONDREL_VECTOR_EXTENSIONS
    using Pair = double __attribute__ ((vector_size (16)));

    Biquad<Pair> broadcast (const Biquad<double>& f) noexcept
    {
        return { Pair {} + f.b0, Pair {} + f.b1, Pair {} + f.b2, Pair {} + f.a1, Pair {} + f.a2 };
    }
#endif
} // namespace

struct KWeightedMeter::Filter
{
    Biquad<double> shelf, highPass;
#if ONDREL_VECTOR_EXTENSIONS
    Biquad<Pair> shelfPair, highPassPair;
#endif
};

int KWeightedMeter::hopLengthFor (int sampleRate) noexcept
{
    // Rounds half up: 44100 gives 4410 and 44105 gives 4411; rates under 5 still get one frame.
    return std::max (1, (sampleRate + 5) / 10);
}

// A negative channel count makes an empty meter. The ring starts as zeros, so a window that
// reaches back before the start counts that time as silence.
KWeightedMeter::KWeightedMeter (int numChannels, int sampleRate, bool keepShortTermHistory, Path path)
    : filter (std::make_unique<Filter>()),
      channels (static_cast<size_t> (std::max (0, numChannels))),
      hopEnergies (shortTermHops, 0.0),
      hopLength (hopLengthFor (sampleRate)),
      framesToHopEnd (hopLength),
      vectorised (path == Path::vector && hasVectorPath),
      keepHistory (keepShortTermHistory),
      measured (std::make_shared<LoudnessBlocks>())
{
    filter->shelf = shelfFor (sampleRate);
    filter->highPass = highPassFor (sampleRate);
#if ONDREL_VECTOR_EXTENSIONS
    filter->shelfPair = broadcast (filter->shelf);
    filter->highPassPair = broadcast (filter->highPass);
#endif

    for (auto ch = 0; ch < numChannels; ++ch)
        weights.push_back (weightOf (ch, numChannels));
}

KWeightedMeter::~KWeightedMeter() = default;

void KWeightedMeter::add (const float* const* samples, int startSample, int numSamples)
{
    while (numSamples > 0)
    {
        // Input is cut at hop ends, so a hop closes after exactly hopLength frames whatever the
        // block sizes. With 4800-frame hops and 100 frames left, 5000 samples run as 100, then
        // 4800, then 100; that closes two hops and leaves 4700 to go.
        const auto n = std::min (numSamples, framesToHopEnd);
        filterRun (samples, startSample, n);
        startSample += n;
        numSamples -= n;
        framesToHopEnd -= n;

        if (framesToHopEnd == 0)
        {
            endHop();
            framesToHopEnd = hopLength;
        }
    }
}

/** Runs every channel's samples through the filter, two channels at a time in the vector path. */
void KWeightedMeter::filterRun (const float* const* samples, int start, int n) noexcept
{
    const auto numChannels = static_cast<int> (channels.size());
    auto ch = 0;

#if ONDREL_VECTOR_EXTENSIONS
    // Channels go in pairs, 0 with 1, 2 with 3, and so on. An odd last channel, or every channel
    // when the scalar path is chosen, runs in the loop below.
    for (; vectorised && ch + 2 <= numChannels; ch += 2)
    {
        auto& a = channels[static_cast<size_t> (ch)];
        auto& b = channels[static_cast<size_t> (ch + 1)];
        const auto* left = samples[ch] + start;
        const auto* right = samples[ch + 1] + start;
        // Lane 0 carries channel a and lane 1 carries channel b, each as shelf then high-pass
        // state, the order filterAndSquare expects.
        Pair state[4] = { { a.shelf[0], b.shelf[0] }, { a.shelf[1], b.shelf[1] }, { a.highPass[0], b.highPass[0] }, { a.highPass[1], b.highPass[1] } };
        Pair sum = { a.hopSum, b.hopSum };

        filterAndSquare (filter->shelfPair, filter->highPassPair, state, sum, n, [left, right] (int i) {
            return Pair { static_cast<double> (left[i]), static_cast<double> (right[i]) };
        });

        a = { { state[0][0], state[1][0] }, { state[2][0], state[3][0] }, sum[0] };
        b = { { state[0][1], state[1][1] }, { state[2][1], state[3][1] }, sum[1] };
    }
#endif

    for (; ch < numChannels; ++ch)
    {
        auto& c = channels[static_cast<size_t> (ch)];
        const auto* x = samples[ch] + start;
        double state[4] = { c.shelf[0], c.shelf[1], c.highPass[0], c.highPass[1] };

        filterAndSquare (filter->shelf, filter->highPass, state, c.hopSum, n, [x] (int i) { return static_cast<double> (x[i]); });

        c.shelf[0] = state[0];
        c.shelf[1] = state[1];
        c.highPass[0] = state[2];
        c.highPass[1] = state[3];
    }
}

/** Closes a hop: its weighted energy into the ring, then the gating block and short-term window that end with it. */
void KWeightedMeter::endHop()
{
    auto energy = 0.0;

    for (size_t ch = 0; ch < channels.size(); ++ch)
    {
        auto& c = channels[ch];
        // A weighted sum across channels; each channel's square sum restarts for the next hop.
        energy = energy + weights[ch] * c.hopSum;
        c.hopSum = 0.0;

        for (auto* s : { c.shelf, c.highPass })
        {
            flushSubnormal (s[0]);
            flushSubnormal (s[1]);
        }
    }

    hopEnergies[static_cast<size_t> (hopsDone % shortTermHops)] = energy;
    ++hopsDone;

    // The first gating block ends with the fourth hop; blocks quieter than -70 LUFS are never
    // stored.
    if (hopsDone >= gatingHops)
        if (const auto block = energyOfLastHops (gatingHops); block >= absoluteGate)
            measured->gating.push_back (block);

    // Windows are stored at hops 30, 40, 50 and so on: one per second from the first full 3 s.
    if (hopsDone >= shortTermHops && (hopsDone - shortTermHops) % rangeHopsApart == 0)
        if (const auto window = shortTermEnergy(); window >= absoluteGate)
            measured->shortTerm.push_back (window);

    // One history value per hop, the current window's loudness, with silence giving -inf.
    if (keepHistory)
        history.push_back (static_cast<float> (energyToLufs (shortTermEnergy())));
}

double KWeightedMeter::energyOfLastHops (int hops) const noexcept
{
    auto sum = 0.0;

    // Slots before the first hop are skipped, so a block reaching back past the start treats that
    // time as silence; the callers here ask for at most 30 hops, the ring's size.
    for (auto k = hopsDone - hops; k < hopsDone; ++k)
        if (k >= 0)
            sum = sum + hopEnergies[static_cast<size_t> (k % shortTermHops)];

    // Divides by the frames covered to give the mean square per frame: two hops of energy E each,
    // taken over 4 hops, give 2E / (4 × hopLength).
    return sum / (static_cast<double> (hops) * hopLength);
}

double KWeightedMeter::shortTermEnergy() const noexcept
{
    return energyOfLastHops (shortTermHops);
}

//==============================================================================
double energyToLufs (double energy) noexcept
{
    // Example: an energy of 1 gives -0.691 LUFS, and 1e-2 gives -20.691.
    return energy > 0.0 ? 10.0 * maths::log10 (energy) - 0.691 : -HUGE_VAL;
}

double integratedLoudness (const std::vector<const LoudnessBlocks*>& programmes) noexcept
{
    auto sum = 0.0;
    size_t count = 0;

    for (const auto* p : programmes)
        for (const auto block : p->gating)
        {
            sum += block;
            ++count;
        }

    if (count == 0)
        return -HUGE_VAL;

    // The mean of all blocks from every programme, times 0.1, is the relative gate. Example:
    // blocks 1e-2, 1e-2 and 1e-4 average 6.7e-3, so the gate is 6.7e-4; the third block is dropped
    // and the result is 10·log10(1e-2) - 0.691 = -20.691 LUFS.
    const auto threshold = sum / static_cast<double> (count) * relativeGateFactor;
    sum = 0.0;
    count = 0;

    for (const auto* p : programmes)
        for (const auto block : p->gating)
            if (block >= threshold)
            {
                sum += block;
                ++count;
            }

    return count == 0 ? -HUGE_VAL : energyToLufs (sum / static_cast<double> (count));
}

double loudnessRange (const std::vector<const LoudnessBlocks*>& programmes)
{
    std::vector<double> windows;

    for (const auto* p : programmes)
        windows.insert (windows.end(), p->shortTerm.begin(), p->shortTerm.end());

    if (windows.empty())
        return 0.0;

    // Sorted so that lower_bound finds the first window at or above the gate, 20 LU under the
    // mean.
    std::sort (windows.begin(), windows.end());
    auto mean = 0.0;

    for (const auto w : windows)
        mean += w;

    const auto threshold = mean / static_cast<double> (windows.size()) * rangeRelativeFactor;
    const auto first = std::lower_bound (windows.begin(), windows.end(), threshold);
    const auto n = static_cast<size_t> (windows.end() - first);

    if (n == 0)
        return 0.0;

    // libebur128's percentiles: the nearest rank, rounded half up.
    const auto at = [&] (double fraction) { return first[static_cast<std::ptrdiff_t> (static_cast<double> (n - 1) * fraction + 0.5)]; };
    // Both values go through energyToLufs, so the -0.691 cancels and the difference is in LU.
    return energyToLufs (at (0.95)) - energyToLufs (at (0.1));
}

} // namespace ondrel::render
