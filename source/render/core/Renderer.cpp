/*
 * Wraps a file reader or an in-memory buffer as a SampleSource with a read callback, converts
 * float samples to left-justified 24-bit integers written in batches of 2048, and runs a whole
 * render by building a RenderPipeline and calling run on it once.
 */
#include "render/core/Renderer.h"

#include "render/core/RenderPipeline.h"

#include <algorithm>
#include <cmath>

namespace ondrel::render
{

SampleSource SampleSource::fromReader (juce::AudioFormatReader& reader)
{
    SampleSource s;
    s.sampleRate = reader.sampleRate;
    s.numChannels = static_cast<int> (reader.numChannels);
    s.lengthInSamples = reader.lengthInSamples;
    // The lambda keeps the reader by reference, so the source must not be used after the reader is
    // gone; each read lands at offset 0 of dest.
    s.read = [&reader] (juce::AudioBuffer<float>& dest, juce::int64 start, int numSamples) {
        return reader.read (&dest, 0, numSamples, start, true, true);
    };
    return s;
}

SampleSource SampleSource::fromBuffer (const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    SampleSource s;
    s.sampleRate = sampleRate;
    s.numChannels = buffer.getNumChannels();
    s.lengthInSamples = buffer.getNumSamples();
    // Each dest channel is copied from the buffer's channel of the same index, so dest must not
    // have more channels than the buffer; the buffer is kept by reference.
    s.read = [&buffer] (juce::AudioBuffer<float>& dest, juce::int64 start, int numSamples) {
        for (auto ch = 0; ch < dest.getNumChannels(); ++ch)
            dest.copyFrom (ch, 0, buffer, ch, static_cast<int> (start), numSamples);

        return true;
    };
    return s;
}

int toInt24 (float sample) noexcept
{
    if (std::isnan (sample))
        return 0;

    // Clamped, then rounded half away from zero as std::round does, without its library
    // call: the same integer for every float (checked over all 2^32 of them).
    const auto scaled = std::clamp (static_cast<double> (sample) * 8388608.0, -8388608.0, 8388607.0);
    // The cast truncates toward zero, so rest keeps the sign of scaled: 2.5 gives 2 and 0.5,
    // rounded to 3, while -2.5 gives -2 and -0.5, rounded to -3.
    const auto whole = static_cast<int> (scaled);
    const auto rest = scaled - whole;
    return whole + (rest >= 0.5 ? 1 : 0) - (rest <= -0.5 ? 1 : 0);
}

Status writeAsInt24 (juce::AudioFormatWriter& writer, const float* const* channels, int numChannels,
                     int startSample, int numSamples)
{
    constexpr int chunk = 2048;
    int scratch[2][chunk];
    const int* pointers[3] { scratch[0], scratch[1], nullptr };
    // The writer reads channel pointers up to the first null, so this ends the list at the channel
    // count: a mono write sends only scratch[0].
    pointers[numChannels] = nullptr;

    while (numSamples > 0)
    {
        const auto n = std::min (numSamples, chunk);

        // the writers take 32-bit integers left-justified: the 24-bit value sits in the top bits
        for (auto ch = 0; ch < numChannels; ++ch)
            for (auto i = 0; i < n; ++i)
                scratch[ch][i] = toInt24 (channels[ch][startSample + i]) * 256;

        if (! writer.write (pointers, n))
            return Failure { "write error" };

        startSample += n;
        numSamples -= n;
    }

    return {};
}

RenderOutcome render (SampleSource& source, juce::AudioFormatWriter& writer, const RenderOptions& options,
                      RenderResult& result)
{
    // The pipeline is a temporary that lives only for this one run call.
    return RenderPipeline (source, writer, options, result).run();
}

} // namespace ondrel::render
