#pragma once

// The processor tests' names for the shared test support.

#include "ProcessorDriver.h"

#include <cstdlib>
#include <cstring>

using ProcessorRun = ondrel::test::ProcessorDriver;
using ondrel::OndrelProcessor;
using ondrel::test::constant;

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

    auto signal = ondrel::test::programme (numChannels, length, level, seed);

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
