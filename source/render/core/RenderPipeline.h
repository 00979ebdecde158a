#pragma once

#include "render/core/BoundedQueue.h"
#include "render/core/Renderer.h"

#include <memory>
#include <mutex>
#include <optional>

namespace ondrel
{
class MasteringChain;
}

namespace ondrel::render
{

/** One render on three threads joined by small bounded queues: decoding with the
    input meter, the mastering chain, and the output meter with the encoder.

    The stream is the input followed by `latency` zeros that push the look-ahead
    out; the first `latency` output samples are dropped. Chunks hold whole blocks,
    so the chain sees exactly the blocks of a plain loop and the output bits
    are the same. The first stage that fails fills the error slot and aborts every
    queue, so the others stop too; so does the cancellation token, between chunks.
*/
class RenderPipeline
{
public:
    RenderPipeline (SampleSource&, juce::AudioFormatWriter&, const RenderOptions&, RenderResult&);
    ~RenderPipeline();

    /** Runs the render to its end; call once. */
    RenderOutcome run();

    // Chunks in flight: every stage has one and the queues hold some slack, so a
    // stage that the scheduler holds back a moment does not stall the others.
    static constexpr size_t chunksInFlight = 16;
    static constexpr size_t queueDepth = 6;
    static constexpr int targetChunkSamples = 8192;

private:
    /** A stretch of the stream on its way through the pipeline. */
    struct Chunk
    {
        juce::AudioBuffer<float> audio;
        juce::int64 position = 0; // in the stream
        int numSamples = 0;

        juce::AudioBuffer<float> view (int start, int length);
    };

    using ChunkPointer = std::unique_ptr<Chunk>;

    SampleSource& source;
    juce::AudioFormatWriter& writer;
    const RenderOptions& options;
    RenderResult& result;

    std::unique_ptr<MasteringChain> chain;
    std::unique_ptr<LoudnessMeter> inputMeter, outputMeter;
    BoundedQueue<ChunkPointer> emptyChunks { chunksInFlight }, toEngine { queueDepth }, toEncoder { queueDepth };

    std::mutex errorLock;
    std::optional<RenderOutcome> error; // the first failure of any stage

    int numChannels = 0, blockSize = 0, latency = 0, chunkSamples = 0, hopLength = 1;
    juce::int64 length = 0, streamLength = 0;

    Status prepare();
    void fail (const juce::String& reason);
    void abortQueues();

    template <typename Body>
    void runStage (Body&&);

    void decodeLoop();
    bool decode (Chunk&, juce::int64 position);
    void engineLoop();
    void process (Chunk&);
    void noteIndicators (juce::int64 firstOutputSample, int numSamples, float reduction, float levelerGain);
    void encodeLoop();
    bool encode (Chunk&, juce::int64& written);
    void collectResults();
};

} // namespace ondrel::render
