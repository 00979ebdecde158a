/*
 * Writes and reads test audio as 24-bit integers so that every value survives a round trip
 * unchanged. writeInt24 chooses the format from the extension through formatFor and scales each
 * sample by 256, which puts the 24 bits at the top of the 32-bit ints that JUCE's writer takes.
 * readInt24 reads the file back as left-justified 32-bit ints and divides by 256 again. toFloat
 * turns the same integers into floats of one 24-bit step each, for comparison with float
 * processing.
 */
#include "AudioFiles.h"

#include <gtest/gtest.h>

namespace ondrel::test
{

std::unique_ptr<juce::AudioFormat> formatFor (const juce::File& file)
{
    // The extension is lower-cased, so ".FLAC" also picks FLAC; any other extension gets WAV.
    const auto ext = file.getFileExtension().toLowerCase();

    if (ext == ".flac")
        return std::make_unique<juce::FlacAudioFormat>();

    if (ext == ".aiff")
        return std::make_unique<juce::AiffAudioFormat>();

    return std::make_unique<juce::WavAudioFormat>();
}

void writeInt24 (const juce::File& file, const IntChannels& samples, double sampleRate)
{
    // A JUCE FileOutputStream appends to an existing file, so without the delete any old bytes
    // would stay in front of the new ones.
    file.deleteFile();
    auto format = formatFor (file);
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    ASSERT_TRUE (stream->openedOk());
    // The writer takes ownership of the stream only when it is created, so the stream is released
    // only after the null check; if the assertion fails, the unique_ptr still frees it.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (stream.get(), sampleRate, static_cast<unsigned int> (samples.size()), 24, {}, 0));
    ASSERT_NE (writer, nullptr);
    stream.release();

    std::vector<std::vector<int>> leftJustified;
    std::vector<const int*> pointers;

    // Each value is shifted up 8 bits, e.g. the largest 24-bit value 8388607 becomes 2147483392,
    // just under the int32 maximum. Moving the inner vectors when the outer one grows keeps their
    // buffers, so the saved pointers stay valid.
    for (const auto& channel : samples)
    {
        leftJustified.emplace_back();

        for (auto v : channel)
            leftJustified.back().push_back (v * 256);

        pointers.push_back (leftJustified.back().data());
    }

    // The channel array is null-terminated, and the length is taken from the first channel, so all
    // channels must be at least as long.
    pointers.push_back (nullptr);
    ASSERT_TRUE (writer->write (pointers.data(), static_cast<int> (samples[0].size())));
}

AudioFile readInt24 (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    AudioFile result;

    // An unreadable file records a failure and returns an empty result, with sampleRate 0 and no
    // channels, and the test goes on.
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

    reader->read (pointers.data(), static_cast<int> (pointers.size()), 0, length, false);

    for (auto& channel : result.samples)
        for (auto& v : channel)
            v /= 256; // exact: the low byte of a 24-bit sample is zero

    return result;
}

// Each value becomes v * 2^-23 in double before the cast, e.g. -8388608 gives -1.0 and 8388607
// gives about 0.99999988.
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

} // namespace ondrel::test
