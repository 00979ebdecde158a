#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace ondrel::render
{

/** A reader that only ever decodes forward, for the formats whose own JUCE reader
    seeks inside the codec library when a read does not follow on from the last
    one (a damaged FLAC file can make libFLAC's seek loop for ever).

    Reads must move forward: a read that starts before the end of the last one
    fails, a gap is decoded and dropped. A decoder that stops making progress
    fails the read, so a damaged file ends as a failed read, never as a hang.
    The samples are exactly those of JUCE's reader for the same file.

    Returns null for a format without one (the caller uses the format's own
    reader), or when the file cannot be opened as that format.
*/
std::unique_ptr<juce::AudioFormatReader> createForwardReader (const juce::File&, juce::AudioFormat&);

/** True when createForwardReader() has a reader for the format. */
bool hasForwardReader (juce::AudioFormat&);

} // namespace ondrel::render
