#include "OndrelProcessor.h"

namespace
{
    /** Raises an atomic float to value; a value not strictly greater writes nothing. */
    void raiseToMaximum (std::atomic<float>& target, float value) noexcept
    {
        auto current = target.load();

        while (value > current)
            if (target.compare_exchange_weak (current, value))
                break;
    }
}

void OndrelProcessor::prepareToPlay (double newSampleRate, int)
{
    sampleRate = newSampleRate;

    conditioning.prepare (sampleRate);
    leveler.prepare (sampleRate);
    signalThreshold = ::exp10f (-1.5f);
    processingThreshold = ::exp10f (-0.005f);
    limiter.prepare (sampleRate);
    truePeak.prepare();
    output.prepare (sampleRate, isPowerOn());
    dryDelay.prepare (limiter.delayLength);

    setLatencySamples (dryDelay.dryLength);
}

void OndrelProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const auto numChannels = std::min (buffer.getNumChannels(), 2);

    // an unprepared processor has no rings yet: leave the block as it is
    if (numChannels <= 0 || limiter.lookAheadLength <= 0 || dryDelay.dryLength <= 0)
        return;

    const auto numSamples = buffer.getNumSamples();
    float* channels[2] {};

    for (auto ch = 0; ch < numChannels; ++ch)
        channels[ch] = buffer.getWritePointer (ch);

    const auto powerTarget = isPowerOn() ? 1.0f : 0.0f;

    BlockSummary block;
    block.gainDbAtStart = leveler.gainDb;
    block.numSamples = numSamples;

    limiter.beginBlock();

    for (auto n = 0; n < numSamples; ++n)
    {
        float x[2] {};
        float dry[2];

        for (auto ch = 0; ch < numChannels; ++ch)
            x[ch] = channels[ch][n];

        dryDelay.process (x, dry, numChannels, block.inputPeak);

        // A non-finite sample would poison every recursive state downstream; the
        // processed path takes silence for it instead.
        auto detectorValue = 0.0f;

        for (auto ch = 0; ch < numChannels; ++ch)
            x[ch] = conditioning.process (ch, std::isfinite (x[ch]) ? x[ch] : 0.0f, detectorValue);

        leveler.update (detectorValue, block.gateClosedInBlock, block.levelerMovedInBlock);

        const auto gain = leveler.gain();

        for (auto ch = 0; ch < numChannels; ++ch)
            x[ch] *= gain;

        const auto limiterGain = limiter.computeGain (truePeak.process (x, numChannels));
        limiter.apply (x, numChannels, limiterGain);

        output.stepCrossfade (powerTarget);
        output.process (x, dry, numChannels);

        for (auto ch = 0; ch < numChannels; ++ch)
            channels[ch][n] = x[ch];

        if (limiterGain < block.minimumGain)
            block.minimumGain = limiterGain;
    }

    publishIndicators (block);
}

void OndrelProcessor::publishIndicators (const BlockSummary& block) noexcept
{
    const auto gainDbAtEnd = leveler.gainDb;
    levelerGainDb.store (gainDbAtEnd, std::memory_order_relaxed);

    const auto b = block.minimumGain;
    auto reduction = 0.0f;

    if (b < 0.999f)
        reduction = b > 0.0f ? -std::max (20.0f * ::log10f (b), -100.0f) : 100.0f;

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

        const auto factor = static_cast<float> (sampleRate * 0.15 / block.numSamples);
        const auto levelerRate = factor * std::abs (gainDbAtEnd - block.gainDbAtStart);
        const auto amount = reduction > levelerRate ? reduction : levelerRate;
        raiseToMaximum (procPeak, amount);
    }
}
