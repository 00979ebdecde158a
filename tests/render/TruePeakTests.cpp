// The report's loudness and peaks: the EBU conformance signals through `ondrel-render
// --analyse` as a user runs it, and the true-peak meter against libebur128's and its
// scalar path against its vector path.

#include "RenderTestSupport.h"
#include "TestSignals.h"
#include "render/core/TruePeakMeter.h"

#include <ebur128.h>

#include <cmath>
#include <cstring>
#include <iostream>

using namespace ondrel::test;
using ondrel::render::TruePeakMeter;

namespace
{
/** A stretch of a sine in both channels: frequency, phase at its first sample, peak level. */
struct Tone
{
    double hertz;
    double phaseDegrees;
    double peakDb;
    double seconds;
};

/** The tones one after another on the 24-bit grid, faded in and out over 0.1 s so that the
    cut ends add no overshoot of their own. Full scale is clipped to the largest 24-bit value. */
IntChannels tones (const std::vector<Tone>& stretches, double rate)
{
    std::vector<int> samples;

    for (const auto& tone : stretches)
    {
        const auto length = static_cast<int> (std::lround (tone.seconds * rate));
        const auto amplitude = std::pow (10.0, tone.peakDb / 20.0) * 8388608.0;

        for (auto n = 0; n < length; ++n)
        {
            const auto x = amplitude * std::sin (twoPi * tone.hertz * n / rate + tone.phaseDegrees * M_PI / 180.0);
            samples.push_back (static_cast<int> (std::clamp (std::lround (x), -8388608L, 8388607L)));
        }
    }

    const auto fade = static_cast<size_t> (0.1 * rate);

    for (size_t n = 0; n < fade; ++n)
    {
        const auto gain = 0.5 - 0.5 * std::cos (M_PI * static_cast<double> (n) / static_cast<double> (fade));
        auto& first = samples[n];
        auto& last = samples[samples.size() - 1 - n];
        first = static_cast<int> (std::lround (first * gain));
        last = static_cast<int> (std::lround (last * gain));
    }

    return { samples, samples };
}

/** A figure of the report and the window it must fall in. */
struct Expected
{
    const char* name;
    std::vector<Tone> signal;
    const char* figure; // in the report's "loudness"/"input" object
    double value, below, above;
};

/** EBU Tech 3341 (V3 and later) and Tech 3342, as far as they concern a stereo report. Each
    signal is synthesised from the documents' descriptions; their own files are not used. */
std::vector<Expected> conformanceCases()
{
    constexpr double rate = 48000.0, fs = rate;
    constexpr double loudness = 0.1, rangeTolerance = 1.0, peakBelow = 0.4, peakAbove = 0.2;
    const auto sine = [] (double db, double s) { return Tone { 1000.0, 0.0, db, s }; };

    return {
        // Tech 3341 test 1 and 2: stereo 1 kHz sine at -23 / -33 dBFS in each channel, 20 s.
        { "3341-1", { sine (-23, 20) }, "integratedLufs", -23.0, loudness, loudness },
        { "3341-2", { sine (-33, 20) }, "integratedLufs", -33.0, loudness, loudness },
        // Test 3: -36, -23, -36 dBFS for 10, 60, 10 s: the relative gate leaves out the quiet ends.
        { "3341-3", { sine (-36, 10), sine (-23, 60), sine (-36, 10) }, "integratedLufs", -23.0, loudness, loudness },
        // Test 4: -72, -36, -23, -36, -72 dBFS for 10, 10, 60, 10, 10 s: both gates at work.
        { "3341-4", { sine (-72, 10), sine (-36, 10), sine (-23, 60), sine (-36, 10), sine (-72, 10) }, "integratedLufs", -23.0, loudness, loudness },
        // Test 5: -26, -20, -26 dBFS for 20, 20.1, 20 s.
        { "3341-5", { sine (-26, 20), sine (-20, 20.1), sine (-26, 20) }, "integratedLufs", -23.0, loudness, loudness },
        // Tech 3342 tests 1 to 4: 1 kHz stereo sines stepping in level, 20 s each.
        { "3342-1", { sine (-20, 20), sine (-30, 20) }, "loudnessRangeLu", 10.0, rangeTolerance, rangeTolerance },
        { "3342-2", { sine (-20, 20), sine (-15, 20) }, "loudnessRangeLu", 5.0, rangeTolerance, rangeTolerance },
        { "3342-3", { sine (-40, 20), sine (-20, 20) }, "loudnessRangeLu", 20.0, rangeTolerance, rangeTolerance },
        { "3342-4", { sine (-50, 20), sine (-35, 20), sine (-20, 20), sine (-35, 20), sine (-50, 20) }, "loudnessRangeLu", 15.0, rangeTolerance, rangeTolerance },
        // Tech 3341 tests 15 to 19, the true-peak signals at 48 kHz, each reading +0.2 / -0.4 dB:
        // a sine at fs / 4 with its samples on the peaks (phase 0), so the sample peak is the true peak;
        { "3341-15", { { fs / 4, 0.0, -6, 5 } }, "truePeakDbtp", -6.0, peakBelow, peakAbove },
        // fs / 4, fs / 6 and fs / 8 at phases 45, 60 and 67.5 degrees, whose peaks fall halfway
        // between two samples: the sample peak is 3.0, 1.2 and 0.7 dB under the -6 dBTP;
        { "3341-16", { { fs / 4, 45.0, -6, 5 } }, "truePeakDbtp", -6.0, peakBelow, peakAbove },
        { "3341-17", { { fs / 6, 60.0, -6, 5 } }, "truePeakDbtp", -6.0, peakBelow, peakAbove },
        { "3341-18", { { fs / 8, 67.5, -6, 5 } }, "truePeakDbtp", -6.0, peakBelow, peakAbove },
        // fs / 4 at 45 degrees again, its samples at full scale: +3 dBTP.
        { "3341-19", { { fs / 4, 45.0, 3.0103, 5 } }, "truePeakDbtp", 3.0, peakBelow, peakAbove },
    };
}

//==============================================================================
using Signal = std::vector<std::vector<float>>;

double decibels (double linear)
{
    return 20.0 * std::log10 (linear);
}

std::vector<const float*> pointers (const Signal& signal)
{
    std::vector<const float*> p;

    for (const auto& channel : signal)
        p.push_back (channel.data());

    return p;
}

/** A meter that was given the signal in blocks of the given lengths in turn. */
TruePeakMeter measured (const Signal& signal, double rate, TruePeakMeter::Path path = TruePeakMeter::Path::vector,
                        const std::vector<int>& blocks = { 1 << 30 })
{
    TruePeakMeter meter (static_cast<int> (signal.size()), rate, path);
    const auto length = static_cast<int> (signal[0].size());
    const auto p = pointers (signal);

    for (auto start = 0, b = 0; start < length; ++b)
    {
        const auto n = std::min (length - start, blocks[static_cast<size_t> (b) % blocks.size()]);
        meter.add (p.data(), start, n);
        start += n;
    }

    return meter;
}

double ourTruePeak (const Signal& signal, double rate)
{
    const auto meter = measured (signal, rate);
    auto peak = 0.0f;

    for (auto ch = 0; ch < meter.getNumChannels(); ++ch)
        peak = std::max (peak, meter.truePeak (ch));

    return peak;
}

/** The peaks' bits, channel by channel: true peak, then sample peak. */
std::vector<juce::uint32> peakBits (const TruePeakMeter& meter)
{
    std::vector<juce::uint32> bits;

    for (auto ch = 0; ch < meter.getNumChannels(); ++ch)
        for (const auto peak : { meter.truePeak (ch), meter.samplePeak (ch) })
        {
            juce::uint32 b;
            std::memcpy (&b, &peak, sizeof b);
            bits.push_back (b);
        }

    return bits;
}

double libebur128TruePeak (const Signal& signal, double rate)
{
    const auto channels = static_cast<unsigned int> (signal.size());
    auto* state = ebur128_init (channels, static_cast<unsigned long> (rate), EBUR128_MODE_TRUE_PEAK);
    std::vector<float> interleaved (signal.size() * signal[0].size());

    for (size_t n = 0; n < signal[0].size(); ++n)
        for (size_t ch = 0; ch < channels; ++ch)
            interleaved[n * channels + ch] = signal[ch][n];

    ebur128_add_frames_float (state, interleaved.data(), signal[0].size());
    auto peak = 0.0, value = 0.0;

    for (unsigned int ch = 0; ch < channels; ++ch)
        if (ebur128_true_peak (state, ch, &value) == EBUR128_SUCCESS)
            peak = std::max (peak, value);

    ebur128_destroy (&state);
    return peak;
}

Signal clipped (Signal signal, float gain)
{
    for (auto& channel : signal)
        for (auto& x : channel)
            x = std::clamp (x * gain, -1.0f, 1.0f);

    return signal;
}

/** Music-like material, hard-clipped material and tones with inter-sample peaks at a rate. */
std::vector<std::pair<std::string, Signal>> comparisonSignals (double rate)
{
    const auto length = static_cast<int> (rate * 2);
    const auto music = musicLike (2, length, rate, 0.9f, 3);
    std::vector<std::pair<std::string, Signal>> signals {
        { "music-like", music },
        { "music-like clipped +6 dB", clipped (music, 2.0f) },
        { "music-like clipped +12 dB", clipped (music, 4.0f) },
        { "music-like clipped +20 dB", clipped (music, 10.0f) },
        { "noise bursts driven far past full scale, clipped", clipped (hotProgramme (rate, length, 5), 1.0f) },
    };

    for (const auto& tone : std::vector<Tone> { { rate / 4, 45.0, 0.0, 2 }, { rate / 6, 60.0, -1.0, 2 }, { 997.0, 30.0, 0.0, 2 }, { 0.4 * rate, 11.0, -1.0, 2 } })
    {
        const auto samples = toFloat (tones ({ tone }, rate));
        signals.push_back ({ juce::String (tone.hertz, 1).toStdString() + " Hz sine at " + juce::String (tone.peakDb).toStdString() + " dBTP", samples });
    }

    return signals;
}
} // namespace

//==============================================================================
TEST_F (RenderTest, AnalyseMeetsTheEbuConformanceCases)
{
    juce::StringArray args { "--analyse", "--json", "--jobs", "1" };
    const auto cases = conformanceCases();

    for (const auto& c : cases)
    {
        writeInt24 (file (juce::String (c.name) + ".wav"), tones (c.signal, 48000.0), 48000.0);
        args.add (path (juce::String (c.name) + ".wav"));
    }

    const auto run = runTool (args, true);
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto report = juce::JSON::parse (run.output);
    ASSERT_EQ (report["tracks"].size(), static_cast<int> (cases.size())) << run.output;

    for (size_t i = 0; i < cases.size(); ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE (c.name);
        const auto measured = static_cast<double> (report["tracks"][static_cast<int> (i)]["loudness"]["input"][c.figure]);
        EXPECT_GE (measured, c.value - c.below) << c.figure;
        EXPECT_LE (measured, c.value + c.above) << c.figure;
    }
}

TEST (TruePeakMeter, ReadsAsLibebur128Does)
{
    // The same filters as libebur128's but each scaled to a gain of 1 at 0 Hz: 0.01 dB at most.
    constexpr auto tolerance = 0.02;
    auto worst = 0.0;

    for (const auto rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        for (const auto& [name, signal] : comparisonSignals (rate))
        {
            SCOPED_TRACE (name + " at " + std::to_string (static_cast<int> (rate)) + " Hz");
            const auto difference = decibels (ourTruePeak (signal, rate)) - decibels (libebur128TruePeak (signal, rate));
            EXPECT_NEAR (difference, 0.0, tolerance);
            worst = std::max (worst, std::abs (difference));
        }
    }

    RecordProperty ("worstDifferenceDb", std::to_string (worst));
    std::cout << "largest difference from libebur128: " << worst << " dB\n";
}

TEST (TruePeakMeter, ScalarAndVectorPathsGiveTheSameBitsInAnyBlocks)
{
    if (! TruePeakMeter::hasVectorPath)
        GTEST_SKIP() << "this build has the scalar path only";

    constexpr auto length = 30011;
    const std::vector<std::vector<int>> splits { { 1 }, { 3, 4096, 7 }, { 2047, 2049, 5 } };

    for (const auto rate : { 44100.0, 96000.0, 192000.0 })
    {
        // noise with NaNs in it (passed over), and music-like material driven past full scale
        auto noise = whiteNoise (2, length, 1.5f, 9);
        noise[0][1000] = noise[1][20001] = noise[0][length - 1] = std::nanf ("");

        for (const auto& signal : { noise, musicLike (2, length, rate, 1.2f, 4) })
        {
            SCOPED_TRACE (std::to_string (static_cast<int> (rate)) + " Hz");
            const auto whole = peakBits (measured (signal, rate));
            EXPECT_GT (whole[0], 0x3f800000u) << "over full scale";

            for (const auto& blocks : splits)
                for (const auto path : { TruePeakMeter::Path::scalar, TruePeakMeter::Path::vector })
                    EXPECT_EQ (peakBits (measured (signal, rate, path, blocks)), whole);
        }
    }
}
