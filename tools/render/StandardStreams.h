#pragma once

#include "RenderOutcome.h"
#include "Renderer.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace ondrel::render
{

/** True for "-", the name of standard input (as IN) or standard output (as OUT). */
bool isStandardStream (const juce::String& argument) noexcept;

/** Standard input, copied into an unnamed temporary file so that the decoders can
    seek in it. The file has no name from the start, so it is gone when the
    process ends, however it ends.
*/
class StandardInput
{
public:
    StandardInput() = default;
    ~StandardInput();

    /** Reads standard input to its end and finds the first input format whose
        reader takes it. Returns an error message naming it as `shownAs`, or an
        empty string.
    */
    juce::String read (const juce::String& shownAs);

    /** A path that opens the copy again (valid while this object lives). */
    juce::File getFile() const;

    /** The format found by read(). */
    juce::AudioFormat* getFormat() const noexcept { return format; }

private:
    int fd = -1;
    juce::AudioFormatManager formats;
    juce::AudioFormat* format = nullptr;

    juce::String copyToTemporaryFile();

    JUCE_DECLARE_NON_COPYABLE (StandardInput)
};

/** Why standard output cannot take audio (it is a terminal), or an empty string. */
juce::String checkStandardOutputTakesAudio();

/** A 24-bit writer onto standard output that never seeks: "wav" (the sizes in the
    header from the known length, or 0xFFFFFFFF, the streaming convention, beyond
    4 GiB) or "flac" (the length in STREAMINFO, no MD5). Null for an unknown format
    or a rate the format does not take.
*/
std::unique_ptr<juce::AudioFormatWriter> createStandardOutputWriter (const juce::String& format, double sampleRate,
                                                                     int numChannels, juce::int64 lengthInSamples);

struct FileTask;

/** Renders the source onto standard output in the task's format. */
RenderOutcome renderToStandardOutput (const FileTask&, SampleSource&, const RenderOptions&, RenderResult&);

/** Ends the writer's stream (its last flush) and returns "cannot write standard
    output: reason" if any write to standard output failed, else an empty string.
*/
juce::String finishStandardOutputWriter (std::unique_ptr<juce::AudioFormatWriter> writer);

} // namespace ondrel::render
