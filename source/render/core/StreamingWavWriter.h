#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace ondrel::render
{

/** 24-bit PCM WAV for a stream that cannot seek back (a pipe): the header's sizes
    say "unknown" (0xFFFFFFFF), as ffmpeg and sox write them, and the data run to
    the end of the stream.
*/
class StreamingWavWriter : public juce::AudioFormatWriter
{
public:
    StreamingWavWriter (juce::OutputStream* destination, double sampleRate, int channels);

    /** Takes 32-bit samples whose top 24 bits are the sample. */
    bool write (const int** samples, int numSamples) override;
};

} // namespace ondrel::render
