// The freshly built bundle in a lilv world of its own, and test signals.

#pragma once

#include "Lv2TestHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <random>

namespace ondrel::lv2test
{

const std::string pluginUri = ONDREL_LV2_URI;
const std::string powerUri = pluginUri + ":on";

/** The world that sees the build folder's LV2 directory (our bundle only). */
inline World& builtBundleWorld()
{
    static World world (std::filesystem::path (ONDREL_LV2_BUNDLE_PATH).parent_path().string());
    return world;
}

inline const LilvPlugin* builtPlugin()
{
    return builtBundleWorld().findPlugin (pluginUri);
}

/** Sines, a low thump and noise bursts, hot enough for the leveler and the limiter to work. */
inline Channels hotProgramme (double sampleRate, int length, unsigned seed)
{
    constexpr auto pi = 3.141592653589793;
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    Channels signal (2, std::vector<float> (static_cast<std::size_t> (length)));

    for (std::size_t ch = 0; ch < 2; ++ch)
    {
        for (std::size_t n = 0; n < signal[ch].size(); ++n)
        {
            const auto t = static_cast<double> (n) / sampleRate;
            const auto burst = std::fmod (t, 0.25) < 0.05 ? 0.8 * noise (random) : 0.0;
            const auto tone = 0.6 * std::sin (2.0 * pi * (220.0 + 110.0 * static_cast<double> (ch)) * t)
                            + 0.9 * std::sin (2.0 * pi * 55.0 * t) * std::exp (-8.0 * std::fmod (t, 0.5));
            signal[ch][n] = static_cast<float> ((0.2 + 1.2 * t) * (tone + burst));
        }
    }

    return signal;
}

} // namespace ondrel::lv2test
