// The loudness plot: its layout in-process (time axis, integrated-loudness
// labels, scales), and the command's plot as a user gets it.

#include "ChildProcess.h"
#include "render/core/DemoProgramme.h"
#include "render/report/LoudnessPlot.h"
#include "render/report/PlotLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace ondrel::render;
using namespace ondrel::render::plot;

namespace
{

// Each duration must map to its clock-like step, and the tick count (duration / step) must stay
// within `maxTimeTicks`. For example, 28 s keeps 2 s steps, while 30 s moves to 5 s.
TEST (PlotTimeAxis, TicksAreStepsOfTheClock)
{
    const struct
    {
        double duration, step;
    } cases[] = {
        { 0.2, 0.1 },
        { 1.0, 0.1 },
        { 3.0, 0.5 },
        { 10.0, 1.0 },
        { 28.0, 2.0 },
        { 30.0, 5.0 },
        { 90.0, 10.0 },
        { 200.0, 15.0 },
        { 350.0, 30.0 },
        { 600.0, 60.0 },
        { 1800.0, 300.0 },
        { 3600.0, 300.0 },
        { 5400.0, 600.0 },
    };

    for (const auto& c : cases)
    {
        const auto step = timeTickStep (c.duration);
        EXPECT_DOUBLE_EQ (step, c.step) << c.duration << " s";
        // The small tolerance lets a duration that is an exact multiple of the step land on the
        // limit despite rounding.
        EXPECT_LE (c.duration / step, maxTimeTicks + 1.0e-9) << c.duration << " s";
    }
}

// The step decides the format: tenths appear only for sub-second steps, and hours appear from 3600
// s on.
TEST (PlotTimeAxis, LabelsReadAsMinutesAndSeconds)
{
    const struct
    {
        double seconds, step;
        const char* text;
    } cases[] = {
        { 0.0, 2.0, "0:00" },
        { 28.0, 2.0, "0:28" },
        { 60.0, 30.0, "1:00" },
        { 330.0, 30.0, "5:30" },
        { 3599.0, 1.0, "59:59" },
        { 59.7, 1.0, "1:00" },      // rounds into the next minute
        { 3 * 0.1, 0.1, "0:00.3" }, // 0.30000000000000004
        { 2.5, 0.5, "0:02.5" },
        { 61.5, 0.5, "1:01.5" },
        { 3600.0, 300.0, "1:00:00" },
        { 5400.0, 600.0, "1:30:00" },
        { 36000.0 + 65.0, 5.0, "10:01:05" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (formatTime (c.seconds, c.step), juce::String (c.text)) << c.seconds << " s, step " << c.step;
}

/** A render whose short-term curves rise from `from` to `to` LUFS over 30 s. */
RenderResult fixture (double inputLufs, double outputLufs, float from, float to)
{
    // Describes 30 s of stereo at 48 kHz, i.e. 1,440,000 samples, with 300 values in each per-hop
    // curve.
    RenderResult r;
    r.sampleRate = 48000.0;
    r.numChannels = 2;
    r.lengthInSamples = 30 * 48000;
    r.input.integratedLufs = inputLufs;
    r.output.integratedLufs = outputLufs;

    for (auto i = 0; i < 300; ++i)
    {
        // Rises linearly: i = 0 gives `from` and i = 299 gives exactly `to`. For -20 to -8, i =
        // 150 gives about -13.98.
        const auto v = from + (to - from) * static_cast<float> (i) / 299.0f;
        // The input curve runs 6 dB under the output throughout, so the two curves never cross.
        r.inputShortTerm.push_back (v - 6.0f);
        r.outputShortTerm.push_back (v);
    }

    // Constant limiter and leveler values, which the scale test overrides at the last hop.
    r.limiterReductionPerHop.assign (300, 3.0f);
    r.levelerGainPerHop.assign (300, 4.0f);
    return r;
}

TEST (PlotLabels, NeverCoverEachOtherOrTheCurvesAndStandInTheOrderOfTheLines)
{
    // An integrated value of -infinity stands for "not measured", and such a value must get no
    // label.
    const auto inf = HUGE_VAL;
    const struct
    {
        const char* name;
        double input, output;
        float from, to;
    } cases[] = {
        { "far apart", -16.6, -9.9, -20.0f, -8.0f },
        { "equal", -14.0, -14.0, -20.0f, -8.0f },
        { "output 0.3 dB above", -14.2, -13.9, -20.0f, -8.0f },
        { "output 0.3 dB below", -13.9, -14.2, -20.0f, -8.0f },
        { "output far below", -8.0, -30.0, -35.0f, -5.0f },
        { "at the top of the scale", -0.2, -0.1, -3.0f, 0.0f },
        { "at the bottom of the scale", -69.5, -69.0, -70.0f, -50.0f },
        { "input below the scale", -95.0, -10.0, -12.0f, -6.0f },
        { "input not measured", -inf, -10.0, -20.0f, -8.0f },
        { "neither measured", -inf, -inf, -20.0f, -8.0f },
    };

    const Fonts fonts;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto layout = layoutPlot (fixture (c.input, c.output, c.from, c.to), fonts);
        const auto& labels = layout.integrated;
        const auto& area = layout.loudness.area;
        // Exactly one label per finite integrated value: two, one or none.
        EXPECT_EQ (labels.size(), static_cast<size_t> (std::isfinite (c.input)) + static_cast<size_t> (std::isfinite (c.output)));

        for (const auto& label : labels)
        {
            SCOPED_TRACE (label.text);
            // The labels sit outside the curve area but inside the loudness panel. They stay no
            // higher than one label height above the area, near their own line, and wide enough
            // for their text.
            EXPECT_FALSE (label.box.intersects (area)); // the curves are drawn inside the area only
            EXPECT_TRUE (layout.loudnessPanel.contains (label.box));
            EXPECT_GT (label.box.getY(), area.getY() - lineLabelHeight); // below the legend
            EXPECT_NEAR (label.box.getCentreY(), label.lineY, 1.5f * lineLabelHeight + lineLabelGap);
            EXPECT_GE (label.box.getWidth(), fonts.plain (TextSize::lineLabel).getStringWidthFloat (label.text));
        }

        if (labels.size() == 2)
        {
            EXPECT_FALSE (labels[0].box.intersects (labels[1].box));
            const auto& higher = labels[0].value > labels[1].value ? labels[0] : labels[1];
            const auto& lower = labels[0].value > labels[1].value ? labels[1] : labels[0];

            // Labels for equal values may stand in either order, so only unequal ones are checked
            // for vertical order.
            if (higher.value > lower.value)
            {
                EXPECT_LT (higher.box.getY(), lower.box.getY()) << higher.text << " above " << lower.text;
            }
        }
    }
}

// Both scales must stretch to hold every value drawn: the final leveler gain, and the limiter's
// reduction drawn downward from a top of 0 dB.
TEST (PlotScales, HoldEveryValueDrawnAndTheLevelersLabel)
{
    const struct
    {
        float levelerGain, limiterReduction;
    } cases[] = {
        { 0.0f, 0.0f },
        { -5.9f, 0.9f },
        { 11.5f, 5.0f },
        { -12.5f, 17.5f },
        { 20.0f, 40.0f },
        { -20.0f, 95.0f },
    };

    const Fonts fonts;

    for (const auto& c : cases)
    {
        auto r = fixture (-20.0, -10.0, -20.0f, -8.0f);
        // The last hop and the summary gain are set together, since the end label and the scale
        // are both checked against this value.
        r.levelerGainPerHop.back() = c.levelerGain;
        r.levelerGainDb = c.levelerGain;
        r.maxLimiterReductionDb = c.limiterReduction;
        const auto layout = layoutPlot (r, fonts);

        // the leveler's gain at the end, labelled beside the line's end
        ASSERT_EQ (layout.levelerEnd.size(), 1u);
        EXPECT_FALSE (layout.levelerEnd[0].box.intersects (layout.leveler.area));
        EXPECT_TRUE (layout.levelerPanel.contains (layout.levelerEnd[0].box));

        EXPECT_LE (layout.leveler.bottom, c.levelerGain) << c.levelerGain;
        EXPECT_GE (layout.leveler.top, c.levelerGain) << c.levelerGain;
        EXPECT_LE (layout.limiter.bottom, -c.limiterReduction) << c.limiterReduction;
        EXPECT_DOUBLE_EQ (layout.limiter.top, 0.0);

        // the three plots share one time axis
        EXPECT_EQ (layout.leveler.area.getX(), layout.loudness.area.getX());
        EXPECT_EQ (layout.limiter.area.getRight(), layout.loudness.area.getRight());
    }
}

// The demo is rendered into memory only to fill the result's per-hop data; the written audio is
// never read back.
TEST (PlotData, TheRendererKeepsTheLevelersGainForEveryHop)
{
    const auto demo = DemoProgramme::generate();
    auto source = SampleSource::fromBuffer (demo, DemoProgramme::sampleRate);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::MemoryOutputStream(), DemoProgramme::sampleRate,
                                                                          2, 24, {}, 0));
    ASSERT_NE (writer, nullptr);

    RenderResult result;
    ASSERT_TRUE (render (source, *writer, RenderOptions(), result).isRendered());

    // Rounded up, so that a final partial hop still has its own entry.
    const auto hops = static_cast<size_t> (std::ceil (DemoProgramme::lengthSeconds / LoudnessMeter::hopSeconds));
    ASSERT_EQ (result.levelerGainPerHop.size(), hops);
    EXPECT_EQ (result.levelerGainPerHop.back(), result.levelerGainDb);

    // the demo's quiet opening is brought up by more than 10 dB, and the gain moves gradually
    const auto [lo, hi] = std::minmax_element (result.levelerGainPerHop.begin(), result.levelerGainPerHop.end());
    EXPECT_GT (*hi, 10.0f);
    EXPECT_LT (*lo, 1.0f);

    // No two neighbouring hops differ by 3 dB or more.
    for (size_t h = 1; h < hops; ++h)
        EXPECT_LT (std::abs (result.levelerGainPerHop[h] - result.levelerGainPerHop[h - 1]), 3.0f) << "hop " << h;
}

//==============================================================================
/** Runs ondrel-render with its output discarded; the exit status. */
int runTool (const juce::StringArray& args)
{
    // `ONDREL_RENDER_PATH` becomes the first argument, followed by `args`. Both output streams are
    // discarded, so only the exit status is returned.
    ondrel::test::ChildSetup setup;
    setup.arguments = { ONDREL_RENDER_PATH };

    for (const auto& a : args)
        setup.arguments.push_back (a.toStdString());

    setup.output = setup.errors = ondrel::test::ChildStream::discarded();
    return ondrel::test::exitStatus (ondrel::test::runChild (setup));
}

void writeSine (const juce::File& file, double seconds, float amplitude)
{
    // Writes a 997 Hz sine on both channels as a 24-bit WAV. The frame count is truncated, so 0.2
    // s gives 9600 frames.
    constexpr double rate = 48000.0;
    juce::AudioBuffer<float> audio (2, static_cast<int> (seconds * rate));

    for (auto i = 0; i < audio.getNumSamples(); ++i)
        for (auto ch = 0; ch < 2; ++ch)
            audio.setSample (ch, i, amplitude * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * 997.0 * i / rate)));

    juce::WavAudioFormat wav;
    // An ASSERT failure here returns only from this function; the calling test goes on and fails
    // on the missing file.
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), rate, 2, 24, {}, 0));
    ASSERT_NE (writer, nullptr);
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()));
}

class PlotCommand : public ::testing::Test
{
protected:
    // The temporary file only supplies an unused name; the folder is created under that name in
    // `SetUp` and removed in `TearDown`.
    juce::TemporaryFile folderName;
    // Initialised from `folderName`, so it must stay declared after it.
    juce::File folder = folderName.getFile();

    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
    void TearDown() override { folder.deleteRecursively(); }

    juce::String path (const char* name) const { return folder.getChildFile (name).getFullPathName(); }
};

// Runs in two subfolders with the same file names, so a title that names the output comes out
// identical, and any difference between the images is a real one.
TEST_F (PlotCommand, PlotOfTheDemoIsTheSameEveryTime)
{
    // the same file names in two folders: the title names the output
    juce::MemoryBlock plots[2];

    for (auto& plot : plots)
    {
        // The pointer difference numbers the subfolders 0 and 1.
        const auto run = folder.getChildFile (juce::String (&plot - plots));
        ASSERT_TRUE (run.createDirectory());
        ASSERT_EQ (runTool ({ "--demo", run.getChildFile ("demo.wav").getFullPathName(), "--plot", run.getChildFile ("demo.png").getFullPathName() }), 0);
        ASSERT_TRUE (run.getChildFile ("demo.png").loadFileAsData (plot));
    }

    // The two PNG files must match byte for byte.
    EXPECT_TRUE (plots[0] == plots[1]);

    const auto image = juce::ImageFileFormat::loadFrom (plots[0].getData(), plots[0].getSize());
    EXPECT_EQ (image.getWidth(), imageWidth);
    EXPECT_EQ (image.getHeight(), imageHeight);
}

// Each input is too short, silent, or processed with power off, and each must still exit 0 and
// give a full-size plot.
TEST_F (PlotCommand, EdgeCasesAreDrawn)
{
    const struct
    {
        const char* name;
        double seconds;
        float amplitude;
        const char* power;
    } cases[] = {
        { "too short to measure", 0.2, 0.1f, "on" },
        { "silence", 2.0, 0.0f, "on" },
        { "power off", 2.0, 0.1f, "off" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto input = folder.getChildFile (juce::String (c.name) + ".wav");
        const auto plot = folder.getChildFile (juce::String (c.name) + ".png");
        writeSine (input, c.seconds, c.amplitude);
        // Every case writes the same `out.wav`; `--force` lets later cases overwrite it.
        ASSERT_EQ (runTool ({ "--power", c.power, input.getFullPathName(), path ("out.wav"), "--plot", plot.getFullPathName(), "--force" }), 0);
        EXPECT_EQ (juce::ImageFileFormat::loadFrom (plot).getHeight(), imageHeight);
    }
}

} // namespace
