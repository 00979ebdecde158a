// Audio through the built module, driven as a host drives it: the dry path with the
// power off and the output ceiling under a hot programme. The host's bypass, block
// sizes and the processor's bits: HostLevelCases.h.

#include "HostTestSupport.h"

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace ondrel;
using namespace ondrel::test;

namespace
{

const auto ceiling = static_cast<double> (std::pow (10.0f, -0.015f));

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

} // namespace

//==============================================================================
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

//==============================================================================
/** The largest of the samples and of the points a quarter, a half and three quarters
    of the way between them, interpolated by an 8-tap Hann-windowed sinc: the view of
    the signal that the limiter's estimate has. */
static double shortKernelPeak (const Channels& signal)
{
    constexpr auto pi = 3.141592653589793;
    double kernel[3][8];

    for (auto phase = 0; phase < 3; ++phase)
    {
        auto sum = 0.0;

        for (auto n = 0; n < 8; ++n)
        {
            const auto x = (n - 3.25 - 0.25 * phase) * pi;
            kernel[phase][n] = (std::cos (x / 4.5) + 1.0) * 0.5 * std::sin (x) / x;
            sum += kernel[phase][n];
        }

        for (auto& tap : kernel[phase])
            tap /= sum;
    }

    auto largest = 0.0;

    for (const auto& channel : signal)
    {
        for (std::size_t n = 0; n + 8 <= channel.size(); ++n)
        {
            largest = std::max ({ largest, std::abs (static_cast<double> (channel[n + 3])), std::abs (static_cast<double> (channel[n + 4])) });

            for (const auto& taps : kernel)
            {
                auto value = 0.0;

                for (std::size_t k = 0; k < 8; ++k)
                    value += taps[k] * channel[n + k];

                largest = std::max (largest, std::abs (value));
            }
        }
    }

    return largest;
}

struct HotProgramme
{
    const char* name;
    double sampleRate;
    double overloadDb;       // peak level of the input above full scale
    bool noise;              // white noise, else music-like material
    double truePeakMarginDb; // allowed excess of the metered true peak over -0.3 dBFS
};

void PrintTo (const HotProgramme& programme, std::ostream* stream) { *stream << programme.name; }

class HotProgrammeTest : public ::testing::TestWithParam<HotProgramme>
{};

// Samples: the limiter holds every output sample to the ceiling; what may stand above
// it is the 24-bit quantiser: dither below 1 step, rounding up to 1/2 step, and the
// 9-tap noise shaper feeding back at most sum |c| = 21.39 times that 1.5-step error,
// 33.6 steps in all (measured: about 10).
//
// True peak: the limiter sees inter-sample peaks through an 8-tap estimate whose
// response falls away towards half the sample rate, while the meter here interpolates
// with 48 taps per phase. Through the short kernel's eyes the output stays at -0.3 dBFS
// within 0.01 dB. Music-like material, with little energy near half the sample rate,
// meters at most -0.10 dBFS (48 kHz), -0.24 (44.1 kHz) and -0.30 (96 kHz): margin
// 0.25 dB. White noise driven this hard has full energy up to half the sample rate and
// meters at about +2.2 dBFS (+2.5 with 16 times oversampling): margin 3 dB.
TEST_P (HotProgrammeTest, OutputStaysUnderTheCeiling)
{
    const auto& programme = GetParam();
    auto plugin = preparedInstance (programme.sampleRate, 2, true);
    ASSERT_NE (plugin, nullptr);

    const auto length = static_cast<int> (4.0 * programme.sampleRate);
    const auto peak = static_cast<float> (std::pow (10.0, programme.overloadDb / 20.0));
    const auto input = programme.noise ? whiteNoise (2, length, peak, 1234)
                                       : musicLike (2, length, programme.sampleRate, peak, 99);
    const auto output = plugin->processBlocks (input, 512);
    ASSERT_EQ (output.size(), 2u);

    const auto step = std::ldexp (1.0, -23);
    auto samplePeak = 0.0;

    for (const auto& channel : output)
        for (const auto sample : channel)
            samplePeak = std::max (samplePeak, std::abs (static_cast<double> (sample)));

    EXPECT_LE (samplePeak, ceiling + 33.6 * step);
    EXPECT_GT (samplePeak, ceiling * 0.95) << "the programme was not limited hard";

    const auto shortKernelDb = 20.0 * std::log10 (shortKernelPeak (output));
    EXPECT_LE (shortKernelDb, -0.3 + 0.01);

    const auto truePeakDb = TruePeakMeter().peakDb (output);
    EXPECT_LE (truePeakDb, -0.3 + programme.truePeakMarginDb);

    RecordProperty ("truePeakDb", std::to_string (truePeakDb));
}

INSTANTIATE_TEST_SUITE_P (HostProcessing, HotProgrammeTest,
                          ::testing::Values (HotProgramme { "noise48k", 48000.0, 20.0, true, 3.0 },
                                             HotProgramme { "noise44k", 44100.0, 12.0, true, 3.0 },
                                             HotProgramme { "music48k", 48000.0, 16.0, false, 0.25 },
                                             HotProgramme { "music44k", 44100.0, 20.0, false, 0.25 },
                                             HotProgramme { "music96k", 96000.0, 12.0, false, 0.25 }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });
