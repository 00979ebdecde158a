// Audio through the built module, driven as a host drives it: the dry path with the
// power off, the host's bypass, the output ceiling under a hot programme and the
// independence of the result from the host's block sizes.

#include "HostTestSupport.h"

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace ondrel;
using namespace ondrel::test;

namespace
{

const auto ceiling = (double) std::pow (10.0f, -0.015f);

/** A fresh instance prepared for the rate and channel count, with the power set first so
    that the crossfade starts settled; null (with a failure) when that is refused. */
std::unique_ptr<host::PluginInstance> preparedInstance (double sampleRate, int numChannels, bool powerOn)
{
    auto plugin = makeInstance();

    if (plugin == nullptr)
        return {};

    EXPECT_EQ (plugin->setState (stateWithPower (*plugin, powerOn)), kResultTrue);

    if (! startProcessing (*plugin, sampleRate, numChannels))
    {
        ADD_FAILURE() << "the plug-in refused to start at " << sampleRate << " Hz";
        return {};
    }

    return plugin;
}

std::string describe (double sampleRate, int numChannels)
{
    return std::to_string ((int) sampleRate) + " Hz, " + std::to_string (numChannels) + " channel(s)";
}

} // namespace

//==============================================================================
TEST (HostProcessing, PowerOffGivesTheInputDelayedByTheLatency)
{
    const std::pair<double, int> cases[] = { { 48000.0, 2 }, { 44100.0, 2 }, { 96000.0, 1 } };

    for (const auto& [rate, numChannels] : cases)
    {
        SCOPED_TRACE (describe (rate, numChannels));
        auto plugin = preparedInstance (rate, numChannels, false);
        ASSERT_NE (plugin, nullptr);

        const auto latency = (std::size_t) plugin->getLatencySamples();
        const auto input = whiteNoise (numChannels, (int) rate / 2, 3.0f, 11);
        const auto output = plugin->processBlocks (input, 480);
        ASSERT_EQ (output.size(), input.size());

        for (std::size_t ch = 0; ch < input.size(); ++ch)
        {
            EXPECT_TRUE (std::all_of (output[ch].begin(), output[ch].begin() + (long) latency, [] (float x) { return x == 0.0f; }));
            EXPECT_TRUE (std::equal (output[ch].begin() + (long) latency, output[ch].end(), input[ch].begin()));
        }
    }
}

TEST (HostProcessing, DryPathIsDelayedByOneHundredSamplesAt48k)
{
    auto plugin = preparedInstance (48000.0, 2, false);
    ASSERT_NE (plugin, nullptr);
    EXPECT_EQ (plugin->getLatencySamples(), 100u);

    Channels impulse (2, std::vector<float> (512));
    impulse[0][0] = 1.0f;
    impulse[1][7] = -0.25f;
    const auto output = plugin->processBlocks (impulse, 512);

    EXPECT_EQ (output[0][100], 1.0f);
    EXPECT_EQ (output[1][107], -0.25f);
    EXPECT_EQ (std::count_if (output[0].begin(), output[0].end(), [] (float x) { return x != 0.0f; }), 1);
    EXPECT_EQ (std::count_if (output[1].begin(), output[1].end(), [] (float x) { return x != 0.0f; }), 1);
}

TEST (HostProcessing, HostBypassPassesTheInputUnchangedWithoutDelay)
{
    for (const auto numChannels : { 2, 1 })
    {
        SCOPED_TRACE (numChannels);
        auto plugin = preparedInstance (48000.0, numChannels, true);
        ASSERT_NE (plugin, nullptr);

        plugin->setParameter (bypassId, 1.0);
        const auto input = whiteNoise (numChannels, 24000, 4.0f, 5);
        const auto output = plugin->processBlocks (input, 333);

        EXPECT_EQ (output, input);
        EXPECT_EQ (plugin->getParamNormalized (bypassId), 1.0);
    }
}

//==============================================================================
struct HotProgramme
{
    const char* name;
    double sampleRate;
    double overloadDb;   // peak level of the input above full scale
    bool noise;          // white noise, else music-like material
};

class HotProgrammeTest  : public ::testing::TestWithParam<HotProgramme> {};

// The limiter holds every output sample to the ceiling; what may stand above it is the
// 24-bit quantiser: |dither| < 1 step, rounding <= 1/2 step, and the 9-tap noise shaper
// feeds back at most sum |c| = 21.39 times the 1.5-step error: 33.6 steps in all.
// The independent meter sees the inter-sample peaks that the limiter's 8-tap estimate
// misses. For music-like material they stay within 0.1 dB of -0.3 dBFS; white noise
// driven this hard (energy right up to half the sample rate) reaches 0.5 dB over.
TEST_P (HotProgrammeTest, OutputStaysUnderTheCeiling)
{
    const auto& programme = GetParam();
    auto plugin = preparedInstance (programme.sampleRate, 2, true);
    ASSERT_NE (plugin, nullptr);

    const auto length = (int) (4.0 * programme.sampleRate);
    const auto peak = (float) std::pow (10.0, programme.overloadDb / 20.0);
    const auto input = programme.noise ? whiteNoise (2, length, peak, 1234)
                                       : musicLike (2, length, programme.sampleRate, peak, 99);
    const auto output = plugin->processBlocks (input, 512);
    ASSERT_EQ (output.size(), 2u);

    const auto step = std::ldexp (1.0, -23);
    auto samplePeak = 0.0;

    for (const auto& channel : output)
        for (const auto sample : channel)
            samplePeak = std::max (samplePeak, std::abs ((double) sample));

    EXPECT_LE (samplePeak, ceiling + 33.6 * step);

    const auto truePeakDb = TruePeakMeter().peakDb (output);
    const auto margin = programme.noise ? 0.5 : 0.1;
    EXPECT_LE (truePeakDb, -0.3 + margin);

    // the programme is really limited hard, not passed through quietly
    EXPECT_GT (samplePeak, ceiling * 0.95);

    RecordProperty ("truePeakDb", std::to_string (truePeakDb));
    RecordProperty ("samplePeak", std::to_string (samplePeak));
}

INSTANTIATE_TEST_SUITE_P (HostProcessing, HotProgrammeTest,
                          ::testing::Values (HotProgramme { "noise48k",   48000.0, 20.0, true },
                                             HotProgramme { "noise44k",   44100.0, 12.0, true },
                                             HotProgramme { "music48k",   48000.0, 16.0, false },
                                             HotProgramme { "music44k",   44100.0, 20.0, false },
                                             HotProgramme { "music96k",   96000.0, 12.0, false }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

//==============================================================================
TEST (HostProcessing, BlockSizesDoNotChangeTheOutput)
{
    for (const auto rate : { 48000.0, 44100.0 })
    {
        SCOPED_TRACE (rate);
        const auto input = musicLike (2, (int) (1.5 * rate), rate, 6.0f, 3);

        auto fixed = preparedInstance (rate, 2, true);
        auto varied = preparedInstance (rate, 2, true);
        ASSERT_TRUE (fixed != nullptr && varied != nullptr);

        std::mt19937 random (2024);
        std::uniform_int_distribution<int> sizes (1, 2048);
        const int leading[] = { 1, 1, 7, 2048, 333, 1 };
        std::size_t calls = 0;

        const auto reference = fixed->processBlocks (input, 512);
        const auto result = varied->processBlocks (input, [&] { return calls < std::size (leading) ? leading[calls++] : sizes (random); });

        ASSERT_EQ (result.size(), reference.size());

        for (std::size_t ch = 0; ch < result.size(); ++ch)
        {
            const auto mismatch = std::mismatch (result[ch].begin(), result[ch].end(), reference[ch].begin());
            EXPECT_EQ (mismatch.first, result[ch].end()) << "channel " << ch << " differs first at sample "
                                                         << (mismatch.first - result[ch].begin());
        }
    }
}
