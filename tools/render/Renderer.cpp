#include "Renderer.h"

#include "OndrelProcessor.h"

#include <algorithm>
#include <cmath>

namespace ondrel::render
{

SampleSource SampleSource::fromReader (juce::AudioFormatReader& reader)
{
    SampleSource s;
    s.sampleRate = reader.sampleRate;
    s.numChannels = (int) reader.numChannels;
    s.lengthInSamples = reader.lengthInSamples;
    s.read = [&reader] (juce::AudioBuffer<float>& dest, juce::int64 start, int numSamples)
    {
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
    s.read = [&buffer] (juce::AudioBuffer<float>& dest, juce::int64 start, int numSamples)
    {
        for (auto ch = 0; ch < dest.getNumChannels(); ++ch)
            dest.copyFrom (ch, 0, buffer, ch, (int) start, numSamples);

        return true;
    };
    return s;
}

int toInt24 (float sample) noexcept
{
    if (std::isnan (sample))
        return 0;

    const auto scaled = std::round ((double) sample * 8388608.0);
    return (int) std::clamp (scaled, -8388608.0, 8388607.0);
}

bool writeAsInt24 (juce::AudioFormatWriter& writer, const float* const* channels, int numChannels,
                   int startSample, int numSamples)
{
    constexpr int chunk = 2048;
    int scratch[2][chunk];
    const int* pointers[3] { scratch[0], scratch[1], nullptr };
    pointers[numChannels] = nullptr;

    while (numSamples > 0)
    {
        const auto n = std::min (numSamples, chunk);

        // the writers take 32-bit integers left-justified: the 24-bit value sits in the top bits
        for (auto ch = 0; ch < numChannels; ++ch)
            for (auto i = 0; i < n; ++i)
                scratch[ch][i] = toInt24 (channels[ch][startSample + i]) * 256;

        if (! writer.write (pointers, n))
            return false;

        startSample += n;
        numSamples -= n;
    }

    return true;
}

juce::String render (SampleSource& source, juce::AudioFormatWriter& writer,
                     const RenderOptions& options, RenderResult& result)
{
    const auto numChannels = source.numChannels;
    const auto sampleRate = source.sampleRate;
    const auto blockSize = options.blockSize;
    const auto length = source.lengthInSamples;

    if (numChannels < 1 || numChannels > 2)
        return "only mono and stereo can be rendered";

    OndrelProcessor processor;
    const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);

    if (! processor.setBusesLayout (layout))
        return "the processor refused the channel layout";

    processor.setPlayConfigDetails (numChannels, numChannels, sampleRate, blockSize);
    *processor.powerParam = options.powerOn;
    processor.prepareToPlay (sampleRate, blockSize);

    const auto latency = processor.getLatencySamples();

    LoudnessMeter inputMeter (numChannels, sampleRate), outputMeter (numChannels, sampleRate);

    if (! inputMeter.isValid() || ! outputMeter.isValid())
        return "cannot measure loudness at " + juce::String (sampleRate) + " Hz";

    result = {};
    result.sampleRate = sampleRate;
    result.numChannels = numChannels;
    result.lengthInSamples = length;
    result.latencySamples = latency;
    result.blockSize = blockSize;
    result.powerOn = options.powerOn;
    result.limiterReductionPerBlock.reserve ((size_t) (length / blockSize + 2));

    juce::AudioBuffer<float> storage (numChannels, blockSize);
    juce::MidiBuffer midi;

    // The input is followed by `latency` zeros that push the look-ahead out; the
    // first `latency` output samples are dropped.
    const auto streamLength = length + latency;
    juce::int64 written = 0;

    for (juce::int64 position = 0; position < streamLength; position += blockSize)
    {
        if (options.cancelled != nullptr && options.cancelled->load())
            return "interrupted";

        const auto n = (int) std::min<juce::int64> (blockSize, streamLength - position);
        juce::AudioBuffer<float> block (storage.getArrayOfWritePointers(), numChannels, n);
        const auto fromSource = (int) juce::jlimit<juce::int64> (0, n, length - position);

        if (fromSource > 0)
        {
            if (! source.read (block, position, fromSource))
                return "read error";

            inputMeter.add (block.getArrayOfReadPointers(), 0, fromSource);
        }

        for (auto ch = 0; ch < numChannels; ++ch)
            block.clear (ch, fromSource, n - fromSource);

        processor.processBlock (block, midi);

        const auto reduction = processor.limiterReductionDb.load();
        result.limiterReductionPerBlock.push_back (reduction);
        result.maxLimiterReductionDb = std::max (result.maxLimiterReductionDb, reduction);

        const auto skip = (int) juce::jlimit<juce::int64> (0, n, latency - position);
        const auto count = (int) std::min<juce::int64> (n - skip, length - written);

        if (count > 0)
        {
            outputMeter.add (block.getArrayOfReadPointers(), skip, count);

            if (! writeAsInt24 (writer, block.getArrayOfReadPointers(), numChannels, skip, count))
                return "write error";

            written += count;
        }

        if (options.progress)
            options.progress (written, length);
    }

    result.levelerGainDb = processor.levelerGainDb.load();
    result.input = inputMeter.summary();
    result.output = outputMeter.summary();
    result.inputShortTerm = inputMeter.shortTermHistory();
    result.outputShortTerm = outputMeter.shortTermHistory();
    return {};
}

} // namespace ondrel::render
