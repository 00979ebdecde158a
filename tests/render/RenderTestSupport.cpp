/*
 * Helpers the ondrel-render tests share: building the tool's command line, running it as a child
 * within a time limit and turning the run into an exit code and text, making test signals on the
 * 24-bit grid, and computing reference results to hold the tool's files against, namely the
 * processor's own output driven block by block and libebur128's integrated loudness of several
 * tracks in a row. It also builds awkward inputs: folders nested to a chosen path length, files
 * with patched bytes, sox-made files, and folder listings that show hidden files. Helpers that
 * check a step with ASSERT end only themselves when it fails, not the calling test.
 */
#include "RenderTestSupport.h"

#include "OndrelProcessor.h"

#include <ebur128.h>

#include <cmath>

namespace ondrel::test
{

// The tool's path goes first, as argv[0], ahead of the given arguments.
std::vector<std::string> toolArguments (const juce::StringArray& args)
{
    std::vector<std::string> arguments { ONDREL_RENDER_PATH };

    for (const auto& a : args)
        arguments.push_back (a.toStdString());

    return arguments;
}

ToolRun toolRun (const ChildRun& run)
{
    // A run that never started or was killed is recorded as a failure but still returned, so the
    // caller's exit-code check fails too, with the output beside it.
    if (run.end == ChildRun::End::notStarted || run.end == ChildRun::End::timedOut)
        ADD_FAILURE() << ONDREL_RENDER_PATH << ": " << describe (run);

    // The captured bytes are decoded as UTF-8 with their exact length.
    return { exitStatus (run), juce::String::fromUTF8 (run.out.data(), static_cast<int> (run.out.size())) };
}

ToolRun runTool (const juce::StringArray& args, bool stdoutOnly)
{
    ChildSetup setup;
    setup.arguments = toolArguments (args);
    // Discarding stderr keeps stdout parseable on its own, such as a JSON report; otherwise both
    // streams land in one output, interleaved.
    setup.errors = stdoutOnly ? ChildStream::discarded() : ChildStream::intoOutput();
    return toolRun (runChild (setup, toolTimeLimit));
}

// Each sample is multiplied and rounded to the nearest integer, so the result stays on the grid:
// 1000 * 0.2 gives 200, and 3 * 0.5 = 1.5 gives 2, since lround rounds halves away from zero.
// Nothing is clipped.
IntChannels scaled (IntChannels samples, double gain)
{
    for (auto& channel : samples)
        for (auto& v : channel)
            v = static_cast<int> (std::lround (v * gain));

    return samples;
}

std::vector<std::vector<float>> processDirectly (const std::vector<std::vector<float>>& input, double sampleRate, int blockSize)
{
    const auto numChannels = static_cast<int> (input.size());
    // The first channel's length is used for every channel, so the input must hold at least one
    // channel.
    const auto length = static_cast<int> (input[0].size());

    OndrelProcessor processor;
    juce::AudioProcessor::BusesLayout layout;
    // Any count other than one channel is given a stereo layout.
    const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    EXPECT_TRUE (processor.setBusesLayout (layout));
    processor.setPlayConfigDetails (numChannels, numChannels, sampleRate, blockSize);
    *processor.powerParam = true;
    processor.prepareToPlay (sampleRate, blockSize);

    // The latency is read after prepareToPlay; the stream is padded with that many zeros at the
    // end so the last input samples come out of the delay.
    const auto latency = processor.getLatencySamples();
    const auto total = length + latency;
    juce::AudioBuffer<float> stream (numChannels, total);
    stream.clear();

    for (auto ch = 0; ch < numChannels; ++ch)
        stream.copyFrom (ch, 0, input[static_cast<size_t> (ch)].data(), length);

    juce::MidiBuffer midi;

    for (auto start = 0; start < total; start += blockSize)
    {
        // Each block is a view into the stream at offset start, processed in place; the last one
        // is shorter when the total is not a multiple of the block size, e.g. a total of 1000 at
        // 300 gives blocks of 300, 300, 300 and 100.
        juce::AudioBuffer<float> block (stream.getArrayOfWritePointers(), numChannels, start, std::min (blockSize, total - start));
        processor.processBlock (block, midi);
    }

    std::vector<std::vector<float>> output;

    for (auto ch = 0; ch < numChannels; ++ch)
        output.emplace_back (stream.getReadPointer (ch) + latency, stream.getReadPointer (ch) + total);

    return output;
}

long firstDifference (const IntChannels& file, const std::vector<std::vector<float>>& expected)
{
    for (size_t ch = 0; ch < file.size(); ++ch)
        for (size_t n = 0; n < file[ch].size(); ++n)
            if (static_cast<double> (file[ch][n]) != static_cast<double> (expected[ch][n]) * 8388608.0)
                return static_cast<long> (n);

    return -1;
}

double integratedLoudnessOfSequence (const std::vector<IntChannels>& tracks, double sampleRate)
{
    const auto channels = static_cast<unsigned int> (tracks.front().size());
    // One state gathers every track, so gating blocks span track boundaries and the result is the
    // loudness of the tracks joined end to end; each track must have as many channels as the
    // first.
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

juce::StringArray fileNames (const juce::File& folder)
{
    juce::StringArray names;

    // The first pass lists visible files and folders; the second adds hidden files, so stray
    // dot-named temporary files show up too.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles))
        names.add (entry.getFile().getFileName());

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, ".*", juce::File::findFiles))
        names.add (entry.getFile().getFileName());

    // Sorting is case-sensitive, so lists compare in a fixed order.
    names.sort (false);
    return names;
}

void runSox (const juce::StringArray& args)
{
    ChildSetup setup;
    setup.arguments = { "sox", "-V1" };

    for (const auto& a : args)
        setup.arguments.push_back (a.toStdString());

    setup.errors = ChildStream::intoOutput();
    const auto run = runChild (setup);
    ASSERT_TRUE (run.succeeded()) << "sox " << describe (run) << run.out;
}

juce::File fileWithPathLength (const juce::File& base, int length, const juce::String& extension)
{
    auto folder = base;

    // names of 150 bytes while more than 200 are left, so the last is 50 to 200 long
    while (length - folder.getFullPathName().length() - 1 > 200)
        folder = folder.getChildFile (juce::String::repeatedString ("d", 150));

    EXPECT_TRUE (folder.createDirectory());
    const auto nameLength = length - folder.getFullPathName().length() - 1;
    return folder.getChildFile (juce::String::repeatedString ("n", nameLength - extension.length()) + extension);
}

void patchFile (const juce::File& target, juce::int64 offset, std::initializer_list<juce::uint8> bytes)
{
    juce::MemoryBlock data;
    ASSERT_TRUE (target.loadFileAsData (data));
    // The bytes must lie wholly inside the file; the whole file is then rewritten with them in
    // place.
    ASSERT_LE (offset + static_cast<juce::int64> (bytes.size()), static_cast<juce::int64> (data.getSize()));
    std::copy (bytes.begin(), bytes.end(), static_cast<juce::uint8*> (data.getData()) + offset);
    ASSERT_TRUE (target.replaceWithData (data.getData(), data.getSize()));
}

IntChannels sine (int numChannels, int length, double sampleRate, double peakDb)
{
    // Decibels to a linear peak: -23 dB gives about 0.0708 of full scale.
    const auto amplitude = std::pow (10.0, peakDb / 20.0);
    IntChannels samples (static_cast<size_t> (numChannels), std::vector<int> (static_cast<size_t> (length)));

    for (size_t n = 0; n < samples[0].size(); ++n)
        for (auto& channel : samples)
            channel[n] = static_cast<int> (std::lround (amplitude * std::sin (2.0 * M_PI * 1000.0 * static_cast<double> (n) / sampleRate) * 8388608.0));

    return samples;
}

} // namespace ondrel::test
