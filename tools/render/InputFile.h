#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace ondrel::render
{

/** An input file opened for rendering: a reader, or why there is none. */
struct OpenedInput
{
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::String error;     // empty when the reader is usable
    juce::String warning;   // set when the file can be rendered but something about it needs saying
};

/** Opens an audio file (WAV, AIFF, FLAC, Ogg Vorbis, MP3) and checks that it can
    be rendered: mono or stereo, 8 to 384 kHz. `shownAs` names the file in messages.
*/
OpenedInput openInput (const juce::File& file, const juce::String& shownAs);

} // namespace ondrel::render
