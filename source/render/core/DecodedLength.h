#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace ondrel::render
{

bool isMp3 (juce::AudioFormat&);

/** Frames a FLAC, Ogg Vorbis or MP3 file really holds, decoding it once and counting
    up to `limit`: what libFLAC, libvorbisfile or JUCE's MP3 decoder gives. `limit`
    for another format, which has no counter of its own.
*/
juce::int64 countDecodedFrames (const juce::File&, juce::AudioFormat&, juce::int64 limit);

} // namespace ondrel::render
