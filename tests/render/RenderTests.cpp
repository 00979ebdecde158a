// ondrel-render run as a program on real files: single renders and batches against the processor
// (and the built plug-in), the dry path, the loudness report and refused input.

#include "OndrelProcessor.h"
#include <OndrelVersion.h>

#if ONDREL_RENDER_TESTS_WITH_VST3
#include "Vst3TestHost.h"
#endif

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <ebur128.h>

#include <cmath>
#include <map>
#include <random>
#include <thread>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

// The test process's environment, handed to posix_spawn so the tool runs with the same variables.
extern char** environ;

namespace
{

/** Samples as 24-bit integers, [channel][sample]. */
using IntChannels = std::vector<std::vector<int>>;

// One step of 24-bit audio as a fraction of full scale, so k * step24 maps an integer sample to
// [-1, 1).
constexpr double step24 = 1.0 / 8388608.0;

struct ToolRun
{
    // Stays -1 when the tool cannot be started.
    int exitCode = -1;
    juce::String output;
};

/** Runs ondrel-render; with stdoutOnly the child's stderr is discarded. */
ToolRun runTool (const juce::StringArray& args, bool stdoutOnly = false)
{
    juce::StringArray command;
    command.add (ONDREL_RENDER_PATH);
    command.addArray (args);

    juce::ChildProcess child;
    ToolRun run;

    // Without wantStdErr the tool's stderr is left out of the captured text, so stdout can be
    // parsed alone.
    if (! child.start (command, stdoutOnly ? juce::ChildProcess::wantStdOut
                                           : juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
    {
        ADD_FAILURE() << "cannot start " << ONDREL_RENDER_PATH;
        return run;
    }

    // The output is read before waiting, so a tool that writes a lot cannot stall on a full pipe
    // while the test waits for it.
    run.output = child.readAllProcessOutput();
    // The exit code is taken whether or not the tool finished within the 60 seconds.
    child.waitForProcessToFinish (60000);
    run.exitCode = static_cast<int> (child.getExitCode());
    return run;
}

std::unique_ptr<juce::AudioFormat> formatFor (const juce::File& file)
{
    // The extension is compared in lower case; anything but .flac or .aiff, including .wav and
    // unknown ones, is written as WAV.
    const auto ext = file.getFileExtension().toLowerCase();

    if (ext == ".flac")
        return std::make_unique<juce::FlacAudioFormat>();

    if (ext == ".aiff")
        return std::make_unique<juce::AiffAudioFormat>();

    return std::make_unique<juce::WavAudioFormat>();
}

/** Writes 24-bit integer samples exactly (no float conversion on the way). */
void writeInt24 (const juce::File& file, const IntChannels& samples, double sampleRate)
{
    // JUCE's FileOutputStream appends to an existing file, so an earlier file is removed first.
    file.deleteFile();
    auto format = formatFor (file);
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    ASSERT_TRUE (stream->openedOk());
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (stream.get(), sampleRate, static_cast<unsigned int> (samples.size()), 24, {}, 0));
    ASSERT_NE (writer, nullptr);
    // Once the writer exists it owns the stream; the stream is released only after that, so on
    // failure the unique_ptr still frees it.
    stream.release();

    std::vector<std::vector<int>> leftJustified;
    std::vector<const int*> pointers;

    for (const auto& channel : samples)
    {
        leftJustified.emplace_back();

        for (auto v : channel)
            leftJustified.back().push_back (v * 256);

        pointers.push_back (leftJustified.back().data());
    }

    // The channel pointer list ends with a null entry.
    pointers.push_back (nullptr);
    // Every channel is written with the first channel's length.
    ASSERT_TRUE (writer->write (pointers.data(), static_cast<int> (samples[0].size())));
}

struct AudioFile
{
    // Zero, with no samples, when the file cannot be read.
    double sampleRate = 0.0;
    unsigned int bitsPerSample = 0;
    IntChannels samples;
};

/** Reads a PCM file back as 24-bit integers. */
AudioFile readInt24 (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    AudioFile result;

    if (reader == nullptr)
    {
        ADD_FAILURE() << "cannot read " << file.getFullPathName();
        return result;
    }

    result.sampleRate = reader->sampleRate;
    result.bitsPerSample = reader->bitsPerSample;
    const auto length = static_cast<int> (reader->lengthInSamples);
    result.samples.assign (reader->numChannels, std::vector<int> (static_cast<size_t> (length)));

    std::vector<int*> pointers;

    for (auto& channel : result.samples)
        pointers.push_back (channel.data());

    // The last argument asks for integer data, left-justified in 32 bits like the writer's, which
    // the loop below undoes.
    reader->read (pointers.data(), static_cast<int> (pointers.size()), 0, length, false);

    for (auto& channel : result.samples)
        for (auto& v : channel)
            v /= 256; // exact: the low byte of a 24-bit sample is zero

    return result;
}

std::vector<std::vector<float>> toFloat (const IntChannels& samples)
{
    std::vector<std::vector<float>> result;

    for (const auto& channel : samples)
    {
        result.emplace_back();

        for (auto v : channel)
            result.back().push_back (static_cast<float> (v * step24));
    }

    return result;
}

/** A hot programme with quiet and loud passages on the 24-bit grid: bursts of tones and noise. */
IntChannels programme (int numChannels, int length, double sampleRate, unsigned seed)
{
    // A fixed seed gives the same programme on each run of a build, so two calls with one seed
    // make identical inputs.
    std::mt19937 random (seed);
    std::uniform_real_distribution<double> noise (-1.0, 1.0);
    IntChannels samples (static_cast<size_t> (numChannels), std::vector<int> (static_cast<size_t> (length)));

    for (auto n = 0; n < length; ++n)
    {
        const auto t = n / sampleRate;
        // E.g. t = 0.3 s falls in the quiet half of its second and t = 0.7 s in the loud half.
        const auto section = std::fmod (t, 1.0) < 0.5 ? 0.05 : 0.9; // quiet, then loud
        // A decay that restarts every quarter second with a 40 ms time constant: at 0.04 s into a
        // beat it is e^-1, about 0.37.
        const auto beat = std::exp (-std::fmod (t, 0.25) / 0.04);

        for (auto ch = 0; ch < numChannels; ++ch)
        {
            // Channel ch gets a tone at 220 + 110 * ch Hz, so stereo channels differ (220 and 330
            // Hz); the weights add up to 1, so the loud half peaks near 0.9, and a fresh noise
            // value is drawn per channel.
            const auto x = section * (0.5 * beat * std::sin (2.0 * M_PI * 60.0 * t) + 0.3 * std::sin (2.0 * M_PI * (220.0 + 110.0 * ch) * t) + 0.2 * noise (random));
            // Clamping to 0.99 keeps every value inside the 24-bit range before rounding.
            samples[static_cast<size_t> (ch)][static_cast<size_t> (n)] = static_cast<int> (std::lround (juce::jlimit (-0.99, 0.99, x) * 8388608.0));
        }
    }

    return samples;
}

/** The processor's aligned output for the input, driven with the tool's block size. */
std::vector<std::vector<float>> processDirectly (const std::vector<std::vector<float>>& input, double sampleRate, int blockSize)
{
    // The first channel's length stands for all channels.
    const auto numChannels = static_cast<int> (input.size());
    const auto length = static_cast<int> (input[0].size());

    OndrelProcessor processor;
    juce::AudioProcessor::BusesLayout layout;
    // One channel gives mono; any other count gives stereo.
    const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    EXPECT_TRUE (processor.setBusesLayout (layout));
    processor.setPlayConfigDetails (numChannels, numChannels, sampleRate, blockSize);
    *processor.powerParam = true;
    processor.prepareToPlay (sampleRate, blockSize);

    // Read after prepareToPlay; that many zero samples pad the end so the delayed tail of the
    // input comes out.
    const auto latency = processor.getLatencySamples();
    const auto total = length + latency;
    juce::AudioBuffer<float> stream (numChannels, total);
    stream.clear();

    for (auto ch = 0; ch < numChannels; ++ch)
        stream.copyFrom (ch, 0, input[static_cast<size_t> (ch)].data(), length);

    juce::MidiBuffer midi;

    for (auto start = 0; start < total; start += blockSize)
    {
        // A view into the stream at offset start, processed in place; the final block holds
        // whatever is left, e.g. 100 of 1000 samples at 300.
        juce::AudioBuffer<float> block (stream.getArrayOfWritePointers(), numChannels, start, std::min (blockSize, total - start));
        processor.processBlock (block, midi);
    }

    std::vector<std::vector<float>> output;

    for (auto ch = 0; ch < numChannels; ++ch)
        output.emplace_back (stream.getReadPointer (ch) + latency, stream.getReadPointer (ch) + total);

    return output;
}

/** Index of the first sample where the file differs from the float samples (taken as k * 2^-23), or -1. */
long firstDifference (const IntChannels& file, const std::vector<std::vector<float>>& expected)
{
    for (size_t ch = 0; ch < file.size(); ++ch)
        for (size_t n = 0; n < file[ch].size(); ++n)
            if (static_cast<double> (file[ch][n]) != static_cast<double> (expected[ch][n]) * 8388608.0)
                return static_cast<long> (n);

    return -1;
}

class RenderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fresh folder per test, so tests do not see each other's files; TearDown removes it
        // with everything written in it.
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getNonexistentChildFile ("ondrel-render-test", "", false);
        ASSERT_TRUE (folder.createDirectory());
    }

    void TearDown() override { folder.deleteRecursively(); }

    // Names are taken relative to the test's own folder.
    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }
    juce::String path (const juce::String& name) const { return file (name).getFullPathName(); }

    juce::File folder;
};

} // namespace

//==============================================================================
TEST_F (RenderTest, PowerOnWritesTheProcessorOutputExactly)
{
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
        SCOPED_TRACE (juce::String (c.channels) + " ch, " + juce::String (c.rate) + " Hz -> " + c.output);

        const auto input = programme (c.channels, static_cast<int> (c.rate), c.rate, 7);
        writeInt24 (file ("in.wav"), input, c.rate);

        // --force is needed because out.wav and out.flac each come up in two cases.
        const auto run = runTool ({ path ("in.wav"), path (c.output), "--block", juce::String (c.block), "--quiet", "--force" });
        ASSERT_EQ (run.exitCode, 0) << run.output;
        // With --quiet a successful render prints nothing at all.
        EXPECT_TRUE (run.output.isEmpty()) << run.output;

        const auto written = readInt24 (file (c.output));
        EXPECT_EQ (written.sampleRate, c.rate);
        EXPECT_EQ (written.bitsPerSample, 24u);
        ASSERT_EQ (written.samples.size(), input.size());
        ASSERT_EQ (written.samples[0].size(), input[0].size());

        // The same block size goes to the tool and to the processor, so both run in the same
        // blocks.
        const auto expected = processDirectly (toFloat (input), c.rate, c.block);

        for (const auto& channel : expected)
            for (auto x : channel)
                ASSERT_EQ (std::fmod (static_cast<double> (x) * 8388608.0, 1.0), 0.0) << "processor output off the 24-bit grid";

        // -1 means every sample of every channel is equal.
        EXPECT_EQ (firstDifference (written.samples, expected), -1);

        // the limiter had work to do, so this compares more than a gain
        const auto peak = std::max_element (written.samples[0].begin(), written.samples[0].end());
        // Half of full scale, 4194304, is about -6 dBFS.
        EXPECT_GT (*peak, 8388608 / 2);
    }
}

#if ONDREL_RENDER_TESTS_WITH_VST3
TEST_F (RenderTest, PowerOnMatchesTheBuiltPlugIn)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;
    const auto input = programme (2, static_cast<int> (rate), rate, 3);
    writeInt24 (file ("in.wav"), input, rate);

    // No --block here, so the tool uses its default, which the report test reads as 512, the
    // plug-in's block size below.
    const auto run = runTool ({ path ("in.wav"), path ("out.wav"), "--quiet" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto written = readInt24 (file ("out.wav"));

    ondrel::host::Vst3Module module (ONDREL_VST3_BUNDLE_PATH);
    ASSERT_TRUE (module.isLoaded()) << module.getError();
    ondrel::host::PluginInstance plugin (module);
    ASSERT_TRUE (plugin.isValid());
    ASSERT_EQ (plugin.setBusArrangements (Steinberg::Vst::SpeakerArr::kStereo, Steinberg::Vst::SpeakerArr::kStereo),
               Steinberg::kResultTrue);
    ASSERT_EQ (plugin.setupProcessing (rate, blockSize), Steinberg::kResultOk);
    // Setup and activation come before the latency is read and audio is processed.
    ASSERT_EQ (plugin.setActive (true), Steinberg::kResultOk);

    const auto latency = static_cast<size_t> (plugin.getLatencySamples());
    auto padded = toFloat (input);

    for (auto& channel : padded)
        channel.resize (channel.size() + latency, 0.0f);

    auto output = plugin.processBlocks (padded, blockSize);

    for (auto& channel : output)
        channel.erase (channel.begin(), channel.begin() + static_cast<long> (latency));

    ASSERT_EQ (output[0].size(), written.samples[0].size());
    EXPECT_EQ (firstDifference (written.samples, output), -1);
    plugin.setActive (false);
}
#endif

TEST_F (RenderTest, PowerOffReproducesTheInputSampleForSample)
{
    // Left: one impulse at a known position; right: 24-bit noise over the whole range.
    constexpr int length = 20000, impulseAt = 1234, impulse = 6291456; // 0.75
    std::mt19937 random (5);
    std::uniform_int_distribution<int> any (-8388608, 8388607);
    IntChannels input (2, std::vector<int> (length));
    input[0][impulseAt] = impulse;

    for (auto& v : input[1])
        v = any (random);

    // Both ends of the range are forced in, so clipping or an off-by-one in scaling would show.
    input[1][10] = 8388607;
    input[1][11] = -8388608;

    // Each entry is input>output, crossing WAV, AIFF and FLAC in both directions.
    for (const auto* names : { "in.wav>out.wav", "in.aiff>out.flac", "in.flac>out.wav" })
    {
        const auto inName = juce::String (names).upToFirstOccurrenceOf (">", false, false);
        const auto outName = juce::String (names).fromFirstOccurrenceOf (">", false, false);
        SCOPED_TRACE (names);

        writeInt24 (file (inName), input, 44100.0);
        // With power off the audio takes the dry path and must come back unchanged.
        const auto run = runTool ({ "--power", "off", path (inName), path (outName), "--quiet", "--force" });
        ASSERT_EQ (run.exitCode, 0) << run.output;

        const auto written = readInt24 (file (outName));
        ASSERT_EQ (written.samples.size(), 2u);
        ASSERT_EQ (written.samples[0].size(), static_cast<size_t> (length));
        EXPECT_EQ (written.sampleRate, 44100.0);

        const auto& left = written.samples[0];
        // The first nonzero left sample must sit where it was put, so the dry path adds no delay.
        EXPECT_EQ (std::find_if (left.begin(), left.end(), [] (int v) { return v != 0; }) - left.begin(), impulseAt);
        EXPECT_EQ (left[impulseAt], impulse);
        // Both channels, every sample, exactly equal.
        EXPECT_EQ (written.samples, input);
    }
}

TEST_F (RenderTest, CompressedInputIsDecodedAndRoundedTo24Bits)
{
    constexpr double rate = 44100.0;
    // Half a second of stereo programme at 44.1 kHz.
    const auto input = toFloat (programme (2, 22050, rate, 9));

    {
        // The braces end the writer before the file is read, so the Ogg stream is flushed and
        // closed.
        juce::OggVorbisAudioFormat ogg;
        auto stream = std::make_unique<juce::FileOutputStream> (file ("in.ogg"));
        // 16 bits and quality index 5, with no metadata.
        std::unique_ptr<juce::AudioFormatWriter> writer (ogg.createWriterFor (stream.get(), rate, 2, 16, {}, 5));
        ASSERT_NE (writer, nullptr);
        stream.release();
        const float* channels[] { input[0].data(), input[1].data(), nullptr };
        ASSERT_TRUE (writer->writeFromFloatArrays (channels, 2, static_cast<int> (input[0].size())));
    }

    // MP3 through ffmpeg's encoder; the command reads it with JUCE's own decoder
    writeInt24 (file ("for-mp3.wav"), programme (2, 22050, rate, 9), rate);
    juce::ChildProcess ffmpeg;
    ASSERT_TRUE (ffmpeg.start (juce::StringArray { "ffmpeg", "-v", "error", "-i", path ("for-mp3.wav"),
                                                   "-c:a", "libmp3lame", "-b:a", "192k", path ("in.mp3") }))
        << "ffmpeg is needed (scripts/install-deps.sh installs it)";
    // Reading the output waits for the encoder to close it, so the exit code is read after it has
    // finished.
    const auto ffmpegOutput = ffmpeg.readAllProcessOutput();
    ASSERT_EQ (ffmpeg.getExitCode(), 0u) << ffmpegOutput;

    for (const auto* name : { "in.ogg", "in.mp3" })
    {
        SCOPED_TRACE (name);
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file (name)));
        ASSERT_NE (reader, nullptr);
        ASSERT_GT (reader->lengthInSamples, 22050 / 2);
        const auto isMp3 = juce::String (name).endsWith (".mp3");
        // The reader's own length is kept for the lower bound below.
        const auto estimate = static_cast<int> (reader->lengthInSamples);

        // An MP3 reader's length is an estimate: the command renders what really decodes.
        // Past that, the reader gives silence.
        if (isMp3)
            reader->lengthInSamples *= 2;

        juce::AudioBuffer<float> decoded (2, static_cast<int> (reader->lengthInSamples));
        // Reads as many frames as the buffer holds into both channels.
        reader->read (&decoded, 0, decoded.getNumSamples(), 0, true, true);
        // Some real audio was decoded.
        EXPECT_GT (decoded.getMagnitude (0, decoded.getNumSamples()), 0.01f);

        const auto run = runTool ({ path (name), path ("out.wav"), "--power", "off", "--quiet", "--force" });
        ASSERT_EQ (run.exitCode, 0) << run.output;
        const auto written = readInt24 (file ("out.wav"));
        const auto length = static_cast<int> (written.samples[0].size());

        if (isMp3)
        {
            // The tool renders at least the estimated length, and its end falls inside the doubled
            // buffer.
            ASSERT_GE (length, estimate);
            ASSERT_LT (length, decoded.getNumSamples());
            EXPECT_EQ (decoded.getMagnitude (length, decoded.getNumSamples() - length), 0.0f); // nothing cut
        }
        else
        {
            ASSERT_EQ (length, decoded.getNumSamples()); // the decoded length
        }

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
    constexpr int length = 10 * 48000;
    const auto amplitude = std::pow (10.0, -23.0 / 20.0);
    // Ten seconds of the same value in both channels, on the 24-bit grid.
    IntChannels sine (2, std::vector<int> (length));

    for (auto n = 0; n < length; ++n)
        sine[0][static_cast<size_t> (n)] = sine[1][static_cast<size_t> (n)] = static_cast<int> (std::lround (amplitude * std::sin (2.0 * M_PI * 1000.0 * n / rate) * 8388608.0));

    writeInt24 (file ("sine.wav"), sine, rate);
    // stdout only, so the JSON parses without stderr in the way.
    const auto run = runTool ({ path ("sine.wav"), path ("out.wav"), "--power", "off", "--json" }, true);
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const auto report = juce::JSON::parse (run.output);
    ASSERT_TRUE (report.isObject()) << run.output;
    EXPECT_EQ (report["input"].toString(), path ("sine.wav"));
    EXPECT_EQ (report["output"].toString(), path ("out.wav"));
    EXPECT_EQ (static_cast<double> (report["sampleRate"]), rate);
    EXPECT_EQ (static_cast<int> (report["channels"]), 2);
    EXPECT_EQ (static_cast<int> (report["lengthSamples"]), length);
    // The report names the power setting as given.
    EXPECT_FALSE ((bool) report["power"]);
    EXPECT_EQ (static_cast<int> (report["blockSize"]), 512);
    // The report states the latency even with power off.
    EXPECT_EQ (static_cast<int> (report["latencySamples"]), 100);
    // Only the type of these values is checked, not the value.
    EXPECT_TRUE (report["levelerGainDb"].isDouble() || report["levelerGainDb"].isInt());
    EXPECT_TRUE (report["limiterReductionMaxDb"].isDouble() || report["limiterReductionMaxDb"].isInt());

    for (const auto* side : { "input", "output" })
    {
        SCOPED_TRACE (side);
        // With power off, input and output read the same, and a steady sine has a loudness range
        // near zero.
        const auto loudness = report["loudness"][side];
        EXPECT_NEAR (static_cast<double> (loudness["integratedLufs"]), -23.0, 0.1);
        EXPECT_NEAR (static_cast<double> (loudness["loudnessRangeLu"]), 0.0, 0.1);
        EXPECT_NEAR (static_cast<double> (loudness["samplePeakDbfs"]), -23.0, 0.05);
        EXPECT_NEAR (static_cast<double> (loudness["truePeakDbtp"]), -23.0, 0.1);
    }
}

TEST_F (RenderTest, SilenceReportsMinusInfinity)
{
    // One second of digital zero in stereo.
    writeInt24 (file ("silence.wav"), IntChannels (2, std::vector<int> (48000)), 48000.0);

    const auto json = runTool ({ path ("silence.wav"), path ("a.wav"), "--power", "off", "--json" }, true);
    ASSERT_EQ (json.exitCode, 0) << json.output;
    const auto input = juce::JSON::parse (json.output)["loudness"]["input"];
    ASSERT_TRUE (input.isObject()) << json.output;
    // The key stays present while its value parses as void, so a reader can tell silence from a
    // field left out.
    EXPECT_TRUE (input.getDynamicObject()->hasProperty ("integratedLufs"));
    EXPECT_TRUE (input["integratedLufs"].isVoid());
    EXPECT_TRUE (input["samplePeakDbfs"].isVoid());

    // A second output name, since a.wav exists now and there is no --force.
    const auto text = runTool ({ path ("silence.wav"), path ("b.wav"), "--power", "off" }, true);
    ASSERT_EQ (text.exitCode, 0) << text.output;
    EXPECT_TRUE (text.output.contains ("-inf LUFS")) << text.output;
}

TEST_F (RenderTest, DemoProgrammeRendersWithReportAndPlot)
{
    // --demo makes its own programme and needs no input file.
    const auto run = runTool ({ "--demo", path ("demo.flac"), "--plot", path ("demo.png"), "--json" }, true);
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const auto report = juce::JSON::parse (run.output);
    ASSERT_TRUE (report.isObject()) << run.output;
    EXPECT_EQ (static_cast<double> (report["sampleRate"]), 44100.0);
    EXPECT_EQ (static_cast<int> (report["channels"]), 2);
    EXPECT_GE (static_cast<double> (report["durationSeconds"]), 20.0);
    EXPECT_LE (static_cast<double> (report["durationSeconds"]), 30.0);
    EXPECT_TRUE ((bool) report["power"]);
    // The output comes out louder than the generated input.
    EXPECT_GT (static_cast<double> (report["loudness"]["output"]["integratedLufs"]), static_cast<double> (report["loudness"]["input"]["integratedLufs"]));
    // The limiter did some work on the demo.
    EXPECT_GT (static_cast<double> (report["limiterReductionMaxDb"]), 0.0);

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file ("demo.flac")));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->bitsPerSample, 24u);
    // The file's frame count matches the report's lengthSamples.
    EXPECT_EQ (static_cast<double> (reader->lengthInSamples), static_cast<double> (report["lengthSamples"]));

    const auto plot = juce::ImageFileFormat::loadFrom (file ("demo.png"));
    ASSERT_TRUE (plot.isValid());
    // The plot is wider than it is tall.
    EXPECT_GT (plot.getWidth(), plot.getHeight());
}

TEST_F (RenderTest, RefusedInputLeavesEveryFileIntact)
{
    const IntChannels shortStereo (2, std::vector<int> (4800, 1000));
    writeInt24 (file ("good.wav"), shortStereo, 48000.0);
    // Three channels, which the tool refuses, as the case list shows.
    writeInt24 (file ("three.wav"), IntChannels (3, std::vector<int> (4800, 1000)), 48000.0);
    ASSERT_TRUE (file ("notaudio.wav").replaceWithText ("this is not audio\n"));
    ASSERT_TRUE (file ("out.wav").replaceWithText ("an earlier render\n"));
    ASSERT_TRUE (file ("plot.png").replaceWithText ("an earlier plot\n"));
    ASSERT_TRUE (file ("sub").createDirectory());
    // link.wav points at good.wav, so writing to it would overwrite the input.
    ASSERT_TRUE (file ("good.wav").createSymbolicLink (file ("link.wav"), true));

    struct Case
    {
        juce::StringArray args;
        const char* message;
    };
    // Each refused command line with the part of the one-line message it must print; inputs and
    // outputs here already exist, are missing, or resolve to the input.
    const Case cases[] {
        { { path ("missing.wav"), path ("new.wav") }, "no such file" },
        { { path ("notaudio.wav"), path ("new.wav") }, "not a WAV, AIFF, FLAC, Ogg Vorbis or MP3 file" },
        { { path ("three.wav"), path ("new.wav") }, "3 channels" },
        { { path ("good.wav"), path ("new.mp3") }, "must end in .wav or .flac" },
        { { path ("good.wav"), path ("out.wav") }, "exists (use --force" },
        { { path ("good.wav"), path ("new.wav"), "--plot", path ("plot.png") }, "exists (use --force" },
        { { path ("good.wav"), path ("sub") + "/../good.wav", "--force" }, "is the input file" },
        { { path ("good.wav"), path ("link.wav"), "--force" }, "is the input file" },
        { { path ("good.wav"), path ("nowhere/new.wav") }, "does not exist" },
        { { path ("good.wav"), path ("new.wav"), "--block", "0" }, "--block takes" },
        { { path ("good.wav"), path ("new.wav"), "--power", "maybe" }, "--power takes on or off" },
        { { path ("good.wav"), path ("new.wav"), "--plot", path ("p.jpg") }, "must end in .png" },
        { { path ("good.wav"), path ("new.wav"), "--loud" }, "unknown option --loud" },
        { { path ("good.wav") }, "missing output file" },
        { { "--demo" }, "--demo needs an output file" },
        { { path ("good.wav"), path ("new.wav"), "--jobs", "0" }, "--jobs takes" },
        { { path ("good.wav"), path ("new.wav"), "--block", "x1" }, "--block takes" },
        { { path ("good.wav"), path ("new.wav"), "--format", "flac" }, "--format goes with --output-dir" },
        { { path ("good.wav"), "--output-dir", path ("sub"), "--format", "ogg" }, "--format takes wav or flac" },
        { { path ("good.wav"), "--output-dir", path ("nowhere") }, "output folder" },
        { { path ("good.wav"), path ("sub") + "/../good.wav", "--output-dir", path ("sub") }, "would both be written to" },
        { { "--output-dir", path ("sub") }, "needs at least one input" },
        { { path ("good.wav"), path ("new.wav"), "--reference", "spotify" }, "--reference takes" },
        { { path ("good.wav"), path ("new.wav"), "--reference", "spotify=+3" }, "from -70 to 0 LUFS" },
        { { path ("good.wav"), path ("new.wav"), "--plot" }, "--plot takes" },
    };

    // Every file and folder under the test folder, by full path with its bytes; a folder's entry
    // is an empty block. Comparing two snapshots catches a new entry, a removed one or changed
    // bytes.
    auto snapshot = [this] {
        std::map<juce::String, juce::MemoryBlock> contents;

        for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
        {
            juce::MemoryBlock bytes;
            entry.getFile().loadFileAsData (bytes);
            contents[entry.getFile().getFullPathName()] = bytes;
        }

        return contents;
    };

    const auto before = snapshot();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.args.joinIntoString (" "));
        const auto run = runTool (c.args);
        // A refusal exits nonzero, prints one line starting with the tool's name, and leaves the
        // folder as it was.
        EXPECT_NE (run.exitCode, 0);
        EXPECT_TRUE (run.output.startsWith ("ondrel-render: ")) << run.output;
        EXPECT_TRUE (run.output.contains (c.message)) << run.output;
        EXPECT_EQ (juce::StringArray::fromLines (run.output.trimEnd()).size(), 1) << run.output;
        // Taken after every case, so each refusal is checked on its own.
        EXPECT_TRUE (snapshot() == before) << "a file in the folder was created or changed";
    }

    // --force is what it takes
    const auto forced = runTool ({ path ("good.wav"), path ("out.wav"), "--force", "--quiet" });
    EXPECT_EQ (forced.exitCode, 0) << forced.output;
    EXPECT_EQ (readInt24 (file ("out.wav")).samples[0].size(), shortStereo[0].size());
}

/** Runs sox to make a test file as a user's tools would. */
void runSox (const juce::StringArray& args)
{
    // -V1 keeps sox to failure messages only.
    juce::StringArray command { "sox", "-V1" };
    command.addArray (args);
    juce::ChildProcess child;
    ASSERT_TRUE (child.start (command)) << "cannot start sox";
    // Reading the output before waiting keeps sox from stalling on a full pipe.
    const auto output = child.readAllProcessOutput();
    ASSERT_TRUE (child.waitForProcessToFinish (60000));
    // A nonzero exit ends the helper with sox's output in the message.
    ASSERT_EQ (child.getExitCode(), 0u) << output;
}

/** Overwrites bytes of a file in place. */
void patchFile (const juce::File& target, juce::int64 offset, std::initializer_list<juce::uint8> bytes)
{
    juce::MemoryBlock data;
    ASSERT_TRUE (target.loadFileAsData (data));
    // The patch must lie wholly inside the file.
    ASSERT_LE (offset + static_cast<juce::int64> (bytes.size()), static_cast<juce::int64> (data.getSize()));
    std::copy (bytes.begin(), bytes.end(), static_cast<juce::uint8*> (data.getData()) + offset);
    ASSERT_TRUE (target.replaceWithData (data.getData(), data.getSize()));
}

TEST_F (RenderTest, DamagedFilesRenderAsFarAsTheyDecode)
{
    // Two seconds of stereo at 48 kHz; the dry path shows that every decoded frame
    // is the real audio and nothing follows it.
    runSox ({ "-n", "-r", "48000", "-c", "2", "-b", "16", path ("intact.aiff"), "synth", "2", "sine", "440", "vol", "0.5" });
    runSox ({ "-n", "-r", "48000", "-c", "2", "-b", "16", path ("intact.flac"), "synth", "2", "pinknoise", "vol", "0.5" });
    // 30000 frames of 24-bit stereo, 6 bytes per frame.
    writeInt24 (file ("intact.wav"), programme (2, 30000, 48000.0, 3), 48000.0);

    ASSERT_TRUE (file ("intact.aiff").copyFileTo (file ("frames.aiff")));
    // The patched count claims far more frames than the file holds, as the expected message below
    // shows.
    patchFile (file ("frames.aiff"), 0x38, { 0xb8, 0x01, 0x77, 0x00 }); // COMM numSampleFrames

    ASSERT_TRUE (file ("intact.flac").copyFileTo (file ("samples.flac")));
    patchFile (file ("samples.flac"), 0x16, { 0xd5 }); // STREAMINFO total samples

    juce::MemoryBlock wav;
    ASSERT_TRUE (file ("intact.wav").loadFileAsData (wav));
    // The header length is the file length minus the audio, assuming the audio ends the file:
    // 30000 frames * 6 bytes.
    const auto wavHeader = static_cast<int> (wav.getSize()) - 30000 * 6;
    // The header, 12345 whole frames and 4 bytes of a frame that never ends, so the render must
    // stop at 12345 frames.
    ASSERT_TRUE (file ("cut.wav").replaceWithData (wav.getData(), static_cast<size_t> (wavHeader + 12345 * 6 + 4)));
    // Only the header: the claimed frames have no audio at all.
    ASSERT_TRUE (file ("empty.wav").replaceWithData (wav.getData(), static_cast<size_t> (wavHeader)));

    // a comment chunk before the sound data that lists far more notes than it holds
    juce::MemoryBlock aiff;
    ASSERT_TRUE (file ("intact.aiff").loadFileAsData (aiff));
    juce::MemoryOutputStream comments;
    // The first 12 bytes are the FORM header; the new chunk goes right after it, ahead of every
    // chunk that follows.
    comments.write (aiff.getData(), 12);
    comments.write ("COMT", 4);
    // The chunk's size, 2, covers only its count field.
    comments.writeIntBigEndian (2);
    comments.writeShortBigEndian (-1); // 65535 notes in two bytes
    comments.write (static_cast<const char*> (aiff.getData()) + 12, aiff.getSize() - 12);
    ASSERT_TRUE (file ("notes.aiff").replaceWithData (comments.getData(), comments.getDataSize()));

    struct Case
    {
        const char* input;
        const char* intact;
        int exitCode;
        const char* message;
        int decoded;
    };
    // Exit code 3 where some audio decoded and the output was written, 1 where nothing decoded and
    // nothing was written.
    const Case cases[] {
        { "frames.aiff", "intact.aiff", 3, "damaged file: header claims 3087103744 frames, 96000 decoded", 96000 },
        { "samples.flac", "intact.flac", 3, "damaged file: header claims 3573643008 frames, 96000 decoded", 96000 },
        { "cut.wav", "intact.wav", 3, "damaged file: header claims 30000 frames, 12345 decoded", 12345 },
        { "empty.wav", "intact.wav", 1, "header claims 30000 frames, none decoded", 0 },
        { "notes.aiff", "intact.aiff", 1, "damaged file: its \"COMT\" chunk is shorter than the entries it lists", 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.input);
        // Each case starts without out.wav, so the file count below sees only what this case made.
        file ("out.wav").deleteFile();
        const auto before = folder.findChildFiles (juce::File::findFilesAndDirectories, true).size();

        const auto run = runTool ({ path (c.input), path ("out.wav"), "--power", "off", "--quiet" });
        EXPECT_EQ (run.exitCode, c.exitCode) << run.output;
        EXPECT_TRUE (run.output.startsWith ("ondrel-render: ")) << run.output;
        EXPECT_TRUE (run.output.contains (c.message)) << run.output;
        EXPECT_EQ (juce::StringArray::fromLines (run.output.trimEnd()).size(), 1) << run.output;

        const auto created = folder.findChildFiles (juce::File::findFilesAndDirectories, true).size() - static_cast<int> (before);

        if (c.decoded == 0)
        {
            // When nothing decoded, no output and no temporary file may remain.
            EXPECT_EQ (created, 0) << "a file was left behind";
            continue;
        }

        EXPECT_EQ (created, 1) << "only the output may be added";
        // The intact file cut to the decoded length is what the dry path must write.
        auto expected = readInt24 (file (c.intact)).samples;

        for (auto& channel : expected)
            channel.resize (static_cast<size_t> (c.decoded));

        EXPECT_EQ (readInt24 (file ("out.wav")).samples, expected);
    }
}

TEST (RenderCommand, HelpPrintsUsage)
{
    const auto run = runTool ({ "--help" });
    EXPECT_EQ (run.exitCode, 0);
    // The usage text goes to the captured output and mentions the --demo form.
    EXPECT_TRUE (run.output.startsWith ("usage: ondrel-render")) << run.output;
    EXPECT_TRUE (run.output.contains ("--demo OUT"));
}

TEST (RenderCommand, VersionNamesTheSourceRevision)
{
    // --version wins over everything else on the line, even missing files
    const auto run = runTool ({ "--version", "--demo" });
    EXPECT_EQ (run.exitCode, 0);
    // The version line is the tool's name followed by the version and revision from the generated
    // header.
    EXPECT_EQ (run.output.trim(), juce::String ("ondrel-render (Zelvarin Ondrel 4.1) ") + ondrel::version::versionAndRevision);
    // The revision is not empty.
    EXPECT_STRNE (ondrel::version::revision, "");
}

//==============================================================================
namespace
{
/** Integrated loudness of the tracks played one after another, by libebur128. */
double integratedLoudnessOfSequence (const std::vector<IntChannels>& tracks, double sampleRate)
{
    const auto channels = static_cast<unsigned int> (tracks.front().size());
    // One state for all tracks, so the result is the loudness of the tracks played back to back.
    auto* state = ebur128_init (channels, static_cast<unsigned long> (sampleRate), EBUR128_MODE_I);
    std::vector<float> interleaved;

    for (const auto& track : tracks)
    {
        const auto length = track.front().size();
        interleaved.resize (length * channels);

        for (size_t n = 0; n < length; ++n)
            for (size_t ch = 0; ch < channels; ++ch)
                interleaved[n * channels + ch] = static_cast<float> (track[ch][n] * step24);

        ebur128_add_frames_float (state, interleaved.data(), length);
    }

    double loudness = 0.0;
    ebur128_loudness_global (state, &loudness);
    ebur128_destroy (&state);
    return loudness;
}

IntChannels scaled (IntChannels samples, double gain)
{
    for (auto& channel : samples)
        for (auto& v : channel)
            v = static_cast<int> (std::lround (v * gain));

    return samples;
}

/** Names of the files in a folder, sorted. */
juce::StringArray fileNames (const juce::File& folder)
{
    juce::StringArray names;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles))
        names.add (entry.getFile().getFileName());

    // Hidden files are added, so a leftover dot-named temporary file shows up in the list.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, ".*", juce::File::findFiles))
        names.add (entry.getFile().getFileName());

    names.sort (false);
    return names;
}
} // namespace

TEST_F (RenderTest, BatchOutputsEqualSingleRenders)
{
    writeInt24 (file ("a.wav"), programme (2, 72000, 48000.0, 1), 48000.0);
    writeInt24 (file ("b.flac"), programme (1, 44100, 44100.0, 2), 44100.0);
    // Scaled to 0.2, about 14 dB quieter than the other two.
    writeInt24 (file ("c.aiff"), scaled (programme (2, 50000, 44100.0, 3), 0.2), 44100.0);
    ASSERT_TRUE (file ("batch").createDirectory());
    ASSERT_TRUE (file ("single").createDirectory());

    // Three jobs, all written as FLAC into one folder, with a block size the single renders use
    // too.
    const auto batch = runTool ({ path ("a.wav"), path ("b.flac"), path ("c.aiff"), "--output-dir", path ("batch"),
                                  "--format", "flac", "--jobs", "3", "--block", "300", "--quiet" });
    ASSERT_EQ (batch.exitCode, 0) << batch.output;
    EXPECT_TRUE (batch.output.isEmpty()) << batch.output;
    // Each output keeps its input's base name, with the chosen format's extension.
    EXPECT_EQ (fileNames (file ("batch")), juce::StringArray ({ "a.flac", "b.flac", "c.flac" }));

    for (const auto* name : { "a.wav", "b.flac", "c.aiff" })
    {
        SCOPED_TRACE (name);
        const auto outName = juce::File (path (name)).getFileNameWithoutExtension() + ".flac";
        // A lone render into a .flac name, so its format follows the extension.
        const auto single = runTool ({ path (name), path ("single/" + outName), "--block", "300", "--quiet" });
        ASSERT_EQ (single.exitCode, 0) << single.output;

        const auto fromBatch = readInt24 (file ("batch/" + outName));
        const auto alone = readInt24 (file ("single/" + outName));
        EXPECT_EQ (fromBatch.sampleRate, alone.sampleRate);
        EXPECT_EQ (fromBatch.bitsPerSample, 24u);
        // Running in parallel must change no sample.
        EXPECT_EQ (fromBatch.samples, alone.samples);
    }
}

TEST_F (RenderTest, BatchGoesOnPastFailedFilesAndLeavesNothingOfThem)
{
    writeInt24 (file ("one.wav"), programme (2, 24000, 48000.0, 4), 48000.0);
    writeInt24 (file ("three.wav"), programme (2, 24000, 48000.0, 5), 48000.0);
    ASSERT_TRUE (file ("two.wav").replaceWithText ("this is not audio\n"));
    ASSERT_TRUE (file ("out").createDirectory());
    // An earlier render in the output folder, refused without --force.
    ASSERT_TRUE (file ("out/three.wav").replaceWithText ("an earlier render\n"));

    const auto args = juce::StringArray { path ("one.wav"), path ("two.wav"), path ("three.wav"), "--output-dir", path ("out"), "--json" };
    const auto run = runTool (args, true);
    // The batch exits 1 when some files fail, after rendering the rest.
    EXPECT_EQ (run.exitCode, 1);

    const auto report = juce::JSON::parse (run.output);
    ASSERT_TRUE (report.isObject()) << run.output;
    ASSERT_EQ (report["tracks"].size(), 1);
    EXPECT_EQ (report["tracks"][0]["input"].toString(), path ("one.wav"));
    // Failures are listed in the order the inputs were given.
    ASSERT_EQ (report["failed"].size(), 2);
    EXPECT_EQ (report["failed"][0]["input"].toString(), path ("two.wav"));
    EXPECT_TRUE (report["failed"][0]["error"].toString().contains ("not a WAV")) << run.output;
    EXPECT_TRUE (report["failed"][1]["error"].toString().contains ("exists (use --force")) << run.output;
    // The album counts only the tracks that were rendered.
    EXPECT_EQ (static_cast<int> (report["album"]["tracks"]), 1);

    // the reasons go to stderr, one line each
    const auto withErrors = runTool (args);
    EXPECT_TRUE (withErrors.output.contains ("ondrel-render: cannot read " + path ("two.wav") + ": not a WAV")) << withErrors.output;
    EXPECT_TRUE (withErrors.output.contains ("ondrel-render: " + path ("out") + "/three.wav exists (use --force")) << withErrors.output;

    // Nothing remains of the failed inputs, and the earlier render keeps its text.
    EXPECT_EQ (fileNames (file ("out")), juce::StringArray ({ "one.wav", "three.wav" }));
    EXPECT_EQ (file ("out/three.wav").loadFileAsString().trimEnd(), "an earlier render");
    EXPECT_EQ (readInt24 (file ("out/one.wav")).samples[0].size(), 24000u);
}

TEST_F (RenderTest, AlbumLoudnessIsTheTracksTakenAsOne)
{
    constexpr double rate = 48000.0;
    // long enough that the few gating blocks across track boundaries barely count
    const std::vector<IntChannels> tracks { scaled (programme (2, 12 * 48000, rate, 6), 0.05),
                                            scaled (programme (2, 15 * 48000, rate, 7), 0.3),
                                            programme (2, 12 * 48000, rate, 8) };
    juce::StringArray args;

    for (size_t i = 0; i < tracks.size(); ++i)
    {
        writeInt24 (file ("t" + juce::String (static_cast<int> (i)) + ".wav"), tracks[i], rate);
        args.add (path ("t" + juce::String (static_cast<int> (i)) + ".wav"));
    }

    ASSERT_TRUE (file ("out").createDirectory());
    args.addArray ({ "--output-dir", path ("out"), "--json" });
    const auto run = runTool (args, true);
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto report = juce::JSON::parse (run.output);
    ASSERT_EQ (report["tracks"].size(), 3) << run.output;
    const auto album = report["album"];
    EXPECT_EQ (static_cast<int> (album["tracks"]), 3);

    std::vector<IntChannels> outputs;

    for (size_t i = 0; i < tracks.size(); ++i)
        outputs.push_back (readInt24 (file ("out/t" + juce::String (static_cast<int> (i)) + ".wav")).samples);

    // The album figures must agree with libebur128 over the tracks joined end to end, within 0.1
    // LU.
    EXPECT_NEAR (static_cast<double> (album["input"]["integratedLufs"]), integratedLoudnessOfSequence (tracks, rate), 0.1);
    EXPECT_NEAR (static_cast<double> (album["output"]["integratedLufs"]), integratedLoudnessOfSequence (outputs, rate), 0.1);

    for (const auto* side : { "input", "output" })
    {
        SCOPED_TRACE (side);
        std::vector<double> loudness, truePeaks;

        for (auto i = 0; i < 3; ++i)
        {
            loudness.push_back (static_cast<double> (report["tracks"][i]["loudness"][side]["integratedLufs"]));
            truePeaks.push_back (static_cast<double> (report["tracks"][i]["loudness"][side]["truePeakDbtp"]));
        }

        // The spread is the loudest track minus the quietest.
        const auto spread = *std::max_element (loudness.begin(), loudness.end()) - *std::min_element (loudness.begin(), loudness.end());
        EXPECT_NEAR (static_cast<double> (album[side]["spreadLu"]), spread, 0.011);
        // The album's true peak is exactly the highest track true peak.
        EXPECT_EQ (static_cast<double> (album[side]["truePeakDbtp"]), *std::max_element (truePeaks.begin(), truePeaks.end()));
        EXPECT_GT (static_cast<double> (album[side]["loudnessRangeLu"]), 0.0);
    }

    // the engine brings the tracks closer together
    EXPECT_GT (static_cast<double> (album["input"]["spreadLu"]), 20.0);
    // Rendering narrows the spread by more than 5 LU.
    EXPECT_LT (static_cast<double> (album["output"]["spreadLu"]), static_cast<double> (album["input"]["spreadLu"]) - 5.0);
}

TEST_F (RenderTest, StreamingPreviewOfTheEbuReferenceSine)
{
    // -23 LUFS, as in LoudnessReportMatchesTheEbuReferenceSine; power off keeps it there
    constexpr double rate = 48000.0;
    const auto amplitude = std::pow (10.0, -23.0 / 20.0);
    IntChannels sine (2, std::vector<int> (10 * 48000));

    for (size_t n = 0; n < sine[0].size(); ++n)
        sine[0][n] = sine[1][n] = static_cast<int> (std::lround (amplitude * std::sin (2.0 * M_PI * 1000.0 * static_cast<double> (n) / rate) * 8388608.0));

    writeInt24 (file ("sine.wav"), sine, rate);
    // One --reference overrides a listed service under a different spelling; the other adds a
    // service that only turns down.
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
    // Gain is the reference minus the measured -23 LUFS: Spotify -14 + 23 = 9, Deezer 8, radio -30
    // + 23 = -7; YouTube would be +9 but only turns down, so 0.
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

        // If a service shows up twice, the last entry found is used.
        for (const auto& s : *streaming.getArray())
            if (s["service"].toString() == e.service)
                entry = &s;

        ASSERT_NE (entry, nullptr);
        EXPECT_EQ (static_cast<double> ((*entry)["referenceLufs"]), e.reference);
        EXPECT_EQ ((bool) (*entry)["downOnly"], e.downOnly);
        EXPECT_NEAR (static_cast<double> ((*entry)["inputGainDb"]), e.gain, 0.1);
        // With power off the output measures like the input, so both gains agree.
        EXPECT_NEAR (static_cast<double> ((*entry)["outputGainDb"]), e.gain, 0.1);
    }

    // The plain-text report, with --force because out.wav exists; it names the services and marks
    // the one that only turns down.
    const auto text = runTool ({ path ("sine.wav"), path ("out.wav"), "--power", "off", "--force" }, true);
    EXPECT_TRUE (text.output.contains ("Spotify")) << text.output;
    EXPECT_TRUE (text.output.contains ("down")) << text.output;
}

TEST_F (RenderTest, CtrlCStopsTheBatchAndLeavesOnlyFinishedFiles)
{
    // A minute per file, so the batch is still busy when the signal arrives.
    constexpr int length = 60 * 48000;
    std::vector<std::string> args { ONDREL_RENDER_PATH };

    for (auto i = 0; i < 3; ++i)
    {
        writeInt24 (file ("long" + juce::String (i) + ".wav"), programme (2, length, 48000.0, 10u + static_cast<unsigned> (i)), 48000.0);
        args.push_back (path ("long" + juce::String (i) + ".wav").toStdString());
    }

    ASSERT_TRUE (file ("out").createDirectory());
    args.insert (args.end(), { "--output-dir", path ("out").toStdString(), "--jobs", "2", "--quiet" });
    std::vector<char*> argv;

    // argv points into the strings in args, which must outlive the spawn call.
    for (auto& a : args)
        argv.push_back (a.data());

    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    // The child's stderr goes to /dev/null.
    posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // posix_spawn gives the process id that the signal needs.
    ASSERT_EQ (posix_spawn (&pid, ONDREL_RENDER_PATH, &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy (&actions);

    std::this_thread::sleep_for (std::chrono::milliseconds (400));
    // SIGINT, as Ctrl-C sends, 400 ms after the start.
    kill (pid, SIGINT);
    int status = 0;
    ASSERT_EQ (waitpid (pid, &status, 0), pid);
    // The tool must exit by itself, not be ended by the signal.
    ASSERT_TRUE (WIFEXITED (status));

    // whatever was finished is whole; nothing else is left, temporary files included
    const auto names = fileNames (file ("out"));

    for (const auto& name : names)
    {
        SCOPED_TRACE (name);
        // Only final output names may remain, so no temporary files.
        EXPECT_TRUE (name.matchesWildcard ("long?.wav", false));
        // Any output that remains is complete, a full minute long.
        EXPECT_EQ (readInt24 (file ("out/" + name)).samples[0].size(), static_cast<size_t> (length));
    }

    // Exit 0 only if all three files were finished before the interrupt, otherwise 1.
    EXPECT_EQ (WEXITSTATUS (status), names.size() == 3 ? 0 : 1);
}
