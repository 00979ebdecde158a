// What the report says about renders that did less than a full master: the power
// off, and clips too short for an integrated loudness.

#include "RenderTestSupport.h"

using namespace ondrel::test;

// Runs the tool on generated WAV files and checks its text and --json reports for renders that did
// less than a full master. With the power off, the text names no leveler gain or limiter, while
// the same input rendered normally reports processing applied and a positive leveler gain. Clips
// on either side of the 0.4 s gating block must give a reason for missing integrated and streaming
// loudness instead of a number.
TEST_F (RenderTest, PowerOffReportSaysNothingActed)
{
    writeInt24 (file ("quiet.wav"), sine (2, 4 * 48000, 48000.0, -30.0), 48000.0);

    const auto text = runTool ({ path ("quiet.wav"), path ("a.wav"), "--power", "off" }, true);
    ASSERT_EQ (text.exitCode, 0) << text.output;
    EXPECT_TRUE (text.output.contains ("power off: the output is the input, delayed by the latency")) << text.output;
    EXPECT_FALSE (text.output.contains ("leveler gain")) << text.output;
    EXPECT_FALSE (text.output.contains ("limiter")) << text.output;

    // The same quiet input with the power on is the contrast case: the leveler must act, so its
    // gain is above zero.
    const auto on = runTool ({ path ("quiet.wav"), path ("b.wav"), "--json" }, true);
    ASSERT_EQ (on.exitCode, 0) << on.output;
    const auto report = juce::JSON::parse (on.output);
    EXPECT_TRUE ((bool) report["processingApplied"]) << on.output;
    EXPECT_GT (static_cast<double> (report["levelerGainDb"]), 0.0) << on.output;
}

TEST_F (RenderTest, ShortClipSaysWhyItHasNoLoudness)
{
    struct Case
    {
        int length;
        bool tooShort;
    };

    // the gating block is 0.4 s: 19199 samples at 48 kHz are too few, 19200 enough
    for (const auto c : { Case { 9600, true }, Case { 19199, true }, Case { 19200, false } })
    {
        SCOPED_TRACE (c.length);
        writeInt24 (file ("clip.wav"), sine (2, c.length, 48000.0, -10.0), 48000.0);

        const auto text = runTool ({ path ("clip.wav"), path ("a.wav"), "--force" }, true);
        ASSERT_EQ (text.exitCode, 0) << text.output;
        EXPECT_EQ (text.output.contains ("too short to measure loudness (needs 0.4 s)"), c.tooShort) << text.output;
        // Neither case may print an infinite figure: a clip that is too short gets the reason line
        // instead.
        EXPECT_EQ (text.output.contains ("-inf LUFS"), false) << text.output;

        const auto json = runTool ({ path ("clip.wav"), path ("b.wav"), "--force", "--json" }, true);
        ASSERT_EQ (json.exitCode, 0) << json.output;
        const auto report = juce::JSON::parse (json.output);
        ASSERT_TRUE (report.isObject()) << json.output;

        for (const auto* side : { "input", "output" })
        {
            const auto loudness = report["loudness"][side];
            // Missing loudness is left out of the JSON, not written as zero, and on both sides it
            // comes with a reason string.
            EXPECT_EQ (loudness["integratedLufs"].isVoid(), c.tooShort) << json.output;
            EXPECT_EQ (loudness["integratedLufsReason"].toString().isNotEmpty(), c.tooShort) << json.output;
        }

        // The streaming array is there only when integrated loudness exists. Otherwise
        // streamingReason repeats the text line.
        EXPECT_EQ (report["streaming"].isArray(), ! c.tooShort) << json.output;
        EXPECT_EQ (report["streamingReason"].toString() == "too short to measure loudness (needs 0.4 s)", c.tooShort)
            << json.output;
    }
}
