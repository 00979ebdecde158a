// The processor driven as a host drives it: rate and block size set, prepared, then
// the signal in blocks, each processed in place.

#pragma once

#include "OndrelProcessor.h"
#include "TestSignals.h"

#include <functional>

namespace ondrel::test
{

class ProcessorDriver
{
public:
    /** Sets the power before preparing, as a host restores a state before it starts. */
    explicit ProcessorDriver (double sampleRate = 48000.0, bool powerOn = true, int numChannels = 2, int maxBlockSize = 512)
        : channels (numChannels)
    {
        *processor.powerParam = powerOn;
        processor.setRateAndBufferSizeDetails (sampleRate, maxBlockSize);
        processor.prepareToPlay (sampleRate, maxBlockSize);
    }

    /** Called before each block with its index; may change the parameters, as a host's
        automation does between blocks. */
    using BeforeBlock = std::function<void (int blockIndex)>;

    /** Processes the signal in blocks of blockSize samples (the last one cut to fit)
        and returns the output. */
    Channels process (const Channels& input, int blockSize = 512, const BeforeBlock& beforeBlock = {})
    {
        auto result = input;
        const auto length = static_cast<int> (input[0].size());

        for (auto start = 0, block = 0; start < length; start += blockSize, ++block)
        {
            if (beforeBlock)
                beforeBlock (block);

            const auto n = std::min (blockSize, length - start);
            juce::AudioBuffer<float> buffer (channels, n);

            for (auto ch = 0; ch < channels; ++ch)
                buffer.copyFrom (ch, 0, input[static_cast<size_t> (ch)].data() + start, n);

            processInPlace (buffer);

            for (auto ch = 0; ch < channels; ++ch)
                std::copy (buffer.getReadPointer (ch), buffer.getReadPointer (ch) + n,
                           result[static_cast<size_t> (ch)].begin() + start);
        }

        return result;
    }

    /** One block, in place, with no allocation. */
    void processInPlace (juce::AudioBuffer<float>& block) { processor.processBlock (block, midi); }

    OndrelProcessor processor;
    juce::MidiBuffer midi;
    int channels;
};

} // namespace ondrel::test
