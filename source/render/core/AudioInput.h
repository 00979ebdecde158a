#pragma once

#include "render/core/Renderer.h"
#include "render/core/Status.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace ondrel::render
{

/** Largest input accepted: 24 hours at the highest sample rate. */
constexpr juce::int64 maxInputFrames = juce::int64 { 384000 } * 60 * 60 * 24;

/** The input formats the renderer reads. */
void registerInputFormats (juce::AudioFormatManager&);

/** An input file opened for rendering, with every header claim checked.

    The sample source covers only the frames the file really holds: a header that
    claims more (a truncated download, a damaged length field) is cut back to the
    decoded length and noted in `damage`; the file is then rendered as far as it decodes.
*/
struct OpenedInput
{
    std::unique_ptr<juce::AudioFormatReader> reader;
    SampleSource source;

    juce::int64 claimedLength = 0; // frames, as the header says
    juce::int64 decodedLength = 0; // frames the file really holds

    juce::String damage; // "damaged file: header claims N frames, M decoded", or empty when whole
};

/** Opens an audio file (WAV, AIFF, FLAC, Ogg Vorbis, MP3), as the given format or as
    the first registered format that takes it, and checks that it can be rendered:
    it exists and can be read, mono or stereo, 8 to 384 kHz, every header claim
    checked. `shownAs` names the file in messages; the failure is one line naming it.
*/
Expected<OpenedInput> openInput (const juce::File& file, const juce::String& shownAs, juce::AudioFormat* format = nullptr);

} // namespace ondrel::render
