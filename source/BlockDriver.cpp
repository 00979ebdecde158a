/*
 * Drives the processor's stages over one host block. prepareToPlay sizes each stage for the sample
 * rate and reports the dry delay's length as latency. processBlock cuts the block into chunks of
 * at most chunkSize frames, hands each to processChunk, then turns the BlockSummary filled across
 * all chunks into the atomic indicators. Within a chunk each stage runs over every frame before
 * the next stage starts: dry capture, conditioning into detector, leveler gain, then true peak,
 * limiter and output crossfade frame by frame. The scratch buffers dry and detector are indexed by
 * frame within the chunk.
 */
#include "OndrelProcessor.h"
#include "engine/Maths.h"

namespace
{
/** Raises an atomic float to value; a value not strictly greater writes nothing. */
void raiseToMaximum (std::atomic<float>& target, float value) noexcept
{
    // On failure, compare_exchange_weak loads the value now held into current, so the loop
    // re-tests against the latest value. It stops once another writer has stored something at
    // least as large. For example, target 2 and value 3 writes 3, but if another thread stores 4
    // first, current becomes 4 and the loop ends.
    auto current = target.load();

    while (value > current)
        if (target.compare_exchange_weak (current, value))
            break;
}
} // namespace

void OndrelProcessor::prepareToPlay (double newSampleRate, int)
{
    sampleRate = newSampleRate;

    conditioning.prepare (sampleRate);
    leveler.prepare (sampleRate);
    // Converts the thresholds to linear amplitude: -30 dB gives 10^-1.5 ≈ 0.0316, and 10^-0.005 ≈
    // 0.9886, which is -0.1 dB.
    signalThreshold = ondrel::maths::exp10 (signalThresholdDb / 20.0f);
    processingThreshold = ondrel::maths::exp10 (processingThresholdExponent);
    limiter.prepare (sampleRate);
    truePeak.prepare();
    output.prepare (sampleRate, isPowerOn());
    // The dry delay is sized from the limiter's delay length, so the limiter must be prepared
    // first.
    dryDelay.prepare (limiter.delayLength);

    setLatencySamples (dryDelay.dryLength);
}

void OndrelProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    // Only the first two channels are processed; any further channels pass through untouched.
    const auto numChannels = std::min (buffer.getNumChannels(), 2);

    // an unprepared processor has no rings yet (dryLength is 0 until prepareToPlay):
    // leave the block as it is
    if (numChannels <= 0 || dryDelay.dryLength <= 0)
        return;

    const auto numSamples = buffer.getNumSamples();
    float* channels[2] {};

    for (auto ch = 0; ch < numChannels; ++ch)
        channels[ch] = buffer.getWritePointer (ch);

    // The output stage crossfades toward this target one step per frame.
    const auto powerTarget = isPowerOn() ? 1.0f : 0.0f;

    BlockSummary block;
    // Records the starting gain so publishIndicators can measure how far the leveler moved over
    // the whole block.
    block.gainDbAtStart = leveler.gainDb;
    block.numSamples = numSamples;

    limiter.beginBlock();

    // The chain is feed-forward within an instant, so each stage may run over a
    // whole chunk before the next one starts: same results, far better pipelining.
    for (auto start = 0; start < numSamples; start += chunkSize)
    {
        // For example, with a chunk size of 256, a 600-frame block runs as 256, 256 and 88.
        const auto length = std::min (chunkSize, numSamples - start);
        // For mono the second pointer is null, and every stage is told numChannels 1, so it is
        // never read.
        float* audio[2] { channels[0] + start, numChannels > 1 ? channels[1] + start : nullptr };
        processChunk (audio, numChannels, length, powerTarget, block);
    }

    publishIndicators (block);
}

void OndrelProcessor::processChunk (float* const* audio, int numChannels, int length,
                                    float powerTarget, BlockSummary& block) noexcept
{
    float frame[2] {};

    for (auto n = 0; n < length; ++n)
    {
        for (auto ch = 0; ch < numChannels; ++ch)
            frame[ch] = audio[ch][n];

        // Runs before any stage alters audio in place, so dry holds the untouched input; it also
        // raises block.inputPeak.
        dryDelay.process (frame, dry[n], numChannels, block.inputPeak);
    }

    if (numChannels > 1)
        conditioning.processStereo (audio[0], audio[1], detector, length);
    else
        conditioning.processMono (audio[0], detector, length);

    for (auto n = 0; n < length; ++n)
    {
        // The flags are passed by reference, so a gate closing or a leveler move in any chunk
        // marks the whole block.
        leveler.update (detector[n], block.gateClosedInBlock, block.levelerMovedInBlock);
        const auto gain = leveler.gain();

        for (auto ch = 0; ch < numChannels; ++ch)
            audio[ch][n] *= gain;
    }

    for (auto n = 0; n < length; ++n)
    {
        for (auto ch = 0; ch < numChannels; ++ch)
            frame[ch] = audio[ch][n];

        // The true peak of the levelled frame drives the limiter's gain, which is then applied to
        // that same frame.
        const auto gain = limiter.computeGain (truePeak.process (frame, numChannels));
        limiter.apply (frame, numChannels, gain);

        // Steps the power crossfade once per frame, then blends the processed frame with its dry
        // counterpart.
        output.stepCrossfade (powerTarget);
        output.process (frame, dry[n], numChannels);

        for (auto ch = 0; ch < numChannels; ++ch)
            audio[ch][n] = frame[ch];

        // Keeps the deepest limiter gain across every chunk of the block.
        if (gain < block.minimumGain)
            block.minimumGain = gain;
    }
}

void OndrelProcessor::publishIndicators (const BlockSummary& block) noexcept
{
    const auto gainDbAtEnd = leveler.gainDb;
    levelerGainDb.store (gainDbAtEnd, std::memory_order_relaxed);

    const auto b = block.minimumGain;
    auto reduction = 0.0f;

    // A gain at or above limiterRestGain reports no reduction. Otherwise, for example, b = 0.5
    // gives 20 log10 0.5 ≈ -6.02, shown as 6.02 dB, capped at deepestReductionDb; a gain of zero
    // or below reports the cap directly.
    if (b < limiterRestGain)
        reduction = b > 0.0f ? -std::max (20.0f * ondrel::maths::log10 (b), -deepestReductionDb) : deepestReductionDb;

    limiterReductionDb.store (reduction, std::memory_order_relaxed);
    gateClosed.store (block.gateClosedInBlock, std::memory_order_relaxed);

    if (block.inputPeak > signalThreshold)
    {
        sigFlag.store (true);
        raiseToMaximum (sigPeak, block.inputPeak);
    }

    if (block.levelerMovedInBlock || b < processingThreshold)
    {
        procFlag.store (true);

        // Rescales one block's gain change to dB per 0.15 s. At 48000 Hz with 512-sample blocks
        // the factor is 48000 × 0.15 / 512 = 14.0625, so a 0.1 dB move publishes 1.41.
        const auto factor = static_cast<float> (sampleRate * levelerRateSeconds / block.numSamples);
        const auto levelerRate = factor * std::abs (gainDbAtEnd - block.gainDbAtStart);
        const auto amount = reduction > levelerRate ? reduction : levelerRate;
        raiseToMaximum (procPeak, amount);
    }
}
