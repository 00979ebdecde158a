#pragma once

#include "render/core/Status.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace ondrel::render
{

/** The containers whose chunk list is walked before their reader sees them. */
enum class Container
{
    other,
    wav,
    aiff
};

Container containerOf (juce::AudioFormat&);

/** Walks the chunk list of an AIFF file, or of a WAV file (whatever its name, for any
    other container): the file offset of its first sample frame (-1 when it has no
    sound data, or is not of the container; the reader then decides). Fails with "damaged file: ..." when a chunk but the sound data runs past
    the end of the file, or when a cue, marker or comment chunk lists more records
    than it holds: the readers loop over those counts and allocate by those sizes unchecked.
*/
Expected<juce::int64> findSoundData (const juce::File&, Container);

/** The whole frames between the sound data's start and the end of the file. */
juce::int64 countPcmFrames (const juce::File&, const juce::AudioFormatReader&, juce::int64 dataStart);

} // namespace ondrel::render
