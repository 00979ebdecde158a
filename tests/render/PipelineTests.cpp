// The render pipeline in-process: its output against the processor's own, and
// every way a render ends early (a failing writer, a failing or throwing source,
// a cancellation mid-stream), each of which must end all three threads.

#include "render/core/BoundedQueue.h"
#include "render/core/NullAudioWriter.h"
#include "RenderTestSupport.h"
#include "render/core/Renderer.h"

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>

using namespace ondrel::render;
using namespace ondrel::test;

namespace
{
/** Keeps what it is given as 24-bit integers; fails from `failAt` frames on, if set. */
class CapturingWriter : public juce::AudioFormatWriter
{
public:
    // The writer is given no output stream; it only keeps samples, one vector per channel. A
    // `failAtFrame` of -1 turns failing off.
    CapturingWriter (double rate, int channels, juce::int64 failAtFrame = -1)
        : juce::AudioFormatWriter (nullptr, "capture", rate, static_cast<unsigned int> (channels), 24),
          samples (static_cast<size_t> (channels)),
          failAt (failAtFrame)
    {
    }

    // Returns false instead of keeping a block that would pass `failAt`, so an early end still has
    // every kept frame intact.
    bool write (const int** data, int numSamples) override
    {
        // The frames kept so far are counted from channel 0, because every channel grows by the
        // same amount. For example, with `failAt` 50000 and 49152 frames kept, a block of 4096
        // would reach 53248, so it is refused whole.
        if (failAt >= 0 && static_cast<juce::int64> (samples[0].size()) + numSamples > failAt)
            return false;

        for (size_t ch = 0; ch < samples.size(); ++ch)
            for (auto i = 0; i < numSamples; ++i)
                samples[ch].push_back (data[ch][i] / 256);

        return true;
    }

    // Public so the tests can compare what reached the writer with the processor's output, or
    // count how far an early end got.
    IntChannels samples;

private:
    juce::int64 failAt;
};

// Holds one signal in two forms: the integers are the reference, and the float buffer is what the
// renderer reads.
struct Programme
{
    Programme (int channels, int length, double rate) : sampleRate (rate),
                                                        ints (quietLoudPassages (channels, length, rate, 31))
    {
        // The floats are made from the integers, not generated separately, so both forms carry the
        // same values.
        const auto floats = toFloat (ints);
        buffer.setSize (channels, length);

        for (auto ch = 0; ch < channels; ++ch)
            buffer.copyFrom (ch, 0, floats[static_cast<size_t> (ch)].data(), length);
    }

    // Each call makes a new source over the same buffer, so each loop case starts reading from
    // frame 0.
    SampleSource source() const { return SampleSource::fromBuffer (buffer, sampleRate); }

    double sampleRate;
    IntChannels ints;
    juce::AudioBuffer<float> buffer;
};

/** Runs the render on another thread and gives up (failing the test) if it does not end. */
RenderOutcome renderWithin (SampleSource& source, juce::AudioFormatWriter& writer, const RenderOptions& options,
                            RenderResult& result)
{
    // The lambda captures by reference, so the arguments must outlive the render; this function
    // waits for it before returning.
    auto running = std::async (std::launch::async, [&] { return render (source, writer, options, result); });

    if (running.wait_for (std::chrono::seconds (60)) != std::future_status::ready)
    {
        ADD_FAILURE() << "the render did not end";
        // Returning would destroy the `std::async` future, whose destructor blocks until the stuck
        // render ends, so the test would hang instead of failing.
        std::abort(); // its threads cannot be joined
    }

    return running.get();
}
} // namespace

// The block sizes 512, 100 and 9000 cover blocks that fill the chunks exactly, blocks that fill
// them unevenly, and blocks larger than a chunk.
TEST (RenderPipeline, WritesExactlyTheProcessorsOutput)
{
    // blocks that fill the chunks exactly, unevenly, and that are larger than a chunk
    for (const auto blockSize : { 512, 100, 9000 })
    {
        SCOPED_TRACE (blockSize);
        const Programme input (2, 40000, 48000.0);
        auto source = input.source();
        CapturingWriter writer (input.sampleRate, 2);
        RenderOptions options;
        options.blockSize = blockSize;
        RenderResult result;

        ASSERT_EQ (renderWithin (source, writer, options, result), RenderOutcome::Kind::done);
        ASSERT_EQ (writer.samples[0].size(), input.ints[0].size());
        // A result of -1 means no sample differs from running the processor directly over the same
        // integers with the same block size.
        EXPECT_EQ (firstDifference (writer.samples, processDirectly (toFloat (input.ints), input.sampleRate, blockSize)), -1);
        EXPECT_EQ (result.lengthInSamples, 40000);
        // A reduction above zero shows that the loud passages did reach the limiter.
        EXPECT_GT (result.maxLimiterReductionDb, 0.0f);
    }
}

TEST (RenderPipeline, EveryEarlyEndStopsAllThreeStages)
{
    const Programme input (2, 200000, 44100.0);
    // The flag is shared by the cancellation token and the progress callback that sets it.
    std::atomic<bool> stop { false };

    struct Case
    {
        const char* name;
        juce::int64 writerFailsAt; // -1: never
        juce::int64 sourceFailsAt; // -1: never
        bool sourceThrows;
        juce::int64 cancelAt; // -1: never
        RenderOutcome::Kind kind;
        const char* message;
    };
    const Case cases[] {
        { "writer fails", 50000, -1, false, -1, RenderOutcome::Kind::failed, "write error" },
        { "source fails", -1, 65536, false, -1, RenderOutcome::Kind::failed, "damaged file: decoding stops before frame 73728" },
        { "source throws", -1, 32768, true, -1, RenderOutcome::Kind::failed, "the source broke" },
        { "cancelled mid-stream", -1, -1, false, 60000, RenderOutcome::Kind::cancelled, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Reset for each case, since the cancelled case leaves it set.
        stop = false;
        auto source = input.source();
        // The original reader is copied so the wrapper can forward to it. Capturing `source.read`
        // itself would make the wrapper call itself.
        const auto read = source.read;
        // From the first read starting at or after `sourceFailsAt`, the wrapper either throws or
        // reports failure. Earlier reads pass through unchanged.
        source.read = [&] (juce::AudioBuffer<float>& dest, juce::int64 start, int n) {
            if (c.sourceFailsAt >= 0 && start >= c.sourceFailsAt)
            {
                if (c.sourceThrows)
                    throw std::runtime_error ("the source broke");

                return false;
            }

            return read (dest, start, n);
        };

        CapturingWriter writer (input.sampleRate, 2, c.writerFailsAt);
        RenderOptions options;
        options.cancellation = CancellationToken (stop);
        // The callback only raises the flag once progress reaches `cancelAt`; the renderer notices
        // it at a later check.
        options.progress = [&] (juce::int64 done, juce::int64) {
            if (c.cancelAt >= 0 && done >= c.cancelAt)
                stop = true;
        };
        RenderResult result;

        const auto outcome = renderWithin (source, writer, options, result);
        EXPECT_EQ (outcome, c.kind);
        EXPECT_EQ (outcome.message, c.message);
        // Fewer frames than the input shows the render stopped early rather than finishing and
        // then reporting the outcome.
        EXPECT_LT (writer.samples[0].size(), input.ints[0].size()) << "it ran to the end";
    }
}

TEST (RenderPipeline, RefusesWhatItCannotRender)
{
    juce::AudioBuffer<float> threeChannels (3, 1000);
    threeChannels.clear();
    auto source = SampleSource::fromBuffer (threeChannels, 48000.0);
    NullAudioWriter writer (48000.0, 3);
    RenderResult result;

    // Uses default options, run on this thread: the refusal has to come before any pipeline thread
    // starts or any frame is written.
    const auto outcome = render (source, writer, {}, result);
    EXPECT_EQ (outcome, RenderOutcome::Kind::failed);
    EXPECT_EQ (outcome.message, "only mono and stereo can be rendered");
    EXPECT_EQ (writer.framesWritten, 0);
}

TEST (BoundedQueue, AbortWakesAWaitingProducerAndConsumer)
{
    // Both queues hold one item. `full` is filled so the next push has to wait, and `empty` makes
    // a pop wait.
    BoundedQueue<int> full (1), empty (1);
    ASSERT_TRUE (full.push (1));
    auto producer = std::async (std::launch::async, [&] { return full.push (2); }); // waits for room
    auto consumer = std::async (std::launch::async, [&] { int item = 0; return empty.pop (item); });                       // waits for an item

    // The 100 ms wait gives both threads time to block. The consumer is then checked with no wait,
    // since that time has already passed.
    EXPECT_EQ (producer.wait_for (std::chrono::milliseconds (100)), std::future_status::timeout);
    EXPECT_EQ (consumer.wait_for (std::chrono::milliseconds (0)), std::future_status::timeout);
    full.abort();
    empty.abort();
    EXPECT_FALSE (producer.get());
    EXPECT_FALSE (consumer.get());

    int item = 0;
    // Item 1 is still queued, but abort discards it. This differs from `close`, tested below,
    // which lets what is left be drained.
    EXPECT_FALSE (full.pop (item)) << "an aborted queue gives nothing more";
    EXPECT_FALSE (full.push (3));
}

TEST (BoundedQueue, CloseLetsTheConsumerDrainWhatIsLeft)
{
    BoundedQueue<int> queue (4);
    ASSERT_TRUE (queue.push (1));
    ASSERT_TRUE (queue.push (2));
    queue.close();

    int item = 0;
    ASSERT_TRUE (queue.pop (item));
    EXPECT_EQ (item, 1);
    ASSERT_TRUE (queue.pop (item));
    EXPECT_EQ (item, 2);
    // After the drained items, a pop on a closed queue reports false instead of waiting.
    EXPECT_FALSE (queue.pop (item));
}
