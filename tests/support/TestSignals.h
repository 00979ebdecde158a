// The test signals of the processor, host and LV2 tests and of the benchmarks: one
// family, [channel][sample], from a seed, so every run gets the same bits. Standard
// C++ only, so that the host tests, which link no JUCE, can use it too.

#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

namespace ondrel::test
{

using Channels = std::vector<std::vector<float>>; // [channel][sample]

constexpr double twoPi = 6.283185307179586;

inline Channels constant (int numChannels, int length, float value)
{
    return Channels (static_cast<std::size_t> (numChannels), std::vector<float> (static_cast<std::size_t> (length), value));
}

inline Channels silence (int numChannels, int length)
{
    return constant (numChannels, length, 0.0f);
}

/** Uniform white noise within ±peak. */
inline Channels whiteNoise (int numChannels, int length, float peak, unsigned seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
    auto signal = silence (numChannels, length);

    for (auto& channel : signal)
        for (auto& sample : channel)
            sample = peak * uniform (random);

    return signal;
}

/** Steady programme: three partials under a slow envelope, plus a tenth of the level
    in Gaussian noise. */
inline Channels programme (int numChannels, int length, float level, unsigned seed = 1, double sampleRate = 48000.0)
{
    std::mt19937 rng (seed);
    std::normal_distribution<float> noise (0.0f, 1.0f);
    auto signal = silence (numChannels, length);

    for (auto ch = 0; ch < numChannels; ++ch)
    {
        for (auto n = 0; n < length; ++n)
        {
            const auto t = n / sampleRate;
            const auto envelope = 0.55 + 0.45 * std::sin (twoPi * 0.7 * t + ch);
            const auto tone = 0.5 * std::sin (twoPi * 110.0 * t)
                            + 0.3 * std::sin (twoPi * 440.0 * t + ch)
                            + 0.2 * std::sin (twoPi * 2750.0 * t);
            signal[static_cast<std::size_t> (ch)][static_cast<std::size_t> (n)] = level * static_cast<float> (envelope * tone) + level * 0.1f * noise (rng);
        }
    }

    return signal;
}

/** Music-like material: a kick, a bass line and bright chords with harmonics, each note
    with its own attack and decay, different per channel, scaled to the given peak. */
inline Channels musicLike (int numChannels, int length, double sampleRate, float peak, unsigned seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<double> unit (0.0, 1.0);
    std::vector<std::vector<double>> mix (static_cast<std::size_t> (numChannels), std::vector<double> (static_cast<std::size_t> (length)));

    const auto addNote = [&] (double startSeconds, double frequency, double amplitude, double decaySeconds, int partials) {
        const auto start = static_cast<int> (startSeconds * sampleRate);
        const auto attack = 0.004 * sampleRate;
        const auto end = std::min (length, start + static_cast<int> (6.0 * decaySeconds * sampleRate));

        for (std::size_t ch = 0; ch < mix.size(); ++ch)
        {
            const auto pan = 0.6 + 0.4 * unit (random);
            const auto phase = twoPi * unit (random);

            for (auto n = std::max (0, start); n < end; ++n)
            {
                const auto t = (n - start) / sampleRate;
                const auto envelope = std::min (1.0, (n - start) / attack) * std::exp (-t / decaySeconds);
                auto value = 0.0;

                for (auto k = 1; k <= partials && k * frequency < 0.45 * sampleRate; ++k)
                    value += std::sin (twoPi * k * frequency * t + k * phase) / k;

                mix[ch][static_cast<std::size_t> (n)] += amplitude * pan * envelope * value;
            }
        }
    };

    const auto seconds = length / sampleRate;
    const double chordRoots[] = { 220.0, 261.63, 196.0, 246.94 };

    for (auto beat = 0; beat * 0.25 < seconds; ++beat)
    {
        const auto time = beat * 0.25;

        if (beat % 2 == 0)
        {
            addNote (time, 52.0, 1.0, 0.12, 2);                            // kick
            addNote (time, chordRoots[(beat / 8) % 4] / 4.0, 0.6, 0.4, 6); // bass
        }

        const auto root = chordRoots[(beat / 8) % 4];

        for (const auto ratio : { 1.0, 1.26, 1.5, 2.0 })
            addNote (time + 0.01 * unit (random), root * ratio, 0.25, 0.3, 12); // chord

        addNote (time, 3000.0 + 6000.0 * unit (random), 0.15, 0.03, 3); // hat
    }

    auto largest = 0.0;

    for (const auto& channel : mix)
        for (const auto sample : channel)
            largest = std::max (largest, std::abs (sample));

    auto signal = silence (numChannels, length);

    for (std::size_t ch = 0; ch < mix.size(); ++ch)
        for (std::size_t n = 0; n < mix[ch].size(); ++n)
            signal[ch][n] = static_cast<float> (peak * mix[ch][n] / largest);

    return signal;
}

/** Stereo sines, a low thump and noise bursts, rising in level from well below full
    scale to far over it, so that the leveler and the limiter both work. */
inline Channels hotProgramme (double sampleRate, int length, unsigned seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    auto signal = silence (2, length);

    for (std::size_t ch = 0; ch < 2; ++ch)
    {
        for (std::size_t n = 0; n < signal[ch].size(); ++n)
        {
            const auto t = static_cast<double> (n) / sampleRate;
            const auto burst = std::fmod (t, 0.25) < 0.05 ? 0.8 * noise (random) : 0.0;
            const auto tone = 0.6 * std::sin (twoPi * (220.0 + 110.0 * static_cast<double> (ch)) * t)
                            + 0.9 * std::sin (twoPi * 55.0 * t) * std::exp (-8.0 * std::fmod (t, 0.5));
            signal[ch][n] = static_cast<float> ((0.2 + 1.2 * t) * (tone + burst));
        }
    }

    return signal;
}

} // namespace ondrel::test
