// ondrel-render on one file: the output against the processor (and the built plug-in),
// the dry path, decoding, the loudness report and the plot.

#include "RenderTestSupport.h"

#if ONDREL_RENDER_TESTS_WITH_VST3
#include "Vst3TestHost.h"
#endif

#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <random>

using namespace ondrel::test;

// Runs the render command on single files written into the fixture's directory, reads what it
// wrote or printed, and compares that with expectations computed another way. The other ways are
// the processor run in-process, the built VST3 plug-in hosted directly when that build option is
// on, the input itself when the power is off, JUCE's own decode of a compressed input, and numbers
// derived from EBU reference sines. Each test writes its input with writeInt24 and runs the tool
// through runTool. It asserts a zero exit code before reading any output, then checks the audio
// samples, the JSON report, the text report or the PNG plot.
TEST_F (RenderTest, PowerOnWritesTheProcessorOutputExactly)
{
    // Each case sets the channel count, the rate, the output format (by the file extension) and
    // the --block size, which is given both to the tool and to processDirectly so that both split
    // the signal the same way.
    struct Case
    {
        int channels;
        double rate;
        const char* output;
        int block;
    };
    // blocks that fill the pipeline's chunks exactly, unevenly, and that are larger than a chunk
    const Case cases[] { { 2, 48000.0, "out.wav", 512 }, { 1, 44100.0, "out.flac", 100 }, { 2, 44100.0, "out.wav", 1000 }, { 2, 48000.0, "out.flac", 9000 } };

    for (const auto& c : cases)
    {
        // Labels failures with the case, for example "2 ch, 48000 Hz -> out.wav".
        SCOPED_TRACE (juce::String (c.channels) + " ch, " + juce::String (c.rate) + " Hz -> " + c.output);

        // The length argument equals the rate, so each input is one second long.
        const auto input = quietLoudPassages (c.channels, static_cast<int> (c.rate), c.rate, 7);
        writeInt24 (file ("in.wav"), input, c.rate);

        // The cases reuse the names out.wav and out.flac in the same directory, and every run here
        // passes --force; --quiet must leave the output empty, which the next checks confirm.
        const auto run = runTool ({ path ("in.wav"), path (c.output), "--block", juce::String (c.block), "--quiet", "--force" });
        // ASSERT rather than EXPECT, so a failed run ends the case before it tries to read a file
        // that may not exist; the tool's output is printed with the failure.
        ASSERT_EQ (run.exitCode, 0) << run.output;
        EXPECT_TRUE (run.output.isEmpty()) << run.output;

        const auto written = readInt24 (file (c.output));
        EXPECT_EQ (written.sampleRate, c.rate);
        EXPECT_EQ (written.bitsPerSample, 24u);
        // Same channel count and length as the input: the written file carries no latency padding
        // and no tail.
        ASSERT_EQ (written.samples.size(), input.size());
        ASSERT_EQ (written.samples[0].size(), input[0].size());

        // The reference is the processor run in-process with the same block size, so the
        // comparison below can ask for identical integers.
        const auto expected = processDirectly (toFloat (input), c.rate, c.block);

        // Every expected float times 2^23 must be a whole number, so the processor already lands
        // on the 24-bit grid and no rounding rule can make the comparison differ; for example, 0.5
        // gives 4194304.0, whose fractional part is 0.
        for (const auto& channel : expected)
            for (auto x : channel)
                ASSERT_EQ (std::fmod (static_cast<double> (x) * 8388608.0, 1.0), 0.0) << "processor output off the 24-bit grid";

        // -1 here means firstDifference found no sample that differs between the file and the
        // in-process output.
        EXPECT_EQ (firstDifference (written.samples, expected), -1);

        // the limiter had work to do, so this compares more than a gain
        const auto peak = std::max_element (written.samples[0].begin(), written.samples[0].end());
        // 8388608 / 2 = 4194304, half of full scale, about -6 dBFS on the left channel.
        EXPECT_GT (*peak, 8388608 / 2);
    }
}

#if ONDREL_RENDER_TESTS_WITH_VST3
TEST_F (RenderTest, PowerOnMatchesTheBuiltPlugIn)
{
    // The hosted plug-in must run at the same rate and block size as the tool; 512 is the
    // blockSize the report shows when no --block is given, and this run passes none.
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;
    const auto input = quietLoudPassages (2, static_cast<int> (rate), rate, 3);
    writeInt24 (file ("in.wav"), input, rate);

    const auto run = runTool ({ path ("in.wav"), path ("out.wav"), "--quiet" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto written = readInt24 (file ("out.wav"));

    // The bundle path is fixed at build time; if loading fails, the test stops and prints the
    // module's error text.
    ondrel::host::Vst3Module module (ONDREL_VST3_BUNDLE_PATH);
    ASSERT_TRUE (module.isLoaded()) << module.getError();
    ondrel::host::PluginInstance plugin (module);
    ASSERT_TRUE (plugin.isValid());
    // Stereo in and stereo out, to match the two-channel input.
    ASSERT_EQ (plugin.setBusArrangements (Steinberg::Vst::SpeakerArr::kStereo, Steinberg::Vst::SpeakerArr::kStereo),
               Steinberg::kResultTrue);
    ASSERT_EQ (plugin.setupProcessing (rate, blockSize), Steinberg::kResultOk);
    ASSERT_EQ (plugin.setActive (true), Steinberg::kResultOk);

    // The plug-in delays its output by this many samples, while the tool writes its output without
    // that delay.
    const auto latency = static_cast<size_t> (plugin.getLatencySamples());
    auto padded = toFloat (input);

    // Appending latency zeros gives the plug-in enough extra samples to push the last real input
    // sample out.
    for (auto& channel : padded)
        channel.resize (channel.size() + latency, 0.0f);

    auto output = plugin.processBlocks (padded, blockSize);

    // Dropping the first latency samples lines the plug-in's output up with the file; with a
    // latency of 100, 48100 samples go in, 100 are removed, and 48000 remain to compare.
    for (auto& channel : output)
        channel.erase (channel.begin(), channel.begin() + static_cast<long> (latency));

    ASSERT_EQ (output[0].size(), written.samples[0].size());
    EXPECT_EQ (firstDifference (written.samples, output), -1);
    // Deactivated before the instance and module go out of scope.
    plugin.setActive (false);
}
#endif

TEST_F (RenderTest, PowerOffReproducesTheInputSampleForSample)
{
    // Left: one impulse at a known position; right: 24-bit noise over the whole range.
    constexpr int length = 20000, impulseAt = 1234, impulse = 6291456; // 0.75
    // A fixed seed makes the noise the same on every run, so a failure can be reproduced.
    std::mt19937 random (5);
    // Draws from the whole signed 24-bit range.
    std::uniform_int_distribution<int> any (-8388608, 8388607);
    // The left channel stays zero everywhere except the impulse.
    IntChannels input (2, std::vector<int> (length));
    input[0][impulseAt] = impulse;

    for (auto& v : input[1])
        v = any (random);

    // These two samples are set to the two extreme codes, which random draws may never hit, so the
    // round trip covers both ends of the range.
    input[1][10] = 8388607;
    input[1][11] = -8388608;

    // Each string names an input file and an output file split at '>', so the same samples go from
    // WAV, AIFF and FLAC into WAV or FLAC.
    for (const auto* names : { "in.wav>out.wav", "in.aiff>out.flac", "in.flac>out.wav" })
    {
        const auto inName = juce::String (names).upToFirstOccurrenceOf (">", false, false);
        const auto outName = juce::String (names).fromFirstOccurrenceOf (">", false, false);
        SCOPED_TRACE (names);

        // The same integers are written in each case's input format, chosen by the file name
        // passed in.
        writeInt24 (file (inName), input, 44100.0);
        const auto run = runTool ({ "--power", "off", path (inName), path (outName), "--quiet", "--force" });
        ASSERT_EQ (run.exitCode, 0) << run.output;

        const auto written = readInt24 (file (outName));
        ASSERT_EQ (written.samples.size(), 2u);
        ASSERT_EQ (written.samples[0].size(), static_cast<size_t> (length));
        EXPECT_EQ (written.sampleRate, 44100.0);

        const auto& left = written.samples[0];
        // The first non-zero left sample must still sit at index 1234, so the power-off path adds
        // no delay.
        EXPECT_EQ (std::find_if (left.begin(), left.end(), [] (int v) { return v != 0; }) - left.begin(), impulseAt);
        EXPECT_EQ (left[impulseAt], impulse);
        // Full equality of both channels, including the noise and the two extreme codes.
        EXPECT_EQ (written.samples, input);
    }
}

TEST_F (RenderTest, CompressedInputIsDecodedAndRoundedTo24Bits)
{
    constexpr double rate = 44100.0;
    // Half a second of stereo at 44.1 kHz (22050 samples), as floats for the Ogg writer.
    const auto input = toFloat (quietLoudPassages (2, 22050, rate, 9));

    {
        juce::OggVorbisAudioFormat ogg;
        auto stream = std::make_unique<juce::FileOutputStream> (file ("in.ogg"));
        std::unique_ptr<juce::AudioFormatWriter> writer (ogg.createWriterFor (stream.get(), rate, 2, 16, {}, 5));
        ASSERT_NE (writer, nullptr);
        // The writer now owns the stream, so the unique_ptr gives it up here; if the writer had
        // not been created, the unique_ptr would still delete the stream.
        stream.release();
        const float* channels[] { input[0].data(), input[1].data(), nullptr };
        // When this block closes, the writer is destroyed and finishes in.ogg before anything
        // reads it.
        ASSERT_TRUE (writer->writeFromFloatArrays (channels, 2, static_cast<int> (input[0].size())));
    }

    // MP3 through ffmpeg's encoder; the command reads it with JUCE's own decoder
    writeInt24 (file ("for-mp3.wav"), quietLoudPassages (2, 22050, rate, 9), rate);
    ChildSetup ffmpeg;
    ffmpeg.arguments = { "ffmpeg", "-v", "error", "-i", path ("for-mp3.wav").toStdString(),
                         "-c:a", "libmp3lame", "-b:a", "192k", path ("in.mp3").toStdString() };
    // ffmpeg's errors go into the captured output, so a failed encode shows its message through
    // encoded.out.
    ffmpeg.errors = ChildStream::intoOutput();
    const auto encoded = runChild (ffmpeg);
    // notStarted means ffmpeg could not be launched at all, which is a different failure from a
    // non-zero exit.
    ASSERT_NE (encoded.end, ChildRun::End::notStarted) << "ffmpeg is needed (scripts/install-deps.sh installs it)";
    ASSERT_EQ (exitStatus (encoded), 0) << encoded.out;

    for (const auto* name : { "in.ogg", "in.mp3" })
    {
        SCOPED_TRACE (name);
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        // JUCE's basic formats decode the file on their own, and that decode is the reference for
        // what the command must write.
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file (name)));
        ASSERT_NE (reader, nullptr);
        // More than half of the 22050 source samples must be reported.
        ASSERT_GT (reader->lengthInSamples, 22050 / 2);
        const auto isMp3 = juce::String (name).endsWith (".mp3");
        // The reported length is kept before the MP3 case doubles it.
        const auto estimate = static_cast<int> (reader->lengthInSamples);

        // An MP3 reader's length is an estimate: the command renders what really decodes.
        // Past that, the reader gives silence.
        if (isMp3)
            reader->lengthInSamples *= 2;

        // The buffer is sized to the length that may have been doubled, so an MP3's real decoded
        // end falls inside it.
        juce::AudioBuffer<float> decoded (2, static_cast<int> (reader->lengthInSamples));
        reader->read (&decoded, 0, decoded.getNumSamples(), 0, true, true);
        // A magnitude above 0.01 shows the decode is not silent, so the sample comparison below is
        // not a comparison of zeros.
        EXPECT_GT (decoded.getMagnitude (0, decoded.getNumSamples()), 0.01f);

        // With the power off, the output is only the decoded input on the 24-bit grid, so the
        // checks below look at decoding alone.
        const auto run = runTool ({ path (name), path ("out.wav"), "--power", "off", "--quiet", "--force" });
        ASSERT_EQ (run.exitCode, 0) << run.output;
        const auto written = readInt24 (file ("out.wav"));
        const auto length = static_cast<int> (written.samples[0].size());

        if (isMp3)
        {
            // For MP3: the output is at least as long as the estimate and shorter than the doubled
            // read, and everything the reference decode has after the written length is silent.
            ASSERT_GE (length, estimate);
            ASSERT_LT (length, decoded.getNumSamples());
            EXPECT_EQ (decoded.getMagnitude (length, decoded.getNumSamples() - length), 0.0f); // nothing cut
        }
        else
        {
            // For Ogg, the reader's length is exact and the output must have exactly that length.
            ASSERT_EQ (length, decoded.getNumSamples()); // the decoded length
        }

        // Each written sample is the decoded float times 2^23, rounded and clamped to the 24-bit
        // range; for example, 0.5 becomes 4194304, and 1.0 becomes 8388608, which is clamped to
        // 8388607.
        for (auto ch = 0; ch < 2; ++ch)
            for (auto n = 0; n < length; ++n)
                ASSERT_EQ (written.samples[static_cast<size_t> (ch)][static_cast<size_t> (n)],
                           static_cast<int> (juce::jlimit (-8388608.0, 8388607.0, std::round (decoded.getSample (ch, n) * 8388608.0))))
                    << "channel " << ch << ", sample " << n;
    }
}

TEST_F (RenderTest, LoudnessReportMatchesTheEbuReferenceSine)
{
    // EBU Tech 3341 case 1: a 1 kHz sine of -23 dBFS peak in both channels reads -23.0 LUFS.
    constexpr double rate = 48000.0;
    // Ten seconds at 48 kHz, 480000 samples.
    constexpr int length = 10 * 48000;
    writeInt24 (file ("sine.wav"), sine (2, length, rate, -23.0), rate);
    const auto run = runTool ({ path ("sine.wav"), path ("out.wav"), "--power", "off", "--json" }, true);
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const auto report = juce::JSON::parse (run.output);
    ASSERT_TRUE (report.isObject()) << run.output;
    EXPECT_EQ (report["input"].toString(), path ("sine.wav"));
    EXPECT_EQ (report["output"].toString(), path ("out.wav"));
    EXPECT_EQ (static_cast<double> (report["sampleRate"]), rate);
    EXPECT_EQ (static_cast<int> (report["channels"]), 2);
    EXPECT_EQ (static_cast<int> (report["lengthSamples"]), length);
    EXPECT_FALSE ((bool) report["power"]);
    // No --block was passed, so this is the tool's default block size.
    EXPECT_EQ (static_cast<int> (report["blockSize"]), 512);
    EXPECT_EQ (static_cast<int> (report["latencySamples"]), 100);
    // with the power off nothing was applied, and the report says so
    EXPECT_TRUE (report["levelerGainDb"].isVoid()) << run.output;
    EXPECT_TRUE (report["limiterReductionMaxDb"].isVoid()) << run.output;
    // A second run in text mode, to a different output name.
    const auto text = runTool ({ path ("sine.wav"), path ("text.wav"), "--power", "off" }, true);
    EXPECT_TRUE (text.output.contains ("power off: the output is the input")) << text.output;
    EXPECT_FALSE (text.output.contains ("leveler gain")) << text.output;

    // With the power on: the sine's rectified average is 20 log10 (2 / pi) = -3.9 dB under
    // its peak, -26.9 dB, so the leveler wants +6.9 dB and stops up to 1 dB short. Driven
    // by +8 dB its peak stays far under the limiter's ceiling.
    const auto on = juce::JSON::parse (runTool ({ path ("sine.wav"), path ("on.wav"), "--json" }, true).output);
    // The leveler stops up to 1 dB short of +6.9 dB, which puts it between 5.9 and 6.9 dB; 5.85
    // leaves 0.05 dB of slack.
    EXPECT_GE (static_cast<double> (on["levelerGainDb"]), 5.85);
    EXPECT_LE (static_cast<double> (on["levelerGainDb"]), 6.9);
    EXPECT_EQ (static_cast<double> (on["limiterReductionMaxDb"]), 0.0);

    // These sides come from the power-off report, so the input and output are the same signal and
    // both must read the reference values. A steady sine has no loudness range, so the range must
    // be about 0.
    for (const auto* side : { "input", "output" })
    {
        SCOPED_TRACE (side);
        const auto loudness = report["loudness"][side];
        EXPECT_NEAR (static_cast<double> (loudness["integratedLufs"]), -23.0, 0.1);
        EXPECT_NEAR (static_cast<double> (loudness["loudnessRangeLu"]), 0.0, 0.1);
        EXPECT_NEAR (static_cast<double> (loudness["samplePeakDbfs"]), -23.0, 0.05);
        EXPECT_NEAR (static_cast<double> (loudness["truePeakDbtp"]), -23.0, 0.1);
    }
}

TEST_F (RenderTest, ReportedGainsFollowFromALoudSine)
{
    // A 1 kHz sine at -3 dBFS peak: its average (-6.9 dB) is 13.1 dB over the leveler's
    // -20 dB target, so the gain ends 1 dB short of -13.1 dB. At the start the leveler is
    // at 0 dB, so the +8 dB drive takes the peak to +5 dBFS: the limiter must take at
    // least 5.3 dB off to stay under its -0.3 dBFS ceiling.
    constexpr double rate = 48000.0;
    writeInt24 (file ("sine.wav"), sine (2, 10 * 48000, rate, -3.0), rate);
    const auto run = runTool ({ path ("sine.wav"), path ("out.wav"), "--json" }, true);
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto report = juce::JSON::parse (run.output);
    ASSERT_TRUE (report.isObject()) << run.output;

    // The gain stops up to 1 dB short of -13.1 dB, so it falls between -13.1 and -12.1 dB; -12.05
    // adds 0.05 dB of slack.
    EXPECT_GE (static_cast<double> (report["levelerGainDb"]), -13.1);
    EXPECT_LE (static_cast<double> (report["levelerGainDb"]), -12.05);
    // 5 dB over full scale plus the 0.3 dB ceiling gives at least 5.3 dB; 8 dB is the whole drive.
    EXPECT_GE (static_cast<double> (report["limiterReductionMaxDb"]), 5.3);
    EXPECT_LE (static_cast<double> (report["limiterReductionMaxDb"]), 8.0);
    // The ceiling is -0.3 dBTP, and -0.25 leaves 0.05 dB of slack.
    EXPECT_LE (static_cast<double> (report["loudness"]["output"]["truePeakDbtp"]), -0.25);
}

TEST_F (RenderTest, SilenceReportsMinusInfinity)
{
    // One second of zeros in two channels.
    writeInt24 (file ("silence.wav"), IntChannels (2, std::vector<int> (48000)), 48000.0);

    const auto json = runTool ({ path ("silence.wav"), path ("a.wav"), "--power", "off", "--json" }, true);
    ASSERT_EQ (json.exitCode, 0) << json.output;
    const auto input = juce::JSON::parse (json.output)["loudness"]["input"];
    ASSERT_TRUE (input.isObject()) << json.output;
    // The key is present but its value parses as void, so minus infinity shows as an empty value
    // rather than as a missing field.
    EXPECT_TRUE (input.getDynamicObject()->hasProperty ("integratedLufs"));
    EXPECT_TRUE (input["integratedLufs"].isVoid());
    EXPECT_TRUE (input["samplePeakDbfs"].isVoid());

    const auto text = runTool ({ path ("silence.wav"), path ("b.wav"), "--power", "off" }, true);
    ASSERT_EQ (text.exitCode, 0) << text.output;
    EXPECT_TRUE (text.output.contains ("-inf LUFS")) << text.output;
}

TEST_F (RenderTest, ClipTooShortToMeasureSaysSo)
{
    struct Case
    {
        int length;
        bool measurable;
    };
    // 19200 samples is exactly 0.4 s at 48 kHz, the length of one 400 ms loudness block; 19199
    // falls one sample short of it.
    const Case cases[] { { 9600, false }, { 19199, false }, { 19200, true } }; // 0.2 s, a sample under 0.4 s, 0.4 s

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.length);
        writeInt24 (file ("clip.wav"), quietLoudPassages (2, c.length, 48000.0, 43), 48000.0);

        const auto json = runTool ({ path ("clip.wav"), path ("a.wav"), "--json", "--force" }, true);
        ASSERT_EQ (json.exitCode, 0) << json.output;
        const auto report = juce::JSON::parse (json.output);
        ASSERT_TRUE (report.isObject()) << json.output;
        // A measurable clip has no note and has a streaming array; a clip too short to measure has
        // the note, no streaming array and a void integrated loudness.
        EXPECT_EQ (report["loudnessNote"].isVoid(), c.measurable) << json.output;
        EXPECT_EQ (report["streaming"].isArray(), c.measurable) << json.output;
        EXPECT_EQ (report["loudness"]["input"]["integratedLufs"].isVoid(), ! c.measurable) << json.output;

        const auto text = runTool ({ path ("clip.wav"), path ("b.wav"), "--force" }, true);
        ASSERT_EQ (text.exitCode, 0) << text.output;
        EXPECT_EQ (text.output.contains ("too short to measure loudness (needs 0.4 s)"), ! c.measurable) << text.output;
        // The streaming preview, which names Spotify, appears in the text only when the clip can
        // be measured.
        EXPECT_EQ (text.output.contains ("Spotify"), c.measurable) << text.output;

        if (! c.measurable)
        {
            EXPECT_EQ (report["loudnessNote"].toString(), "too short to measure loudness (needs 0.4 s)");
        }
    }
}

TEST_F (RenderTest, DemoProgrammeRendersWithReportAndPlot)
{
    // --demo takes the place of an input file; the render goes to demo.flac and the plot to
    // demo.png.
    const auto run = runTool ({ "--demo", path ("demo.flac"), "--plot", path ("demo.png"), "--json" }, true);
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const auto report = juce::JSON::parse (run.output);
    ASSERT_TRUE (report.isObject()) << run.output;
    EXPECT_EQ (static_cast<double> (report["sampleRate"]), 44100.0);
    EXPECT_EQ (static_cast<int> (report["channels"]), 2);
    EXPECT_GE (static_cast<double> (report["durationSeconds"]), 20.0);
    EXPECT_LE (static_cast<double> (report["durationSeconds"]), 30.0);
    EXPECT_TRUE ((bool) report["power"]);
    // Comparing integrated loudness shows that the processing made the demo louder.
    EXPECT_GT (static_cast<double> (report["loudness"]["output"]["integratedLufs"]), static_cast<double> (report["loudness"]["input"]["integratedLufs"]));
    EXPECT_GT (static_cast<double> (report["limiterReductionMaxDb"]), 0.0);

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file ("demo.flac")));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->bitsPerSample, 24u);
    // Both sides are compared as doubles, because the JSON value and lengthInSamples have
    // different integer types.
    EXPECT_EQ (static_cast<double> (reader->lengthInSamples), static_cast<double> (report["lengthSamples"]));

    const auto plot = juce::ImageFileFormat::loadFrom (file ("demo.png"));
    ASSERT_TRUE (plot.isValid());
    EXPECT_GT (plot.getWidth(), plot.getHeight());
}

TEST_F (RenderTest, StreamingPreviewOfTheEbuReferenceSine)
{
    // -23 LUFS, as in LoudnessReportMatchesTheEbuReferenceSine; power off keeps it there
    constexpr double rate = 48000.0;
    writeInt24 (file ("sine.wav"), sine (2, 10 * 48000, rate, -23.0), rate);
    // The first --reference replaces a built-in service's target by name, and the second adds a
    // new service; the ":down" suffix makes that one down-only.
    const auto run = runTool ({ "--reference", "AppleMusic=-18", "--reference", "radio=-30:down",
                                path ("sine.wav"), path ("out.wav"), "--power", "off", "--json" },
                              true);
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto streaming = juce::JSON::parse (run.output)["streaming"];
    ASSERT_TRUE (streaming.isArray()) << run.output;

    struct Expected
    {
        const char* service;
        double reference;
        bool downOnly;
        double gain;
    };
    // The gain is the reference minus -23 LUFS: Spotify -14 + 23 = 9 and Deezer 8. YouTube would
    // need +9, but it is down-only, so it stays at 0. The radio entry is -7, which a down-only
    // service may still apply.
    const Expected expected[] {
        { "Spotify", -14.0, false, 9.0 },
        { "Apple Music", -18.0, false, 5.0 }, // overridden
        { "YouTube", -14.0, true, 0.0 },      // never turns a quiet track up
        { "Deezer", -15.0, false, 8.0 },
        { "radio", -30.0, true, -7.0 }, // added
    };

    for (const auto& e : expected)
    {
        SCOPED_TRACE (e.service);
        const juce::var* entry = nullptr;

        // A linear search by service name; if a name appeared twice, the last match would win.
        for (const auto& s : *streaming.getArray())
            if (s["service"].toString() == e.service)
                entry = &s;

        ASSERT_NE (entry, nullptr);
        EXPECT_EQ (static_cast<double> ((*entry)["referenceLufs"]), e.reference);
        EXPECT_EQ ((bool) (*entry)["downOnly"], e.downOnly);
        EXPECT_NEAR (static_cast<double> ((*entry)["inputGainDb"]), e.gain, 0.1);
        // With the power off, the output is the input, so the input and output gains must agree.
        EXPECT_NEAR (static_cast<double> ((*entry)["outputGainDb"]), e.gain, 0.1);
    }

    // out.wav already exists from the run above; this run uses the default targets only, and its
    // text must show Spotify and a down-only marker.
    const auto text = runTool ({ path ("sine.wav"), path ("out.wav"), "--power", "off", "--force" }, true);
    EXPECT_TRUE (text.output.contains ("Spotify")) << text.output;
    EXPECT_TRUE (text.output.contains ("down")) << text.output;
}
