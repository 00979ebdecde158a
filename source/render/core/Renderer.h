#pragma once

#include "render/core/CancellationToken.h"
#include "render/core/LoudnessMeter.h"
#include "render/core/RenderOutcome.h"
#include "render/core/Status.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <vector>

namespace ondrel::render
{

/** Where the samples to render come from: a file reader or a generated buffer. */
struct SampleSource
{
    double sampleRate = 44100.0;
    int numChannels = 2;
    juce::int64 lengthInSamples = 0;

    /** Fills dest[0 .. numSamples) of every channel with the source from startSample on. */
    std::function<bool (juce::AudioBuffer<float>& dest, juce::int64 startSample, int numSamples)> read;

    static SampleSource fromReader (juce::AudioFormatReader&);
    static SampleSource fromBuffer (const juce::AudioBuffer<float>&, double sampleRate);
};

struct RenderOptions
{
    bool powerOn = true;
    int blockSize = 512;

    /** Keep the short-term loudness every hop (for the plot); it costs a third of the metering time. */
    bool keepShortTermHistory = false;

    /** Called from the encoding thread with the number of output samples written so far. */
    std::function<void (juce::int64 done, juce::int64 total)> progress;

    /** Raised from another thread or a signal handler to stop the render. */
    CancellationToken cancellation;
};

struct RenderResult
{
    double sampleRate = 0.0;
    int numChannels = 0;
    juce::int64 lengthInSamples = 0;
    int latencySamples = 0;
    int blockSize = 0;
    bool powerOn = true;

    LoudnessSummary input, output;
    std::vector<float> inputShortTerm, outputShortTerm; // LUFS every LoudnessMeter::hopSeconds, when asked for

    float levelerGainDb = 0.0f;                // after the last block
    float maxLimiterReductionDb = 0.0f;        // deepest over the whole render
    std::vector<float> limiterReductionPerHop; // dB, deepest per LoudnessMeter::hopSeconds of output
    std::vector<float> levelerGainPerHop;      // dB, at the end of the last block of each hop of output

    // The meters' gated blocks, for loudness over several tracks together.
    std::shared_ptr<const LoudnessBlocks> inputMeterState, outputMeterState;

    /** What is damaged about an input rendered as far as it decodes, or empty; in the report,
        and the command's exit status 3. */
    juce::String warning;
};

/** Converts a float sample to a 24-bit integer, exact for multiples of 2^-23. */
int toInt24 (float sample) noexcept;

/** Writes the samples as 24-bit integers (no float conversion by the writer); fails with
    "write error" when the writer refuses them. */
Status writeAsInt24 (juce::AudioFormatWriter&, const float* const* channels, int numChannels,
                     int startSample, int numSamples);

/** Runs the processor over the source as a host would, removes the latency so
    the output lines up with the input, writes it as 24-bit PCM and measures both
    (see RenderPipeline). Done, failed with the reason, or cancelled.
*/
RenderOutcome render (SampleSource& source, juce::AudioFormatWriter& writer,
                      const RenderOptions& options, RenderResult& result);

} // namespace ondrel::render
