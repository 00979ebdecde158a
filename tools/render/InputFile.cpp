/*
 * Opens one input file with JUCE's basic formats and refuses what the renderer cannot take. It
 * checks in order: existence, folder, read access, a format that decodes the file, one or two
 * channels, and a sample rate from 8 to 384 kHz. The first failing check leaves `reader` null and
 * sets a one-line `error` that names the file as shownAs.
 */
#include "InputFile.h"

namespace ondrel::render
{

OpenedInput openInput (const juce::File& file, const juce::String& shownAs)
{
    OpenedInput opened;

    if (! file.exists())
    {
        opened.error = "cannot open " + shownAs + ": no such file";
        return opened;
    }

    if (file.isDirectory())
    {
        opened.error = shownAs + " is a folder, not an audio file";
        return opened;
    }

    if (! file.hasReadAccess())
    {
        opened.error = "cannot open " + shownAs + ": permission denied";
        return opened;
    }

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();   // MP3 last: its decoder is the most willing to take any bytes
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr)
    {
        opened.error = "cannot read " + shownAs + ": not a WAV, AIFF, FLAC, Ogg Vorbis or MP3 file";
        return opened;
    }

    if (reader->numChannels < 1 || reader->numChannels > 2)
    {
        opened.error = shownAs + " has " + juce::String (reader->numChannels)
                     + " channels; only mono and stereo can be rendered";
        return opened;
    }

    // The range is written negated so that a NaN rate also fails.
    if (! (reader->sampleRate >= 8000.0 && reader->sampleRate <= 384000.0))
    {
        opened.error = shownAs + ": sample rate " + juce::String (reader->sampleRate)
                     + " Hz is not supported (8000 to 384000 Hz)";
        return opened;
    }

    opened.reader = std::move (reader);
    return opened;
}

} // namespace ondrel::render
