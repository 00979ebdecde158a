// Shared pieces of the host tests: the loaded module, states and an independent
// true-peak meter; the test signals are the shared family (TestSignals.h).

#pragma once

#include "TestSignals.h"
#include "Vst3TestHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace ondrel::test
{

constexpr Steinberg::Vst::ParamID powerId = 3551;
constexpr Steinberg::Vst::ParamID bypassId = 1652125811;

/** The freshly built bundle, loaded once per test process. */
inline const host::Vst3Module& plugInModule()
{
    static host::Vst3Module module (ONDREL_VST3_BUNDLE_PATH);
    return module;
}

/** A plug-in instance set up for processing; fails the calling test when the module is unusable. */
inline std::unique_ptr<host::PluginInstance> makeInstance()
{
    const auto& module = plugInModule();
    EXPECT_TRUE (module.isLoaded()) << module.getError();

    if (! module.isLoaded())
        return {};

    auto instance = std::make_unique<host::PluginInstance> (module);
    EXPECT_TRUE (instance->isValid());
    return instance->isValid() ? std::move (instance) : nullptr;
}

/** Sets the rate, the arrangement for the channel count, and activates. */
inline bool startProcessing (host::PluginInstance& plugin, double sampleRate, int numChannels, int maxBlockSize = 2048)
{
    const auto arrangement = numChannels == 1 ? Steinberg::Vst::SpeakerArr::kMono : Steinberg::Vst::SpeakerArr::kStereo;

    return plugin.setBusArrangements (arrangement, arrangement) == Steinberg::kResultTrue
        && plugin.setupProcessing (sampleRate, maxBlockSize) == Steinberg::kResultOk
        && plugin.setActive (true) == Steinberg::kResultOk;
}

/** The component state with the power byte (offset 4) replaced. */
inline std::vector<std::uint8_t> stateWithPower (const host::PluginInstance& plugin, bool on)
{
    auto state = plugin.getState();

    if (state.size() > 4)
        state[4] = on ? 1 : 0;

    return state;
}

/** The chunk followed by the framework's private-data section as it writes it (a zero
    size field, the private bytes, their size and the identifier), with the size field
    claiming `claimedSize` bytes. */
inline std::vector<std::uint8_t> withPrivateTrailer (std::vector<std::uint8_t> chunk, const std::vector<std::uint8_t>& privateBytes, std::uint64_t claimedSize)
{
    const auto appendSize = [&chunk] (std::uint64_t size) {
        for (int i = 0; i < 8; ++i)
            chunk.push_back (static_cast<std::uint8_t> (size >> (8 * i)));
    };

    appendSize (0);
    chunk.insert (chunk.end(), privateBytes.begin(), privateBytes.end());
    appendSize (claimedSize);

    for (const auto c : std::string ("JUCEPrivateData"))
        chunk.push_back (static_cast<std::uint8_t> (c));

    return chunk;
}

//==============================================================================
/** Four-times oversampling true-peak meter in double precision: a polyphase
    Kaiser-windowed sinc interpolator with 48 taps per phase (192 in all) and the
    original samples as the fourth phase, in the manner of ITU-R BS.1770-4 Annex 2
    but with a longer filter. */
class TruePeakMeter
{
public:
    static constexpr int halfLength = 24;

    TruePeakMeter()
    {
        constexpr auto pi = 3.141592653589793;
        constexpr auto beta = 8.0;
        const auto windowScale = std::cyl_bessel_i (0.0, beta);

        for (auto phase = 1; phase < 4; ++phase)
        {
            auto& taps = kernel[static_cast<std::size_t> (phase) - 1];
            auto sum = 0.0;

            for (auto k = -halfLength + 1; k <= halfLength; ++k)
            {
                const auto t = k - phase / 4.0; // distance from the interpolated point
                const auto sinc = std::sin (pi * t) / (pi * t);
                const auto r = t / halfLength;
                const auto window = std::cyl_bessel_i (0.0, beta * std::sqrt (std::max (0.0, 1.0 - r * r))) / windowScale;
                taps[static_cast<std::size_t> (k + halfLength - 1)] = sinc * window;
                sum += sinc * window;
            }

            for (auto& tap : taps)
                tap /= sum;
        }
    }

    /** Largest magnitude over the samples and the three points between each pair. Points
        whose kernel would reach past either end are left out: the cut edges of a test
        signal are no part of the programme. */
    double peak (const std::vector<float>& signal) const
    {
        const auto length = static_cast<int> (signal.size());
        auto largest = 0.0;

        for (const auto sample : signal)
            largest = std::max (largest, std::abs (static_cast<double> (sample)));

        for (auto n = halfLength - 1; n + halfLength < length; ++n)
        {
            for (const auto& taps : kernel)
            {
                auto value = 0.0;

                for (auto k = -halfLength + 1; k <= halfLength; ++k)
                    value += taps[static_cast<std::size_t> (k + halfLength - 1)] * signal[static_cast<std::size_t> (n + k)];

                largest = std::max (largest, std::abs (value));
            }
        }

        return largest;
    }

    double peakDb (const Channels& signal) const
    {
        auto largest = 0.0;

        for (const auto& channel : signal)
            largest = std::max (largest, peak (channel));

        return 20.0 * std::log10 (largest);
    }

private:
    std::array<std::array<double, 2 * halfLength>, 3> kernel {};
};

} // namespace ondrel::test
