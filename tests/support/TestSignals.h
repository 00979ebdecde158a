// The test signals of the processor, host, LV2 and render tests and of the
// benchmarks: one family, [channel][sample], from a seed. They are made with the engine's own maths
// and our own mapping of a Mersenne Twister's numbers (whose sequence the C++
// standard fixes) to uniform and Gaussian ones, never with the C library's maths or
// the standard distributions, which differ between systems: so every build, the
// Windows one under Wine among them, makes the same bits. No JUCE, so that the host
// tests can use them too.

#pragma once

#include "engine/Maths.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

namespace ondrel::test
{

using Channels = std::vector<std::vector<float>>; // [channel][sample]

/** Samples as 24-bit integers, [channel][sample]. */
using IntChannels = std::vector<std::vector<int>>;

constexpr double twoPi = 6.283185307179586;

/** Random numbers from a seed. The mappings are those of GCC's standard library, with
    which the golden outputs' signals were first made, written out here so that no
    other library can change them. */
class Random
{
public:
    explicit Random (unsigned seed) : engine (seed) {}

    /** Uniform in [0, 1), from one number of the engine. */
    float unitFloat()
    {
        const auto x = static_cast<float> (engine()) / 0x1p32f;
        return x < 1.0f ? x : 0x1.fffffep-1f;
    }

    /** Uniform in [0, 1), from two numbers of the engine. */
    double unitDouble()
    {
        auto sum = static_cast<double> (engine());
        sum += static_cast<double> (engine()) * 0x1p32;
        const auto x = sum / 0x1p64;
        return x < 1.0 ? x : 0x1.fffffffffffffp-1;
    }

    /** Uniform in [low, high). */
    float uniform (float low, float high) { return unitFloat() * (high - low) + low; }

    /** An integer from 1 to n. */
    int upTo (int n) { return 1 + static_cast<int> (unitDouble() * n); }

    /** Standard normal, by Marsaglia's polar method: two at a time. */
    float gaussian()
    {
        if (hasSpare)
        {
            hasSpare = false;
            return spare;
        }

        float x, y, r2;

        do
        {
            x = static_cast<float> (2.0f * unitFloat() - 1.0);
            y = static_cast<float> (2.0f * unitFloat() - 1.0);
            r2 = x * x + y * y;
        } while (r2 > 1.0f || r2 == 0.0f);

        const auto scale = std::sqrt (-2.0f * maths::log (r2) / r2); // sqrt is exact everywhere
        spare = x * scale;
        hasSpare = true;
        return y * scale;
    }

private:
    std::mt19937 engine;
    float spare = 0.0f;
    bool hasSpare = false;
};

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
    Random random (seed);
    auto signal = silence (numChannels, length);

    for (auto& channel : signal)
        for (auto& sample : channel)
            sample = peak * random.uniform (-1.0f, 1.0f);

    return signal;
}

/** Steady programme: three partials under a slow envelope, plus a tenth of the level
    in Gaussian noise. */
inline Channels programme (int numChannels, int length, float level, unsigned seed = 1, double sampleRate = 48000.0)
{
    Random random (seed);
    auto signal = silence (numChannels, length);

    for (auto ch = 0; ch < numChannels; ++ch)
    {
        for (auto n = 0; n < length; ++n)
        {
            const auto t = n / sampleRate;
            const auto envelope = 0.55 + 0.45 * maths::sin (twoPi * 0.7 * t + ch);
            const auto tone = 0.5 * maths::sin (twoPi * 110.0 * t)
                            + 0.3 * maths::sin (twoPi * 440.0 * t + ch)
                            + 0.2 * maths::sin (twoPi * 2750.0 * t);
            signal[static_cast<std::size_t> (ch)][static_cast<std::size_t> (n)] = level * static_cast<float> (envelope * tone) + level * 0.1f * random.gaussian();
        }
    }

    return signal;
}

/** Music-like material: a kick, a bass line and bright chords with harmonics, each note
    with its own attack and decay, different per channel, scaled to the given peak. */
inline Channels musicLike (int numChannels, int length, double sampleRate, float peak, unsigned seed)
{
    Random random (seed);
    std::vector<std::vector<double>> mix (static_cast<std::size_t> (numChannels), std::vector<double> (static_cast<std::size_t> (length)));

    const auto addNote = [&] (double startSeconds, double frequency, double amplitude, double decaySeconds, int partials) {
        const auto start = static_cast<int> (startSeconds * sampleRate);
        const auto attack = 0.004 * sampleRate;
        const auto end = std::min (length, start + static_cast<int> (6.0 * decaySeconds * sampleRate));

        for (std::size_t ch = 0; ch < mix.size(); ++ch)
        {
            const auto pan = 0.6 + 0.4 * random.unitDouble();
            const auto phase = twoPi * random.unitDouble();

            for (auto n = std::max (0, start); n < end; ++n)
            {
                const auto t = (n - start) / sampleRate;
                const auto envelope = std::min (1.0, (n - start) / attack) * maths::exp (-t / decaySeconds);
                auto value = 0.0;

                for (auto k = 1; k <= partials && k * frequency < 0.45 * sampleRate; ++k)
                    value += maths::sin (twoPi * k * frequency * t + k * phase) / k;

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
            addNote (time + 0.01 * random.unitDouble(), root * ratio, 0.25, 0.3, 12); // chord

        addNote (time, 3000.0 + 6000.0 * random.unitDouble(), 0.15, 0.03, 3); // hat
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
    scale to far over it, so that the leveler and the limiter both work. (fmod is
    exact, so every library gives its bits.) */
inline Channels hotProgramme (double sampleRate, int length, unsigned seed)
{
    Random random (seed);
    auto signal = silence (2, length);

    for (std::size_t ch = 0; ch < 2; ++ch)
    {
        for (std::size_t n = 0; n < signal[ch].size(); ++n)
        {
            const auto t = static_cast<double> (n) / sampleRate;
            const auto burst = std::fmod (t, 0.25) < 0.05 ? 0.8 * random.uniform (-1.0f, 1.0f) : 0.0;
            const auto tone = 0.6 * maths::sin (twoPi * (220.0 + 110.0 * static_cast<double> (ch)) * t)
                            + 0.9 * maths::sin (twoPi * 55.0 * t) * maths::exp (-8.0 * std::fmod (t, 0.5));
            signal[ch][n] = static_cast<float> ((0.2 + 1.2 * t) * (tone + burst));
        }
    }

    return signal;
}

/** Half a second quiet, half a second loud, over and over: a 60 Hz beat four times a
    second, a tone (a different one per channel) and noise, kept within ±0.99 and
    rounded to the 24-bit grid. (fmod and lround are exact, so every library gives its
    bits.) */
inline IntChannels quietLoudPassages (int numChannels, int length, double sampleRate, unsigned seed)
{
    Random random (seed);
    IntChannels samples (static_cast<std::size_t> (numChannels), std::vector<int> (static_cast<std::size_t> (length)));

    for (auto n = 0; n < length; ++n)
    {
        const auto t = n / sampleRate;
        const auto section = std::fmod (t, 1.0) < 0.5 ? 0.05 : 0.9;
        const auto beat = maths::exp (-std::fmod (t, 0.25) / 0.04);

        for (auto ch = 0; ch < numChannels; ++ch)
        {
            const auto noise = random.unitDouble() * 2.0 - 1.0;
            const auto x = section * (0.5 * beat * maths::sin (twoPi * 60.0 * t) + 0.3 * maths::sin (twoPi * (220.0 + 110.0 * ch) * t) + 0.2 * noise);
            samples[static_cast<std::size_t> (ch)][static_cast<std::size_t> (n)] = static_cast<int> (std::lround (std::clamp (x, -0.99, 0.99) * 8388608.0));
        }
    }

    return samples;
}

} // namespace ondrel::test
