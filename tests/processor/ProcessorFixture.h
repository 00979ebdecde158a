#pragma once

#include "OndrelProcessor.h"

#include <random>
#include <vector>

/** Drives a processor as a host does: prepare, then blocks of a given size. */
struct ProcessorRun
{
    explicit ProcessorRun (double fs = 48000.0, bool powerOn = true, int numChannels = 2)
        : channels (numChannels)
    {
        *processor.powerParam = powerOn;
        processor.prepareToPlay (fs, 512);
    }

    /** Processes the signal in blocks of blockSize samples and returns the output. */
    std::vector<std::vector<float>> process (const std::vector<std::vector<float>>& input, int blockSize = 512)
    {
        auto result = input;
        const auto length = static_cast<int> (input[0].size());

        for (auto start = 0; start < length; start += blockSize)
        {
            const auto n = std::min (blockSize, length - start);
            juce::AudioBuffer<float> buffer (channels, n);

            for (auto ch = 0; ch < channels; ++ch)
                buffer.copyFrom (ch, 0, input[static_cast<size_t> (ch)].data() + start, n);

            processor.processBlock (buffer, midi);

            for (auto ch = 0; ch < channels; ++ch)
                std::copy (buffer.getReadPointer (ch), buffer.getReadPointer (ch) + n,
                           result[static_cast<size_t> (ch)].begin() + start);
        }

        return result;
    }

    OndrelProcessor processor;
    juce::MidiBuffer midi;
    int channels;
};

/** Music-like test signal: a few partials under slow envelopes, plus noise. */
inline std::vector<std::vector<float>> programme (int numChannels, int length, float level, unsigned seed = 1)
{
    std::mt19937 rng (seed);
    std::normal_distribution<float> noise (0.0f, 1.0f);
    std::vector<std::vector<float>> signal (static_cast<size_t> (numChannels), std::vector<float> (static_cast<size_t> (length)));

    for (auto ch = 0; ch < numChannels; ++ch)
    {
        for (auto n = 0; n < length; ++n)
        {
            const auto t = n / 48000.0;
            const auto envelope = 0.55 + 0.45 * std::sin (6.283185307179586 * 0.7 * t + ch);
            const auto tone = 0.5 * std::sin (6.283185307179586 * 110.0 * t)
                            + 0.3 * std::sin (6.283185307179586 * 440.0 * t + ch)
                            + 0.2 * std::sin (6.283185307179586 * 2750.0 * t);
            signal[static_cast<size_t> (ch)][static_cast<size_t> (n)] = level * static_cast<float> (envelope * tone) + level * 0.1f * noise (rng);
        }
    }

    return signal;
}
