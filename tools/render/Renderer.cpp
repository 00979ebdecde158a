/*
 * Renders audio through OndrelProcessor in a three-thread pipeline while measuring input and
 * output loudness. A decoder thread reads the source into chunks. The calling thread runs the
 * processor over them block by block. An encoder thread drops the latency, meters the output and
 * writes 24-bit samples. A fixed pool of chunks circulates from emptyChunks to toEngine to
 * toEncoder and back. An error or a cancel in any stage aborts all three queues so the others stop
 * waiting. After both threads are joined, render reports cancellation first, then the first error
 * in decode, engine, encode order.
 */
#include "Renderer.h"

#include "BoundedQueue.h"
#include "OndrelProcessor.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace ondrel::render
{

// The returned source refers to reader, so the reader must outlive it.
SampleSource SampleSource::fromReader (juce::AudioFormatReader& reader)
{
    SampleSource s;
    s.sampleRate = reader.sampleRate;
    s.numChannels = static_cast<int> (reader.numChannels);
    s.lengthInSamples = reader.lengthInSamples;
    s.read = [&reader] (juce::AudioBuffer<float>& dest, juce::int64 start, int numSamples) {
        // Reads into dest from its first sample; the two true flags are JUCE's left and right
        // channel options for filling from a mono file.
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
    s.read = [&buffer] (juce::AudioBuffer<float>& dest, juce::int64 start, int numSamples) {
        // Copies as many channels as dest has. start must fit an int, and the range must lie
        // inside buffer.
        for (auto ch = 0; ch < dest.getNumChannels(); ++ch)
            dest.copyFrom (ch, 0, buffer, ch, static_cast<int> (start), numSamples);

        return true;
    };
    return s;
}

int toInt24 (float sample) noexcept
{
    // NaN becomes silence instead of going through the integer conversion.
    if (std::isnan (sample))
        return 0;

    // Full scale 1.0 maps to 8388608, one past the top, so it clips to 8388607. -1.0 gives
    // -8388608 exactly, and 0.5 gives 4194304.
    const auto scaled = std::round (static_cast<double> (sample) * 8388608.0);
    return static_cast<int> (std::clamp (scaled, -8388608.0, 8388607.0));
}

bool writeAsInt24 (juce::AudioFormatWriter& writer, const float* const* channels, int numChannels,
                   int startSample, int numSamples)
{
    constexpr int chunk = 2048;
    // Room for two channels only; render accepts only mono or stereo, which keeps numChannels at 1
    // or 2.
    int scratch[2][chunk];
    const int* pointers[3] { scratch[0], scratch[1], nullptr };
    // The writer takes a null-terminated channel list; for mono this ends it after the first
    // entry.
    pointers[numChannels] = nullptr;

    while (numSamples > 0)
    {
        // Works in slices of 2048 so the scratch fits on the stack: 5000 samples go as 2048, 2048
        // and 904.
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

namespace
{
    /** A stretch of the stream (input followed by `latency` zeros) on its way through the pipeline. */
    struct Chunk
    {
        juce::AudioBuffer<float> audio;
        juce::int64 position = 0; // in the stream
        int numSamples = 0;

        // The returned buffer points into the chunk's own memory without copying, so the
        // processor's in-place writes land in audio.
        juce::AudioBuffer<float> view (int start, int length)
        {
            return { audio.getArrayOfWritePointers(), audio.getNumChannels(), start, length };
        }
    };

    using ChunkPointer = std::unique_ptr<Chunk>;

    // Chunks in flight: every stage has one and the queues hold some slack, so a
    // stage that the scheduler holds back a moment does not stall the others.
    constexpr size_t chunksInFlight = 16;
    constexpr size_t queueDepth = 6;
    // Rounded down to whole blocks in render.
    constexpr int targetChunkSamples = 8192;

    /** Runs a stage's body, turning an escaping exception into an error message. */
    template <typename Body>
    void runStage (juce::String& error, const std::function<void()>& stopAll, Body&& body)
    {
        // Each stage records only its own error string. stopAll aborts the queues the other stages
        // block on, so none of them waits forever.
        try
        {
            body();
        }
        catch (const std::exception& e)
        {
            error = e.what();
            stopAll();
        }
        catch (...)
        {
            error = "unexpected error";
            stopAll();
        }
    }
} // namespace

juce::String render (SampleSource& source, juce::AudioFormatWriter& writer,
                     const RenderOptions& options, RenderResult& result)
{
    const auto numChannels = source.numChannels;
    const auto sampleRate = source.sampleRate;
    const auto blockSize = options.blockSize;
    const auto length = source.lengthInSamples;

    // This check also keeps writeAsInt24 within its two scratch rows.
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
    // The latency is read only after prepareToPlay, from the prepared processor.
    processor.prepareToPlay (sampleRate, blockSize);

    const auto latency = processor.getLatencySamples();

    LoudnessMeter inputMeter (numChannels, sampleRate, options.keepShortTermHistory),
        outputMeter (numChannels, sampleRate, options.keepShortTermHistory);

    if (! inputMeter.isValid() || ! outputMeter.isValid())
        return "cannot measure loudness at " + juce::String (sampleRate) + " Hz";

    // result is reset only after every check passed, so an early error return leaves it unchanged.
    result = {};
    result.sampleRate = sampleRate;
    result.numChannels = numChannels;
    result.lengthInSamples = length;
    result.latencySamples = latency;
    result.blockSize = blockSize;
    result.powerOn = options.powerOn;

    const auto hopLength = std::max (1, juce::roundToInt (sampleRate * LoudnessMeter::hopSeconds));
    // One entry per hop, rounded up: 100000 samples at 4800 samples a hop give 21 entries.
    result.limiterReductionPerHop.assign (static_cast<size_t> ((length + hopLength - 1) / hopLength), 0.0f);
    result.levelerGainPerHop.assign (result.limiterReductionPerHop.size(), 0.0f);

    // Whole blocks per chunk, so the processor sees the blocks of a plain loop.
    const auto blocksPerChunk = std::max (1, targetChunkSamples / blockSize);
    const auto chunkSamples = blocksPerChunk * blockSize;

    BoundedQueue<ChunkPointer> emptyChunks (chunksInFlight), toEngine (queueDepth), toEncoder (queueDepth);

    for (size_t i = 0; i < chunksInFlight; ++i)
    {
        auto chunk = std::make_unique<Chunk>();
        // Every chunk is allocated at full size; numSamples says how much of it a trip uses.
        chunk->audio.setSize (numChannels, chunkSamples);
        emptyChunks.push (std::move (chunk));
    }

    const std::function<void()> stopAll = [&] {
        emptyChunks.abort();
        toEngine.abort();
        toEncoder.abort();
    };

    // A null cancelled pointer means the run cannot be cancelled.
    auto isCancelled = [&options] { return options.cancelled != nullptr && options.cancelled->load(); };

    // The input is followed by `latency` zeros that push the look-ahead out; the
    // first `latency` output samples are dropped.
    const auto streamLength = length + latency;
    juce::String decodeError, engineError, encodeError;

    std::thread decoder ([&] {
        runStage (decodeError, stopAll, [&] {
            // Only the last chunk may be short: a streamLength of 20000 in chunks of 8192 gives
            // 8192, 8192 and 3616.
            for (juce::int64 position = 0; position < streamLength; position += chunkSamples)
            {
                if (isCancelled())
                {
                    decodeError = "interrupted";
                    stopAll();
                    return;
                }

                ChunkPointer chunk;

                if (! emptyChunks.pop (chunk))
                    return;

                const auto n = static_cast<int> (std::min<juce::int64> (chunkSamples, streamLength - position));
                // fromSource is the part of the chunk still inside the input, and zero once
                // position passes length. Example: length 10000, latency 500, second chunk at 8192
                // has n 2308 and fromSource 1808.
                const auto fromSource = static_cast<int> (juce::jlimit<juce::int64> (0, n, length - position));
                chunk->position = position;
                chunk->numSamples = n;

                if (fromSource > 0)
                {
                    auto dest = chunk->view (0, fromSource);

                    if (! source.read (dest, position, fromSource))
                    {
                        decodeError = "read error";
                        stopAll();
                        return;
                    }

                    // Input is metered here on the decoder thread, before the processor overwrites
                    // the samples in place.
                    inputMeter.add (chunk->audio.getArrayOfReadPointers(), 0, fromSource);
                }

                // Zeros the part past the input, which carries the latency tail; for chunks wholly
                // inside the input this clears nothing.
                for (auto ch = 0; ch < numChannels; ++ch)
                    chunk->audio.clear (ch, fromSource, n - fromSource);

                // A failed push means the queues were aborted, so the stage stops without closing
                // toEngine.
                if (! toEngine.push (std::move (chunk)))
                    return;
            }

            // Reached only after the whole stream was sent; closing tells the engine that no more
            // chunks follow.
            toEngine.close();
        });
    });

    std::thread encoder ([&] {
        runStage (encodeError, stopAll, [&] {
            juce::int64 written = 0;
            ChunkPointer chunk;

            while (toEncoder.pop (chunk))
            {
                const auto n = chunk->numSamples;
                // skip drops output still inside the latency: with latency 500, the first chunk
                // skips 500 and later chunks skip 0.
                const auto skip = static_cast<int> (juce::jlimit<juce::int64> (0, n, latency - chunk->position));
                // count also stops at length, so no more than the input's length is ever written.
                const auto count = static_cast<int> (std::min<juce::int64> (n - skip, length - written));

                if (count > 0)
                {
                    outputMeter.add (chunk->audio.getArrayOfReadPointers(), skip, count);

                    if (! writeAsInt24 (writer, chunk->audio.getArrayOfReadPointers(), numChannels, skip, count))
                    {
                        encodeError = "write error";
                        stopAll();
                        return;
                    }

                    written += count;
                }

                // Progress is reported once per chunk, even one that wrote nothing, as samples
                // written out of length.
                if (options.progress)
                    options.progress (written, length);

                // Returns the chunk to the pool for the decoder to reuse.
                if (! emptyChunks.push (std::move (chunk)))
                    return;
            }
        });
    });

    // The engine runs on the calling thread, between the other two, so the processor is driven
    // from one thread only.
    runStage (engineError, stopAll, [&] {
        juce::MidiBuffer midi;
        ChunkPointer chunk;
        auto& perHop = result.limiterReductionPerHop;

        while (toEngine.pop (chunk))
        {
            // Steps through whole blocks of blockSize; only the last block of the final chunk can
            // be shorter.
            for (auto start = 0; start < chunk->numSamples; start += blockSize)
            {
                const auto n = std::min (blockSize, chunk->numSamples - start);
                auto block = chunk->view (start, n);
                processor.processBlock (block, midi);

                // The processor's values are read after each block, so the per-hop tables have
                // block resolution.
                const auto reduction = processor.limiterReductionDb.load();
                const auto levelerGain = processor.levelerGainDb.load();
                result.maxLimiterReductionDb = std::max (result.maxLimiterReductionDb, reduction);

                // the hops of output time this block covers
                const auto first = chunk->position + start - latency;
                const auto last = first + n - 1;

                // A block lying wholly inside the latency touches no hop.
                if (last >= 0 && ! perHop.empty())
                {
                    const auto h0 = static_cast<size_t> (std::max<juce::int64> (0, first) / hopLength);
                    // Example with 4800-sample hops: a block covering output samples 4700 to 5211
                    // updates hops 0 and 1.
                    const auto h1 = std::min (perHop.size() - 1, static_cast<size_t> (last / hopLength));

                    for (auto h = h0; h <= h1; ++h)
                    {
                        // Limiter reduction keeps the largest value seen in the hop, while leveler
                        // gain keeps the last value written.
                        perHop[h] = std::max (perHop[h], reduction);
                        result.levelerGainPerHop[h] = levelerGain;
                    }
                }
            }

            // A failed push means the queues were aborted; the loop ends and toEncoder is still
            // closed.
            if (! toEncoder.push (std::move (chunk)))
                break;
        }

        toEncoder.close();
    });

    // Both threads are joined before any return, because they refer to this function's locals.
    decoder.join();
    encoder.join();

    // Cancellation is checked first, so it is reported as "interrupted" whatever message it left
    // in a stage.
    if (isCancelled())
        return "interrupted";

    // Otherwise the first error in pipeline order is returned: decode, then engine, then encode.
    for (const auto* error : { &decodeError, &engineError, &encodeError })
        if (error->isNotEmpty())
            return *error;

    result.levelerGainDb = processor.levelerGainDb.load();
    result.input = inputMeter.summary();
    result.output = outputMeter.summary();
    result.inputShortTerm = inputMeter.shortTermHistory();
    result.outputShortTerm = outputMeter.shortTermHistory();
    // Called only after the summaries and histories are copied out, and before the shared states
    // are taken.
    inputMeter.keepOnlyHistory();
    outputMeter.keepOnlyHistory();
    result.inputMeterState = inputMeter.sharedState();
    result.outputMeterState = outputMeter.sharedState();
    return {};
}

} // namespace ondrel::render
