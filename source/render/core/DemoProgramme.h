#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace ondrel::render
{

/** A deterministic, synthesized, music-like programme with quiet and loud
    sections (44100 Hz stereo, 28 s) to show the engine at work without files.
*/
struct DemoProgramme
{
    static constexpr double sampleRate = 44100.0;
    static constexpr double lengthSeconds = 28.0;

    static juce::AudioBuffer<float> generate();
};

} // namespace ondrel::render
