/*
 * Synthesizes the demo into a stereo buffer at DemoProgramme::sampleRate. Each voice function
 * hands Mixer a lambda giving one stereo sample for a time since the voice's start, and Mixer adds
 * those samples into the buffer at once. The section functions lay the voices on a half-second
 * beat grid, and generate() arranges the sections, then scales the whole mix to one peak level.
 */
#include "render/core/DemoProgramme.h"

#include "engine/Maths.h"

#include <cmath>
#include <vector>

namespace ondrel::render
{

namespace
{
    constexpr double fs = DemoProgramme::sampleRate;
    constexpr double twoPi = juce::MathConstants<double>::twoPi;
    constexpr double beat = 0.5; // 120 BPM
    constexpr double bar = 4 * beat;

    // Note number to Hz, with note 69 at 440 Hz and 12 notes per octave: note 57 gives 440 * 2^-1
    // = 220 Hz.
    double noteToHz (int note) { return 440.0 * maths::exp2 ((note - 69) / 12.0); }

    /** One-pole low-pass coefficient for a cutoff in Hz. */
    double onePole (double hz) { return 1.0 - maths::exp (-twoPi * hz / fs); }

    // Holds a reference to the buffer, which must outlive it and have at least two channels, since
    // add writes channels 0 and 1.
    class Mixer
    {
    public:
        explicit Mixer (juce::AudioBuffer<float>& b) : buffer (b) {}

        /** Renders a voice into the mix: voice (t) returns {left, right} for t seconds after start. */
        template <typename Voice>
        void add (double start, double duration, Voice&& voice)
        {
            // Start and length are rounded to whole samples: a 0.45 s voice covers 19845 samples
            // at 44100 Hz. Samples past the buffer's end are dropped, so a late voice is cut
            // short.
            const auto first = static_cast<int> (std::lround (start * fs));
            const auto count = static_cast<int> (std::lround (duration * fs));

            for (auto i = 0; i < count && first + i < buffer.getNumSamples(); ++i)
            {
                // The voice is called once per sample with rising t, which the mutable lambdas'
                // running phase and filter state depend on.
                const auto [l, r] = voice (static_cast<double> (i) / fs);
                buffer.addSample (0, first + i, static_cast<float> (l));
                buffer.addSample (1, first + i, static_cast<float> (r));
            }
        }

    private:
        juce::AudioBuffer<float>& buffer;
    };

    struct Stereo
    {
        double l, r;
    };

    // The angle runs 0 to pi/2, so the squared gains always sum to 1. At position 0.35 the angle
    // is 1.35 * pi/4, giving about 0.489 left and 0.873 right.
    Stereo pan (double x, double position) // position -1 (left) .. +1 (right), constant power
    {
        const auto angle = (position + 1.0) * juce::MathConstants<double>::pi * 0.25;
        return { x * maths::cos (angle), x * maths::sin (angle) };
    }

    void kick (Mixer& m, double start, double gain)
    {
        // The phase is summed per sample rather than taken from t, because the frequency sweeps
        // from 156 Hz at t = 0 down toward 46 Hz.
        auto phase = 0.0;
        m.add (start, 0.45, [=] (double t) mutable {
            const auto freq = 46.0 + 110.0 * maths::exp (-t / 0.035);
            phase += twoPi * freq / fs;
            // Rises linearly over 1.5 ms, then decays with a 0.22 s time constant. The click is a
            // 2 ms burst at seven times the phase.
            const auto env = std::min (1.0, t / 0.0015) * maths::exp (-t / 0.22);
            const auto click = maths::exp (-t / 0.002) * 0.5;
            const auto x = gain * (maths::sin (phase) * env + click * maths::sin (phase * 7.0));
            return Stereo { x, x };
        });
    }

    void snare (Mixer& m, double start, double gain, juce::Random& rng)
    {
        auto hpL = 0.0, hpR = 0.0, lastL = 0.0, lastR = 0.0;
        // The lambda copies a pointer, so every snare and hat draws from the one generator, in the
        // order the voices are rendered.
        auto* random = &rng;
        m.add (start, 0.3, [=] (double t) mutable {
            const auto nl = random->nextDouble() * 2.0 - 1.0, nr = random->nextDouble() * 2.0 - 1.0;
            // y = 0.7 (y + x - x_prev) passes fast changes and damps slow ones. Each side has its
            // own noise and state, so the wires differ left and right.
            hpL = 0.7 * (hpL + nl - lastL);
            lastL = nl; // crude high-pass for the wires
            hpR = 0.7 * (hpR + nr - lastR);
            lastR = nr;
            const auto body = maths::sin (twoPi * 185.0 * t) * maths::exp (-t / 0.045);
            const auto wires = maths::exp (-t / 0.075);
            return Stereo { gain * (0.6 * body + wires * hpL), gain * (0.6 * body + wires * hpR) };
        });
    }

    void hat (Mixer& m, double start, double gain, double decay, double position, juce::Random& rng)
    {
        double state[3] {}, last[3] {};
        auto* random = &rng;
        // Lasts six decay constants, where exp(-6) leaves about 0.25% of the start: decay 0.025 s
        // gives 0.15 s.
        m.add (start, decay * 6.0, [=] (double t) mutable {
            auto x = random->nextDouble() * 2.0 - 1.0;

            for (auto k = 0; k < 3; ++k) // three high-pass stages: bright, thin noise
            {
                // Each stage's output feeds the next, so the noise is filtered three times.
                state[k] = 0.55 * (state[k] + x - last[k]);
                last[k] = x;
                x = state[k];
            }

            return pan (gain * x * maths::exp (-t / decay), position);
        });
    }

    void bass (Mixer& m, double start, double duration, int note, double gain)
    {
        const auto hz = noteToHz (note);
        auto lp = 0.0;
        m.add (start, duration, [=] (double t) mutable {
            // A sawtooth from -1 to 1, taken from the fractional part of hz * t. The filter's
            // cutoff below falls from 1080 Hz toward 180 Hz with a 60 ms time constant.
            const auto saw = 2.0 * std::fmod (hz * t, 1.0) - 1.0;
            const auto cutoff = 180.0 + 900.0 * maths::exp (-t / 0.06);
            lp += onePole (cutoff) * (saw - lp);
            // A 4 ms attack and a 20 ms fade to the end, so the note stops at zero without a
            // click.
            const auto env = std::min (1.0, t / 0.004) * std::min (1.0, (duration - t) / 0.02);
            const auto x = gain * env * (0.7 * lp + 0.5 * maths::sin (twoPi * hz * t));
            return Stereo { x, x };
        });
    }

    void chord (Mixer& m, double start, double duration, const std::vector<int>& notes, double gain,
                double attack, double brightness)
    {
        for (auto note : notes)
        {
            const auto hz = noteToHz (note);
            auto lpL = 0.0, lpR = 0.0;
            // Each note rings 0.4 s past `duration`. After `duration` it falls with a 0.12 s time
            // constant, to about 3.6% by the end.
            m.add (start, duration + 0.4, [=] (double t) mutable {
                // two detuned saws, one per side, give the pad its width
                const auto sl = 2.0 * std::fmod (hz * 0.997 * t, 1.0) - 1.0;
                const auto sr = 2.0 * std::fmod (hz * 1.003 * t + 0.31, 1.0) - 1.0;
                const auto k = onePole (brightness);
                lpL += k * (sl - lpL);
                lpR += k * (sr - lpR);
                const auto rise = std::min (1.0, t / attack);
                const auto fall = t < duration ? 1.0 : maths::exp (-(t - duration) / 0.12);
                const auto env = gain * rise * fall;
                return Stereo { env * lpL, env * lpR };
            });
        }
    }

    void pluck (Mixer& m, double start, int note, double gain, double position)
    {
        const auto hz = noteToHz (note);
        m.add (start, 1.2, [=] (double t) {
            const auto env = std::min (1.0, t / 0.002) * maths::exp (-t / 0.28);
            const auto x = gain * env * (maths::sin (twoPi * hz * t) + 0.3 * maths::sin (2.0 * twoPi * hz * t) * maths::exp (-t / 0.08));
            return pan (x, position);
        });
    }

    // A minor: Am, F, C, G; roots for the bass, voicings for the pads
    constexpr int roots[4] { 45, 41, 48, 43 };
    // Three chord tones per bar, in the same order as roots. Arpeggio indices 0 to 2 pick one of
    // them, and index 3 takes the first tone two octaves up.
    const std::vector<int> voicings[4] { { 57, 60, 64 }, { 53, 57, 60 }, { 55, 60, 64 }, { 55, 59, 62 } };
    constexpr int arpeggio[8] { 0, 2, 1, 2, 0, 2, 1, 3 };

    void quietSection (Mixer& m, double start, int bars, double level)
    {
        for (auto b = 0; b < bars; ++b)
        {
            const auto t0 = start + b * bar;
            const auto& v = voicings[b % 4];
            // Quiet pads swell in over 0.6 s with a dark 900 Hz filter.
            chord (m, t0, bar, v, 0.05 * level, 0.6, 900.0);

            for (auto step = 0; step < 8; ++step)
            {
                const auto index = arpeggio[step];
                // For Am (57, 60, 64) the eight steps play 69, 76, 72, 76, 69, 76, 72, 81, one
                // every quarter second, alternating left and right.
                const auto note = index < 3 ? v[static_cast<size_t> (index)] + 12 : v[0] + 24;
                pluck (m, t0 + step * beat * 0.5, note, 0.09 * level, step % 2 == 0 ? -0.4 : 0.4);
            }
        }
    }

    void loudSection (Mixer& m, double start, int bars, double level, juce::Random& rng)
    {
        for (auto b = 0; b < bars; ++b)
        {
            const auto t0 = start + b * bar;
            const auto& v = voicings[b % 4];

            // Loud pads end 0.05 s before the bar and attack in 10 ms, so each bar's chord is
            // struck anew.
            chord (m, t0, bar - 0.05, v, 0.1 * level, 0.01, 2500.0);

            for (auto i = 0; i < 4; ++i)
            {
                kick (m, t0 + i * beat, 0.5 * level);

                // The snare falls on the second and fourth beats (i = 1 and 3).
                if (i % 2 == 1)
                    snare (m, t0 + i * beat, 0.45 * level, rng);
            }

            for (auto i = 0; i < 8; ++i)
            {
                const auto t = t0 + i * beat * 0.5;
                // The last eighth of each bar drops the bass two semitones. Each note lasts 0.225
                // s of its 0.25 s step, and the hat on that step decays more slowly.
                bass (m, t, beat * 0.45, roots[b % 4] - (i == 7 ? 2 : 0), 0.4 * level);
                hat (m, t, (i % 2 == 0 ? 0.16 : 0.10) * level, i == 7 ? 0.09 : 0.025, 0.35, rng);
            }

            pluck (m, t0 + 3.0 * beat * 0.5, v[0] + 24, 0.12 * level, -0.5);
        }
    }
} // namespace

juce::AudioBuffer<float> DemoProgramme::generate()
{
    // 28 s at 44100 Hz is 1234800 frames per channel.
    juce::AudioBuffer<float> buffer (2, static_cast<int> (std::lround (lengthSeconds * sampleRate)));
    buffer.clear();

    Mixer m (buffer);
    // A fixed seed makes the noise, and so the whole buffer, the same on every run.
    juce::Random rng (20240611);

    quietSection (m, 0.0, 3, 1.0);                                 // 0 - 6 s: quiet intro
    loudSection (m, 6.0, 4, 1.0, rng);                             // 6 - 14 s: the band comes in
    quietSection (m, 14.0, 2, 0.7);                                // 14 - 18 s: break
    loudSection (m, 18.0, 4, 1.4, rng);                            // 18 - 26 s: louder ending
    // The final chord lasts 0.8 s with its release, so nothing sounds after about 26.8 s.
    chord (m, 26.0, 0.4, { 45, 57, 60, 64 }, 0.15, 0.005, 3000.0); // final hit, rings out
    kick (m, 26.0, 0.8);

    // Mix level: peaks at -1 dBFS, like a finished but unmastered mix.
    const auto peak = std::max (buffer.getMagnitude (0, 0, buffer.getNumSamples()),
                                buffer.getMagnitude (1, 0, buffer.getNumSamples()));

    // The gain is 10^(-1/20) / peak, about 0.891 / peak, which puts the louder channel's peak at
    // -1 dBFS. A silent buffer is left unscaled, with no division by zero.
    if (peak > 0.0f)
        buffer.applyGain (maths::exp10 (-1.0f / 20.0f) / peak);

    return buffer;
}

} // namespace ondrel::render
