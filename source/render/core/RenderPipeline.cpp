/*
 * Renders a source through the mastering chain on three threads linked by queues of reusable
 * chunks. The decoder thread fills chunks from the source and meters them, and the calling thread
 * runs the chain over them. The encoder thread then meters and writes the output and returns each
 * chunk to the empty pool. The stream is the source followed by `latency` zeros, and the encoder
 * drops the first `latency` samples, so the output has the source's length. The first failure is
 * kept under a lock and aborts every queue; prepare must succeed before the threads start, and
 * results are collected only after all threads have joined.
 */
#include "render/core/RenderPipeline.h"

#include "engine/MasteringChain.h"

#include <algorithm>
#include <thread>

namespace ondrel::render
{

juce::AudioBuffer<float> RenderPipeline::Chunk::view (int start, int viewLength)
{
    // The buffer refers to the chunk's own channel data from `start` rather than copying it, so a
    // read into it fills the chunk.
    return { audio.getArrayOfWritePointers(), audio.getNumChannels(), start, viewLength };
}

RenderPipeline::RenderPipeline (SampleSource& s, juce::AudioFormatWriter& w, const RenderOptions& o, RenderResult& r)
    : source (s),
      writer (w),
      options (o),
      result (r)
{
}

RenderPipeline::~RenderPipeline() = default;

RenderOutcome RenderPipeline::run()
{
    if (const auto prepared = prepare(); prepared.failed())
        return RenderOutcome::failure (prepared.getReason());

    // The engine stage runs on the calling thread, while the decoder and encoder run beside it.
    std::thread decoder ([this] { runStage ([this] { decodeLoop(); }); });
    std::thread encoder ([this] { runStage ([this] { encodeLoop(); }); });
    runStage ([this] { engineLoop(); });
    decoder.join();
    encoder.join();

    // Cancellation is checked before any recorded error, so a cancelled render reports cancelled.
    if (options.cancellation.isCancelled())
        return RenderOutcome::cancellation();

    if (error.has_value())
        return *error;

    collectResults();
    return RenderOutcome::success();
}

/** The chain, the meters, the chunk pool and the result's description of the render; fails when it cannot run. */
Status RenderPipeline::prepare()
{
    numChannels = source.numChannels;
    blockSize = options.blockSize;
    length = source.lengthInSamples;
    const auto sampleRate = source.sampleRate;

    // Only mono and stereo are accepted, because process hands the chain at most two channel
    // pointers.
    if (numChannels < 1 || numChannels > 2)
        return Failure { "only mono and stereo can be rendered" };

    chain = std::make_unique<MasteringChain>();
    chain->prepare (sampleRate, options.powerOn);
    latency = chain->getLatencySamples();

    inputMeter = std::make_unique<LoudnessMeter> (numChannels, sampleRate, options.keepShortTermHistory);
    outputMeter = std::make_unique<LoudnessMeter> (numChannels, sampleRate, options.keepShortTermHistory);

    if (! inputMeter->isValid() || ! outputMeter->isValid())
        return Failure { "cannot measure loudness at " + juce::String (sampleRate) + " Hz" };

    result = {};
    result.sampleRate = sampleRate;
    result.numChannels = numChannels;
    result.lengthInSamples = length;
    result.latencySamples = latency;
    result.blockSize = blockSize;
    result.powerOn = options.powerOn;

    // At 44100 Hz a hop is 4410 samples; max keeps it at least 1 at very low rates.
    hopLength = std::max (1, juce::roundToInt (sampleRate * LoudnessMeter::hopSeconds));
    // One slot per started hop: 100000 samples at 4410 per hop give 23 slots.
    result.limiterReductionPerHop.assign (static_cast<size_t> ((length + hopLength - 1) / hopLength), 0.0f);
    result.levelerGainPerHop.assign (result.limiterReductionPerHop.size(), 0.0f);

    // whole blocks per chunk, so the chain sees the blocks of a plain loop
    chunkSamples = std::max (1, targetChunkSamples / blockSize) * blockSize;
    // The stream runs `latency` samples past the source, so the chain's delayed tail comes out.
    streamLength = length + latency;

    // The pool holds chunksInFlight chunks, and the decoder can only fill a chunk it takes from
    // emptyChunks.
    for (size_t i = 0; i < chunksInFlight; ++i)
    {
        auto chunk = std::make_unique<Chunk>();
        chunk->audio.setSize (numChannels, chunkSamples);
        emptyChunks.push (std::move (chunk));
    }

    return {};
}

void RenderPipeline::fail (const juce::String& reason)
{
    {
        const std::lock_guard<std::mutex> lock (errorLock);

        // Only the first failure is kept; later ones are dropped.
        if (! error.has_value())
            error = RenderOutcome::failure (reason);
    }

    // Every queue is aborted so that all three stage loops end.
    abortQueues();
}

void RenderPipeline::abortQueues()
{
    emptyChunks.abort();
    toEngine.abort();
    toEncoder.abort();
}

/** Runs a stage's loop, turning an escaping exception into a failure. */
template <typename Body>
void RenderPipeline::runStage (Body&& body)
{
    try
    {
        body();
    }
    catch (const std::exception& e)
    {
        fail (e.what());
    }
    catch (...)
    {
        fail ("unexpected error");
    }
}

//==============================================================================
void RenderPipeline::decodeLoop()
{
    for (juce::int64 position = 0; position < streamLength; position += chunkSamples)
    {
        if (options.cancellation.isCancelled())
        {
            abortQueues();
            return;
        }

        ChunkPointer chunk;

        // A failed pop, decode or push ends the loop without closing toEngine; in each case the
        // queues have been aborted.
        if (! emptyChunks.pop (chunk) || ! decode (*chunk, position) || ! toEngine.push (std::move (chunk)))
            return;
    }

    // Closing rather than aborting lets the engine take what is already queued before its pop
    // fails.
    toEngine.close();
}

/** Fills the chunk with the stream from `position`: the source, then zeros. */
bool RenderPipeline::decode (Chunk& chunk, juce::int64 position)
{
    // With length 1000, latency 64 and chunkSamples 512, the chunk at 512 gets n = 512 and
    // fromSource = 488, so its last 24 samples are zeros.
    const auto n = static_cast<int> (std::min<juce::int64> (chunkSamples, streamLength - position));
    const auto fromSource = static_cast<int> (juce::jlimit<juce::int64> (0, n, length - position));
    chunk.position = position;
    chunk.numSamples = n;

    if (fromSource > 0)
    {
        auto dest = chunk.view (0, fromSource);

        if (! source.read (dest, position, fromSource))
        {
            fail ("damaged file: decoding stops before frame " + juce::String (position + fromSource));
            return false;
        }

        // The input meter sees only source samples, never the zero padding.
        inputMeter->add (chunk.audio.getArrayOfReadPointers(), 0, fromSource);
    }

    for (auto ch = 0; ch < numChannels; ++ch)
        chunk.audio.clear (ch, fromSource, n - fromSource);

    return true;
}

//==============================================================================
void RenderPipeline::engineLoop()
{
    ChunkPointer chunk;

    while (toEngine.pop (chunk))
    {
        process (*chunk);

        if (! toEncoder.push (std::move (chunk)))
            break;
    }

    toEncoder.close();
}

void RenderPipeline::process (Chunk& chunk)
{
    const auto powerTarget = options.powerOn ? 1.0f : 0.0f;

    for (auto start = 0; start < chunk.numSamples; start += blockSize)
    {
        const auto n = std::min (blockSize, chunk.numSamples - start);
        // For mono the second pointer is null, and the chain is told numChannels.
        float* channels[2] { chunk.audio.getWritePointer (0, start), numChannels > 1 ? chunk.audio.getWritePointer (1, start) : nullptr };
        const auto block = chain->process (channels, numChannels, n, powerTarget);
        // Output time is the chunk's position minus latency, so blocks still within the chain's
        // delay give negative times.
        noteIndicators (chunk.position + start - latency, n, block.limiterReductionDb, block.gainDbAtEnd);
    }
}

/** Keeps the limiter's reduction of a block (the deepest overall, and per hop of output time the block
    covers) and the leveler's gain at the block's end for those hops. */
void RenderPipeline::noteIndicators (juce::int64 firstOutputSample, int numSamples, float reduction, float levelerGain)
{
    auto& perHop = result.limiterReductionPerHop;
    // The overall maximum also counts blocks that fall before output time 0.
    result.maxLimiterReductionDb = std::max (result.maxLimiterReductionDb, reduction);
    const auto last = firstOutputSample + numSamples - 1;

    if (last < 0 || perHop.empty())
        return;

    // With hopLength 4410, a block from output sample 4000 of 512 samples covers hops 0 and 1;
    // hops past the vector's end are clamped to the last one.
    const auto h0 = static_cast<size_t> (std::max<juce::int64> (0, firstOutputSample) / hopLength);
    const auto h1 = std::min (perHop.size() - 1, static_cast<size_t> (last / hopLength));

    for (auto h = h0; h <= h1; ++h)
    {
        perHop[h] = std::max (perHop[h], reduction);
        // The gain is overwritten, so each hop keeps the gain at the end of the last block that
        // reached it.
        result.levelerGainPerHop[h] = levelerGain;
    }
}

//==============================================================================
void RenderPipeline::encodeLoop()
{
    juce::int64 written = 0;
    ChunkPointer chunk;

    while (toEncoder.pop (chunk))
        if (! encode (*chunk, written) || ! emptyChunks.push (std::move (chunk)))
            return;
}

/** Measures and writes the chunk's output samples, the latency dropped. */
bool RenderPipeline::encode (Chunk& chunk, juce::int64& written)
{
    const auto n = chunk.numSamples;
    // skip drops the stream's first `latency` samples, and count stops once `written` reaches the
    // source's length, which drops the padding.
    const auto skip = static_cast<int> (juce::jlimit<juce::int64> (0, n, latency - chunk.position));
    const auto count = static_cast<int> (std::min<juce::int64> (n - skip, length - written));

    if (count > 0)
    {
        outputMeter->add (chunk.audio.getArrayOfReadPointers(), skip, count);

        if (const auto wrote = writeAsInt24 (writer, chunk.audio.getArrayOfReadPointers(), numChannels, skip, count); wrote.failed())
        {
            fail (wrote.getReason());
            return false;
        }

        written += count;
    }

    // Progress is reported from the encoder thread after every chunk, even one with nothing to
    // write.
    if (options.progress)
        options.progress (written, length);

    return true;
}

void RenderPipeline::collectResults()
{
    result.levelerGainDb = chain->getLeveler().gainDb;
    result.input = inputMeter->summary();
    result.output = outputMeter->summary();
    result.inputShortTerm = inputMeter->shortTermHistory();
    result.outputShortTerm = outputMeter->shortTermHistory();
    // This runs after the summaries and histories are copied, since afterwards nothing can be
    // added to the meters; the shared states then keep the gated blocks.
    inputMeter->keepOnlyHistory();
    outputMeter->keepOnlyHistory();
    result.inputMeterState = inputMeter->sharedState();
    result.outputMeterState = outputMeter->sharedState();
}

} // namespace ondrel::render
