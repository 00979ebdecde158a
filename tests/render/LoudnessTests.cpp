// The report's loudness figures (integrated loudness, loudness range, the short-term
// loudness every hop, and the album's figures over several tracks) from our K-weighted
// meter against libebur128's, and its scalar path against its vector path.

#include "TestSignals.h"
#include "render/core/KWeightedMeter.h"
#include "render/core/LoudnessMeter.h"

#include <gtest/gtest.h>

#include <ebur128.h>

#include <cstring>
#include <iostream>
#include <memory>
#include <string>

using namespace ondrel::test;
using ondrel::render::KWeightedMeter;
using ondrel::render::LoudnessBlocks;
using ondrel::render::LoudnessMeter;

namespace
{
/** The figures are printed with two decimals at most. */
constexpr double tolerance = 0.01;

/** Short-term values under this are off every plot; there both meters read only the
    filters' rounding as they decay into silence. */
constexpr double quietest = -100.0;

using Ebur128 = std::shared_ptr<ebur128_state>;

// Integrated loudness in LUFS, loudness range in LU, and the short-term loudness after each full
// hop.
struct Figures
{
    double integrated = 0.0, range = 0.0;
    std::vector<float> history;
};

// The pointers stay valid only while the signal they came from is alive and unchanged.
std::vector<const float*> pointers (const Channels& signal)
{
    std::vector<const float*> p;

    for (const auto& channel : signal)
        p.push_back (channel.data());

    return p;
}

int hopOf (double rate)
{
    return KWeightedMeter::hopLengthFor (static_cast<int> (rate));
}

/** libebur128 as the renderer ran it before: fed a hop at a time, the short-term loudness after each. */
Ebur128 libebur128 (const Channels& signal, double rate, std::vector<float>* history = nullptr)
{
    const auto channels = signal.size();
    // A custom deleter is needed because ebur128_destroy takes the address of the pointer.
    Ebur128 state (ebur128_init (static_cast<unsigned int> (channels), static_cast<unsigned long> (rate), EBUR128_MODE_I | EBUR128_MODE_LRA),
                   [] (ebur128_state* s) { ebur128_destroy (&s); });
    const auto length = signal[0].size(), hop = static_cast<size_t> (hopOf (rate));
    std::vector<float> interleaved (channels * hop);

    for (size_t start = 0; start < length; start += hop)
    {
        // The last pass may be short: with a hop of h and a length of 2h + 1, the third pass adds
        // one frame.
        const auto n = std::min (hop, length - start);

        for (size_t i = 0; i < n; ++i)
            for (size_t ch = 0; ch < channels; ++ch)
                interleaved[i * channels + ch] = signal[ch][start + i];

        ebur128_add_frames_float (state.get(), interleaved.data(), n);
        auto loudness = 0.0;

        // History is recorded only after a full hop, so a short final pass adds nothing. This
        // keeps the history length equal to the number of whole hops, as the size check in the
        // first test requires.
        if (history != nullptr && n == hop && ebur128_loudness_shortterm (state.get(), &loudness) == EBUR128_SUCCESS)
            history->push_back (static_cast<float> (loudness));
    }

    return state;
}

Figures libebur128Figures (const Channels& signal, double rate)
{
    Figures f;
    const auto state = libebur128 (signal, rate, &f.history);
    ebur128_loudness_global (state.get(), &f.integrated);
    ebur128_loudness_range (state.get(), &f.range);
    return f;
}

/** A K-weighted meter that was given the signal in blocks of the given lengths in turn. */
std::unique_ptr<KWeightedMeter> measured (const Channels& signal, double rate, KWeightedMeter::Path path = KWeightedMeter::Path::vector,
                                          const std::vector<int>& blocks = { 4096 })
{
    // The meter is built with the path being tested, so scalar and vector runs can be compared.
    auto meter = std::make_unique<KWeightedMeter> (static_cast<int> (signal.size()), static_cast<int> (rate), true, path);
    const auto length = static_cast<int> (signal[0].size());
    const auto p = pointers (signal);

    // Block lengths cycle through the list. With { 3, 4096, 7 } the signal is fed as 3, 4096, 7,
    // 3, … frames, and the last block is clipped to what remains.
    for (auto start = 0, b = 0; start < length; ++b)
    {
        const auto n = std::min (length - start, blocks[static_cast<size_t> (b) % blocks.size()]);
        meter->add (p.data(), start, n);
        start += n;
    }

    return meter;
}

/** Ours, through the report's meter as the renderer runs it. */
Figures ourFigures (const Channels& signal, double rate)
{
    LoudnessMeter meter (static_cast<int> (signal.size()), rate, true);
    const auto p = pointers (signal);
    // The whole signal is given in one call, and the meter does its own hopping.
    meter.add (p.data(), 0, static_cast<int> (signal[0].size()));
    const auto summary = meter.summary();
    return { summary.integratedLufs, summary.loudnessRangeLu, meter.shortTermHistory() };
}

/** The difference of two figures; 0 where both are the same infinity. */
double difference (double ours, double theirs)
{
    // Equal infinities, as for silence, would give NaN when subtracted, so equality is checked
    // first.
    return ours == theirs ? 0.0 : std::abs (ours - theirs);
}

Channels concatenated (const std::vector<Channels>& parts)
{
    // The channel count comes from the first part, so each later part must have at least that many
    // channels.
    Channels whole (parts[0].size());

    for (const auto& part : parts)
        for (size_t ch = 0; ch < whole.size(); ++ch)
            whole[ch].insert (whole[ch].end(), part[ch].begin(), part[ch].end());

    return whole;
}

Channels scaled (Channels signal, float gain)
{
    for (auto& channel : signal)
        for (auto& x : channel)
            x *= gain;

    return signal;
}

Channels sine (int numChannels, double rate, double hertz, double seconds, float peak)
{
    const auto length = static_cast<size_t> (seconds * rate);
    std::vector<float> samples (length);

    for (size_t n = 0; n < length; ++n)
        samples[n] = peak * static_cast<float> (ondrel::maths::sin (twoPi * hertz * static_cast<double> (n) / rate));

    // Every channel gets a copy of the same samples.
    return Channels (static_cast<size_t> (numChannels), samples);
}

/** Music-like material, noise, tones stepping in level, silence and short clips. */
std::vector<std::pair<std::string, Channels>> comparisonSignals (int numChannels, double rate)
{
    // Converts seconds to a sample count, truncating, so clip lengths are whole samples at every
    // rate.
    const auto seconds = [rate] (double s) { return static_cast<int> (s * rate); };
    const auto music = musicLike (numChannels, seconds (8), rate, 0.9f, 5);
    // A slice of the 8-second music-like signal, so from + s must not exceed 8.
    const auto part = [&] (double from, double s) {
        Channels clip;

        for (const auto& channel : music)
            clip.emplace_back (channel.begin() + seconds (from), channel.begin() + seconds (from + s));

        return clip;
    };

    // The short clips test the edges of measurement. 0.3 s is shorter than one 400 ms gating
    // block, 0.45 s is just longer, and 1.3 s and 3.25 s fall either side of the 3 s short-term
    // window.
    return {
        { "music-like", music },
        { "music-like, quiet then loud", concatenated ({ scaled (part (0, 4), 0.03f), part (4, 4) }) },
        { "white noise", whiteNoise (numChannels, seconds (5), 0.5f, 7) },
        { "tones stepping in level", concatenated ({ sine (numChannels, rate, 1000, 4, 0.1f), sine (numChannels, rate, 60, 4, 0.5f), sine (numChannels, rate, 12000, 4, 0.01f) }) },
        { "music-like ending in silence", concatenated ({ part (0, 4), silence (numChannels, seconds (4)) }) },
        { "silence", silence (numChannels, seconds (4)) },
        { "clip of 0.3 s", part (1, 0.3) },
        { "clip of 0.45 s", part (2, 0.45) },
        { "clip of 1.3 s", part (3, 1.3) },
        { "clip of 3.25 s", part (4, 3.25) },
    };
}

/** The largest difference between the histories, values under `quietest` in both counting as the same. */
double historyDifference (const std::vector<float>& ours, const std::vector<float>& theirs)
{
    auto worst = 0.0;

    // Only the common prefix is compared, because the history lengths are checked separately.
    for (size_t i = 0; i < std::min (ours.size(), theirs.size()); ++i)
        if (ours[i] >= quietest || theirs[i] >= quietest)
            worst = std::max (worst, difference (ours[i], theirs[i]));

    return worst;
}

std::vector<juce::uint64> bitsOf (const std::vector<double>& values)
{
    std::vector<juce::uint64> bits (values.size());
    // The raw bits are compared, so any difference in rounding fails, where a float comparison
    // would miss it.
    std::memcpy (bits.data(), values.data(), values.size() * sizeof (double));
    return bits;
}

std::vector<juce::uint32> bitsOf (const std::vector<float>& values)
{
    std::vector<juce::uint32> bits (values.size());
    std::memcpy (bits.data(), values.data(), values.size() * sizeof (float));
    return bits;
}
} // namespace

//==============================================================================
TEST (LoudnessMeter, ReadsAsLibebur128Does)
{
    auto worstIntegrated = 0.0, worstRange = 0.0, worstHistory = 0.0;

    // Each signal runs at each rate and channel count, and the largest differences are kept for
    // the report.
    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
        for (const auto numChannels : { 1, 2 })
            for (const auto& [name, signal] : comparisonSignals (numChannels, rate))
            {
                SCOPED_TRACE (name + ", " + std::to_string (numChannels) + " channels at " + std::to_string (static_cast<int> (rate)) + " Hz");
                const auto ours = ourFigures (signal, rate), theirs = libebur128Figures (signal, rate);

                EXPECT_NEAR (difference (ours.integrated, theirs.integrated), 0.0, tolerance) << ours.integrated << " against " << theirs.integrated;
                EXPECT_NEAR (difference (ours.range, theirs.range), 0.0, tolerance) << ours.range << " against " << theirs.range;
                EXPECT_EQ (ours.history.size(), theirs.history.size());
                EXPECT_NEAR (historyDifference (ours.history, theirs.history), 0.0, tolerance);

                worstIntegrated = std::max (worstIntegrated, difference (ours.integrated, theirs.integrated));
                worstRange = std::max (worstRange, difference (ours.range, theirs.range));
                worstHistory = std::max (worstHistory, historyDifference (ours.history, theirs.history));
            }

    // The worst differences are stored as test properties, so they appear in the XML output as
    // well as on stdout.
    RecordProperty ("worstIntegratedLu", std::to_string (worstIntegrated));
    RecordProperty ("worstRangeLu", std::to_string (worstRange));
    RecordProperty ("worstShortTermLu", std::to_string (worstHistory));
    std::cout << "largest differences from libebur128: integrated " << worstIntegrated << " LU, range " << worstRange
              << " LU, short-term " << worstHistory << " LU\n";
}

TEST (LoudnessMeter, AlbumFiguresReadAsLibebur128Does)
{
    // three tracks far apart in loudness, one of them silent, one too short to measure
    constexpr auto rate = 48000.0;
    const auto length = static_cast<int> (rate * 6);
    // The tracks include a silent one and a 0.3 s noise burst too short for a gating block, so the
    // album figures must ignore both correctly.
    const std::vector<Channels> tracks { musicLike (2, length, rate, 0.9f, 11), scaled (musicLike (2, length, rate, 0.9f, 12), 0.05f),
                                         silence (2, length), whiteNoise (2, static_cast<int> (rate * 0.3), 0.5f, 13),
                                         scaled (whiteNoise (2, length, 0.5f, 14), 0.2f) };
    std::vector<std::unique_ptr<KWeightedMeter>> ours;
    std::vector<const LoudnessBlocks*> blocks;
    std::vector<Ebur128> theirs;
    std::vector<ebur128_state*> states;

    for (const auto& track : tracks)
    {
        ours.push_back (measured (track, rate));
        // These are borrowed pointers into the meters held in ours, which must outlive the album
        // calculation.
        blocks.push_back (ours.back()->blocks().get());
        theirs.push_back (libebur128 (track, rate));
        // Raw states for the multiple-state calls; theirs keeps ownership.
        states.push_back (theirs.back().get());
    }

    auto integrated = 0.0, range = 0.0;
    // libebur128 pools the blocks of all the states, and the test checks our integratedLoudness
    // and loudnessRange of the pooled blocks against it.
    ebur128_loudness_global_multiple (states.data(), states.size(), &integrated);
    ebur128_loudness_range_multiple (states.data(), states.size(), &range);

    EXPECT_NEAR (ondrel::render::integratedLoudness (blocks), integrated, tolerance);
    EXPECT_NEAR (ondrel::render::loudnessRange (blocks), range, tolerance);
    // The range must be wide, so the comparison is not passing on nearly identical tracks.
    EXPECT_GT (range, 4.0) << "the tracks differ in loudness";
    std::cout << "album: integrated " << ondrel::render::integratedLoudness (blocks) - integrated << " LU, range "
              << ondrel::render::loudnessRange (blocks) - range << " LU from libebur128's\n";
}

TEST (KWeightedMeter, ScalarAndVectorPathsGiveTheSameBitsInAnyBlocks)
{
    if (! KWeightedMeter::hasVectorPath)
        GTEST_SKIP() << "this build has the scalar path only";

    // The splits cover feeding one frame at a time, block lengths that are not multiples of the
    // hop, and lengths either side of 2048.
    const std::vector<std::vector<int>> splits { { 1 }, { 3, 4096, 7 }, { 4410, 4800 }, { 2047, 2049, 5 } };

    for (const auto rate : { 44100.0, 96000.0 })
        for (const auto numChannels : { 1, 2, 3 })
        {
            SCOPED_TRACE (std::to_string (numChannels) + " channels at " + std::to_string (static_cast<int> (rate)) + " Hz");
            const auto signal = concatenated ({ musicLike (numChannels, static_cast<int> (4 * rate), rate, 1.2f, 4), silence (numChannels, static_cast<int> (rate)) });
            // The vector path in 4096-frame blocks gives the reference that every split and path
            // must match bit for bit.
            const auto whole = measured (signal, rate);
            // A non-empty reference keeps the comparisons below from passing on empty vectors.
            ASSERT_FALSE (whole->blocks()->shortTerm.empty());

            for (const auto& blocks : splits)
                for (const auto path : { KWeightedMeter::Path::scalar, KWeightedMeter::Path::vector })
                {
                    // The signal includes a second of silence at the end, so the filter decay must
                    // also agree exactly.
                    const auto split = measured (signal, rate, path, blocks);
                    EXPECT_EQ (bitsOf (split->blocks()->gating), bitsOf (whole->blocks()->gating));
                    EXPECT_EQ (bitsOf (split->blocks()->shortTerm), bitsOf (whole->blocks()->shortTerm));
                    EXPECT_EQ (bitsOf (split->shortTermHistory()), bitsOf (whole->shortTermHistory()));
                }
        }
}
