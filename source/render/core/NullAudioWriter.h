#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace ondrel::render
{

/** A writer that counts and drops everything, for dry runs and fuzzing. */
class NullAudioWriter : public juce::AudioFormatWriter
{
public:
    NullAudioWriter (double rate, int channels)
        : juce::AudioFormatWriter (nullptr, "null", rate, static_cast<unsigned int> (channels), 24)
    {
    }

    bool write (const int**, int numSamples) override
    {
        framesWritten += numSamples;
        return true;
    }

    juce::int64 framesWritten = 0;
};

} // namespace ondrel::render
