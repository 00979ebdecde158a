/*
 * Measures an input file's loudness without rendering it. analyseFile opens the file, and measure
 * feeds it through a LoudnessMeter in fixed chunks and fills the result with the input figures and
 * the meter's shared state. Errors come back as text, empty on success, and on any error the
 * result keeps the defaults it was reset to.
 */
#include "Analyse.h"

#include "AudioInput.h"

namespace ondrel::render
{

namespace
{
    // Each read and meter call handles at most this many sample frames.
    constexpr int chunkSamples = 16384;

    juce::String measure (SampleSource& source, const RenderOptions& options, RenderResult& result)
    {
        LoudnessMeter meter (source.numChannels, source.sampleRate, false);

        if (! meter.isValid())
            return "cannot measure loudness at " + juce::String (source.sampleRate) + " Hz";

        juce::AudioBuffer<float> chunk (source.numChannels, chunkSamples);
        const auto length = source.lengthInSamples;

        for (juce::int64 position = 0; position < length; position += chunkSamples)
        {
            // Cancellation is checked before each read, so at most one more chunk is read after
            // the flag is set.
            if (options.cancelled != nullptr && options.cancelled->load())
                return "interrupted";

            // The last chunk is shorter: a 40000-frame file is read as 16384, 16384 and 7232.
            const auto n = static_cast<int> (std::min<juce::int64> (chunkSamples, length - position));

            if (! source.read (chunk, position, n))
                return "read error";

            meter.add (chunk.getArrayOfReadPointers(), 0, n);

            // Progress is reported after each chunk, as frames done out of the total length.
            if (options.progress)
                options.progress (position + n, length);
        }

        // Result fields are written only after the whole file has been read, so an early return
        // leaves them as analyseFile reset them.
        result.sampleRate = source.sampleRate;
        result.numChannels = source.numChannels;
        result.lengthInSamples = length;
        result.blockSize = options.blockSize;
        result.powerOn = options.powerOn;
        result.input = meter.summary();
        meter.keepOnlyHistory();
        result.inputMeterState = meter.sharedState();
        return {};
    }
} // namespace

juce::String analyseFile (const juce::File& file, const juce::String& shownAs, const RenderOptions& options,
                          RenderResult& result)
{
    // Reset first, so no figures from an earlier call survive a failure.
    result = {};
    auto opened = openInput (file, shownAs);

    if (opened.error.isNotEmpty())
        return opened.error;

    auto source = SampleSource::fromReader (*opened.reader);

    if (auto error = measure (source, options, result); error.isNotEmpty())
        return error + " while measuring " + shownAs;

    result.warning = opened.warning;
    return {};
}

} // namespace ondrel::render
