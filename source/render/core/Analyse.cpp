/*
 * Measures a file's input loudness without rendering it. The file is opened and read in
 * 16384-sample chunks into a loudness meter. The RenderResult then receives the format, the
 * options' block size and power state, the meter's summary, short-term history and shared state.
 * Any damage warning reported while opening is kept.
 */
#include "render/core/Analyse.h"

#include "render/core/AudioInput.h"

namespace ondrel::render
{

namespace
{
    constexpr int chunkSamples = 16384;

    RenderOutcome measure (SampleSource& source, const juce::String& shownAs, const RenderOptions& options,
                           RenderResult& result)
    {
        LoudnessMeter meter (source.numChannels, source.sampleRate, options.keepShortTermHistory);

        // A sample rate the meter rejects fails the call before anything is read.
        if (! meter.isValid())
            return RenderOutcome::failure ("cannot measure loudness at " + juce::String (source.sampleRate) + " Hz");

        juce::AudioBuffer<float> chunk (source.numChannels, chunkSamples);
        const auto length = source.lengthInSamples;

        for (juce::int64 position = 0; position < length; position += chunkSamples)
        {
            // Cancellation is checked before each chunk, so it takes effect within one chunk's
            // read.
            if (options.cancellation.isCancelled())
                return RenderOutcome::cancellation();

            // The last chunk is shorter: a length of 40000 reads 16384, 16384, then 7232.
            const auto n = static_cast<int> (std::min<juce::int64> (chunkSamples, length - position));

            if (! source.read (chunk, position, n))
                return RenderOutcome::failure ("read error while measuring " + shownAs);

            meter.add (chunk.getArrayOfReadPointers(), 0, n);

            if (options.progress)
                options.progress (position + n, length);
        }

        result.sampleRate = source.sampleRate;
        result.numChannels = source.numChannels;
        result.lengthInSamples = length;
        result.blockSize = options.blockSize;
        result.powerOn = options.powerOn;
        result.input = meter.summary();
        result.inputShortTerm = meter.shortTermHistory();
        meter.keepOnlyHistory();
        result.inputMeterState = meter.sharedState();
        return RenderOutcome::success();
    }
} // namespace

RenderOutcome analyseFile (const juce::File& file, const juce::String& shownAs, const RenderOptions& options,
                           RenderResult& result)
{
    // Clearing the result first means a failed or cancelled call leaves no figures from an earlier
    // file.
    result = {};
    auto input = openInput (file, shownAs);

    if (input.failed())
        return RenderOutcome::failure (input.getReason());

    if (auto outcome = measure (input->source, shownAs, options, result); ! outcome.isRendered())
        return outcome;

    // The warning is set only after measurement has succeeded.
    result.warning = input->damage;
    return RenderOutcome::success();
}

} // namespace ondrel::render
