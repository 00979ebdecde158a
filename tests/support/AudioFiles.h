#pragma once

// Audio files as the tests see them: 24-bit integer samples, written and read back exactly.

#include "TestSignals.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <vector>

namespace ondrel::test
{

/** One step of a 24-bit sample as a float. */
constexpr double step24 = 1.0 / 8388608.0;

struct AudioFile
{
    double sampleRate = 0.0;
    unsigned int bitsPerSample = 0;
    IntChannels samples;
};

/** The format a test file's extension names: FLAC, AIFF, else WAV. */
std::unique_ptr<juce::AudioFormat> formatFor (const juce::File& file);

/** Writes 24-bit integer samples exactly (no float conversion on the way). */
void writeInt24 (const juce::File& file, const IntChannels& samples, double sampleRate);

/** Reads a PCM file back as 24-bit integers. */
AudioFile readInt24 (const juce::File& file);

/** The samples as floats, k * 2^-23. */
std::vector<std::vector<float>> toFloat (const IntChannels& samples);

} // namespace ondrel::test
