/*
 * Writes 24-bit PCM WAV to an output that cannot seek back. The constructor writes the RIFF, fmt
 * and data headers at once, with both chunk sizes left at the all-ones value because they can
 * never be patched. Each write() call then packs its frames and appends them, so the data run
 * until the stream ends.
 */
#include "render/core/StreamingWavWriter.h"

namespace ondrel::render
{

namespace
{
    constexpr int bytesPerSample = 3;
    constexpr juce::uint32 unknownSize = 0xffffffff;
} // namespace

StreamingWavWriter::StreamingWavWriter (juce::OutputStream* destination, double rate, int channels)
    : juce::AudioFormatWriter (destination, "WAV file", rate, static_cast<unsigned int> (channels), 24)
{
    const auto blockAlign = channels * bytesPerSample;
    auto& out = *output;
    out.write ("RIFF", 4);
    out.writeInt (static_cast<int> (unknownSize));
    out.write ("WAVEfmt ", 8);
    // 16 is the fmt chunk's size for plain PCM, which has no extension fields.
    out.writeInt (16);
    out.writeShort (1); // PCM
    out.writeShort (static_cast<short> (channels));
    out.writeInt (static_cast<int> (rate));
    // The byte rate is the rate times the block align: 48000 Hz stereo gives 48000 × 6 = 288000.
    out.writeInt (static_cast<int> (rate) * blockAlign);
    out.writeShort (static_cast<short> (blockAlign));
    out.writeShort (24);
    out.write ("data", 4);
    out.writeInt (static_cast<int> (unknownSize));
}

bool StreamingWavWriter::write (const int** samples, int numSamples)
{
    juce::HeapBlock<char> frames (static_cast<size_t> (numSamples) * numChannels * bytesPerSample);
    auto* byte = frames.get();

    for (auto i = 0; i < numSamples; ++i)
    {
        for (unsigned int ch = 0; ch < numChannels; ++ch)
        {
            // The unsigned cast makes the shift logical, so only the top 24 bits remain:
            // 0x12345600 becomes 0x123456 and is written as 56 34 12, little-endian.
            const auto value = static_cast<juce::uint32> (samples[ch][i]) >> 8;
            *byte++ = static_cast<char> (value & 0xff);
            *byte++ = static_cast<char> ((value >> 8) & 0xff);
            *byte++ = static_cast<char> ((value >> 16) & 0xff);
        }
    }

    return output->write (frames.get(), static_cast<size_t> (byte - frames.get()));
}

} // namespace ondrel::render
