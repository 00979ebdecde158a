/*
 * Runs one block through the chain in place, cut into chunks of at most chunkSize instants. Within
 * a chunk each pass covers every instant before the next begins: the dry delay and input peak, the
 * conditioning filters into the detector buffer, the leveler's gain, then true-peak limiting and
 * the output crossfade. The dry and detector arrays carry per-instant values between passes, so no
 * chunk may exceed their size. process() must only run after prepare().
 */
#include "MasteringChain.h"
#include "Maths.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>

namespace ondrel
{

namespace
{
    /** The limiter's lowest gain of a block as the reduction the indicators show. */
    float reductionDb (float minimumGain) noexcept
    {
        const auto b = minimumGain;
        auto reduction = 0.0f;

        // Gains at or above the rest gain show 0 dB. For example 0.5 gives -max(-6.02, -100) =
        // 6.02 dB, and a gain of 0 or less shows the deepest reduction, 100 dB.
        if (b < MasteringChain::limiterRestGain)
            reduction = b > 0.0f ? -std::max (20.0f * maths::log10 (b), -MasteringChain::deepestReductionDb)
                                 : MasteringChain::deepestReductionDb;

        return reduction;
    }
} // namespace

void MasteringChain::prepare (double newSampleRate, bool powerOn)
{
    sampleRate = newSampleRate;

    conditioning.prepare (sampleRate);
    leveler.prepare (sampleRate);
    limiter.prepare (sampleRate);
    truePeak.prepare();
    output.prepare (sampleRate, powerOn);
    // The dry delay is sized from the limiter's delay length, and its dryLength then serves as
    // both the reported latency and the prepared flag.
    dryDelay.prepare (limiter.delayLength);
}

MasteringChain::BlockSummary MasteringChain::process (float* const* channels, int numChannels, int numSamples,
                                                      float powerTarget) noexcept
{
    juce::ScopedNoDenormals noDenormals;

    BlockSummary block;
    block.gainDbAtStart = leveler.gainDb;
    block.numSamples = numSamples;

    // The chain is feed-forward within an instant, so each stage may run over a
    // whole chunk before the next one starts: same results, far better pipelining.
    for (auto start = 0; start < numSamples; start += chunkSize)
    {
        // The last chunk may be shorter: 150 samples run as 64, 64 and 22.
        const auto length = std::min (chunkSize, numSamples - start);
        // For mono the second pointer is null, and processChunk reads only numChannels entries.
        float* audio[2] { channels[0] + start, numChannels > 1 ? channels[1] + start : nullptr };
        processChunk (audio, numChannels, length, powerTarget, block);
    }

    block.gainDbAtEnd = leveler.gainDb;
    block.limiterReductionDb = reductionDb (block.minimumGain);
    return block;
}

void MasteringChain::processChunk (float* const* audio, int numChannels, int length, float powerTarget,
                                   BlockSummary& block) noexcept
{
    float frame[2] {};

    for (auto n = 0; n < length; ++n)
    {
        for (auto ch = 0; ch < numChannels; ++ch)
            frame[ch] = audio[ch][n];

        // The delayed input must be saved before later passes overwrite audio, because
        // output.process reads it back per instant.
        dryDelay.process (frame, dry[n], numChannels, block.inputPeak);
    }

    if (numChannels > 1)
        conditioning.processStereo (audio[0], audio[1], detector, length);
    else
        conditioning.processMono (audio[0], detector, length);

    for (auto n = 0; n < length; ++n)
    {
        leveler.update (detector[n], block.gateClosed, block.levelerMoved);
        const auto gain = leveler.gain();

        for (auto ch = 0; ch < numChannels; ++ch)
            audio[ch][n] *= gain;
    }

    for (auto n = 0; n < length; ++n)
    {
        for (auto ch = 0; ch < numChannels; ++ch)
            frame[ch] = audio[ch][n];

        // The limiter's gain follows the true-peak estimate of the leveled frame.
        const auto gain = limiter.computeGain (truePeak.process (frame, numChannels));
        limiter.apply (frame, numChannels, gain);

        output.stepCrossfade (powerTarget);
        output.process (frame, dry[n], numChannels);

        for (auto ch = 0; ch < numChannels; ++ch)
            audio[ch][n] = frame[ch];

        // The minimum starts at 1 and spans every chunk of the block.
        if (gain < block.minimumGain)
            block.minimumGain = gain;
    }
}

} // namespace ondrel
