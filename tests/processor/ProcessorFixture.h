#pragma once

#include "OndrelProcessor.h"

#include <cstdlib>
#include <cstring>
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
inline std::vector<std::vector<float>> computeProgramme (int numChannels, int length, float level, unsigned seed)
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

/** The signal is made with the C library's sin and logf, whose bits differ between
    systems. To feed other builds (the Windows one under Wine) the very samples the
    fingerprints were taken from, a run with ONDREL_RECORD_PROGRAMMES=DIR writes every
    signal it makes into DIR, and a run with ONDREL_REPLAY_PROGRAMMES=DIR reads them back. */
inline juce::File recordedProgramme (const char* variable, int numChannels, int length, float level, unsigned seed)
{
    const auto* dir = std::getenv (variable);

    if (dir == nullptr)
        return {};

    uint32_t levelBits;
    std::memcpy (&levelBits, &level, sizeof (levelBits));
    return juce::File (juce::String::fromUTF8 (dir))
        .getChildFile ("programme-" + juce::String (numChannels) + "-" + juce::String (length) + "-"
                       + juce::String::toHexString (static_cast<juce::int64> (levelBits)) + "-" + juce::String (seed) + ".f32");
}

inline std::vector<std::vector<float>> programme (int numChannels, int length, float level, unsigned seed = 1)
{
    if (const auto replay = recordedProgramme ("ONDREL_REPLAY_PROGRAMMES", numChannels, length, level, seed); replay.existsAsFile())
    {
        juce::MemoryBlock data;
        replay.loadFileAsData (data);

        if (data.getSize() == static_cast<size_t> (numChannels) * static_cast<size_t> (length) * sizeof (float))
        {
            std::vector<std::vector<float>> signal (static_cast<size_t> (numChannels), std::vector<float> (static_cast<size_t> (length)));

            for (size_t ch = 0; ch < signal.size(); ++ch)
                data.copyTo (signal[ch].data(), static_cast<int> (ch * static_cast<size_t> (length) * sizeof (float)), static_cast<size_t> (length) * sizeof (float));

            return signal;
        }
    }

    auto signal = computeProgramme (numChannels, length, level, seed);

    if (const auto record = recordedProgramme ("ONDREL_RECORD_PROGRAMMES", numChannels, length, level, seed); record != juce::File())
    {
        juce::FileOutputStream out (record);

        if (out.openedOk())
        {
            out.setPosition (0);
            out.truncate();

            for (const auto& channel : signal)
                out.write (channel.data(), channel.size() * sizeof (float));
        }
    }

    return signal;
}
