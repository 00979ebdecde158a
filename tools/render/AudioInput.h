#pragma once

#include "Renderer.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace ondrel::render
{

/** An input file opened for rendering, with every header claim checked.

    The sample source covers only the frames the file really holds: a header that
    claims more (a truncated download, a damaged length field) is cut back to the
    decoded length and noted in `damage`.
*/
struct AudioInput
{
    std::unique_ptr<juce::AudioFormatReader> reader;
    SampleSource source;

    juce::int64 claimedLength = 0; // frames, as the header says
    juce::int64 decodedLength = 0; // frames the file really holds

    /** "damaged file: header claims N frames, M decoded", or empty when the file is whole. */
    juce::String damage;
};

/** Exit status of a render of a damaged file (0 is success, 1 failure). */
constexpr int exitDamaged = 3;

/** Largest input accepted: 24 hours at the highest sample rate. */
constexpr juce::int64 maxInputFrames = juce::int64 { 384000 } * 60 * 60 * 24;

/** The input formats the renderer reads. */
void registerInputFormats (juce::AudioFormatManager&);

/** An input file opened for rendering: a reader that stops where the data really
    ends, or why there is none.
*/
struct OpenedInput
{
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::String error;   // empty when the reader is usable
    juce::String warning; // the damage of a file that is rendered as far as it decodes
};

/** Opens an audio file (WAV, AIFF, FLAC, Ogg Vorbis, MP3) and checks that it can
    be rendered: it exists and can be read, mono or stereo, 8 to 384 kHz, every
    header claim checked. `shownAs` names the file in messages.
*/
OpenedInput openInput (const juce::File& file, const juce::String& shownAs);

/** Opens the file with the first registered format that takes it and checks it.
    Returns an error message (one line, naming the file as `shownAs`), or an empty
    string on success.
*/
juce::String openAudioInput (const juce::File&, const juce::String& shownAs, AudioInput&);

/** Opens the file as the given format only. */
juce::String openAudioInput (const juce::File&, juce::AudioFormat&, const juce::String& shownAs, AudioInput&);

/** A writer that counts and drops everything, for dry runs and fuzzing. */
class NullAudioWriter : public juce::AudioFormatWriter
{
public:
    NullAudioWriter (double rate, int channels);
    bool write (const int** samplesToWrite, int numSamples) override;

    juce::int64 framesWritten = 0;
};

} // namespace ondrel::render
