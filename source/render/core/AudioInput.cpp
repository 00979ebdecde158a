#include "render/core/AudioInput.h"

#include "render/core/DecodedLength.h"
#include "render/core/ForwardReaders.h"
#include "render/core/PcmChunks.h"

#include <algorithm>
#include <optional>

namespace ondrel::render
{

namespace
{
    /** Frames the file really holds, decoding it where the format gives no other way;
        `dataStart` is where a WAV or AIFF file's sound data begin.
    */
    juce::int64 countFrames (const juce::File& file, juce::AudioFormat& format, const juce::AudioFormatReader& reader,
                             juce::int64 dataStart, juce::int64 limit)
    {
        if (containerOf (format) != Container::other)
            return std::min (limit, countPcmFrames (file, reader, dataStart));

        return countDecodedFrames (file, format, limit);
    }

    /** The format's reader, or one that only decodes forward where the format's own reader would seek. */
    std::unique_ptr<juce::AudioFormatReader> createReader (const juce::File& file, juce::AudioFormat& format)
    {
        if (hasForwardReader (format))
            return createForwardReader (file, format);

        if (auto stream = file.createInputStream())
            return std::unique_ptr<juce::AudioFormatReader> (format.createReaderFor (stream.release(), true));

        return {};
    }

    /** Refuses what cannot be rendered: more than two channels, a sample rate or bit depth out of range. */
    Status checkLayout (const juce::AudioFormatReader& reader, const juce::String& shownAs)
    {
        if (reader.numChannels < 1 || reader.numChannels > 2)
            return Failure { shownAs + " has " + juce::String (reader.numChannels) + " channels; only mono and stereo can be rendered" };

        if (! (reader.sampleRate >= 8000.0 && reader.sampleRate <= 384000.0))
            return Failure { shownAs + ": sample rate " + juce::String (reader.sampleRate) + " Hz is not supported (8000 to 384000 Hz)" };

        if (reader.bitsPerSample < 1 || reader.bitsPerSample > 64)
            return Failure { shownAs + ": " + juce::String (reader.bitsPerSample) + "-bit samples are not supported" };

        return {};
    }

    /** The length the header claims, in frames; past the limit for MP3, whose length is only an estimate. */
    juce::int64 claimedLengthOf (const juce::AudioFormatReader& reader, juce::AudioFormat& format)
    {
        auto claimed = reader.lengthInSamples;

        // AIFF keeps the frame count in an unsigned 32-bit field that the reader takes as signed
        if (claimed < 0 && containerOf (format) == Container::aiff)
            claimed += juce::int64 { 1 } << 32;

        // an MP3 reader's length is an estimate, not a claim: what decodes counts
        return isMp3 (format) ? maxInputFrames + 1 : claimed;
    }

    /** Counts the frames the file holds and cuts the reader and the source back to them;
        a header that claims more is noted as damage.
    */
    Status measure (const juce::File& file, juce::AudioFormat& format, juce::int64 dataStart, const juce::String& shownAs,
                    OpenedInput& input)
    {
        auto& reader = *input.reader;
        auto claimed = claimedLengthOf (reader, format);
        const auto limit = juce::jlimit<juce::int64> (0, maxInputFrames + 1, claimed);
        const auto decoded = countFrames (file, format, reader, dataStart, limit);

        if (isMp3 (format))
            claimed = decoded;

        if (decoded > maxInputFrames)
            return Failure { shownAs + " is longer than 24 hours" };

        input.claimedLength = claimed;
        input.decodedLength = decoded;

        if (decoded < claimed)
        {
            input.damage = "damaged file: header claims " + juce::String (claimed) + " frames, "
                         + juce::String (decoded) + " decoded";

            if (decoded == 0)
                return Failure { "cannot read " + shownAs + ": " + input.damage.replace (", 0 decoded", ", none decoded") };
        }

        // the reader, too, stops where the data really ends
        reader.lengthInSamples = decoded;
        input.source = SampleSource::fromReader (reader);
        return {};
    }

    using Opened = Expected<OpenedInput>;

    /** The file opened as this format, or why it cannot be rendered; nothing when it is not of the format. */
    std::optional<Opened> openAs (const juce::File& file, juce::AudioFormat& format, const juce::String& shownAs)
    {
        const auto dataStart = findSoundData (file, containerOf (format));

        if (dataStart.failed())
            return Opened (Failure { "cannot read " + shownAs + ": " + dataStart.getReason() });

        OpenedInput input;
        input.reader = createReader (file, format);

        if (input.reader == nullptr)
            return std::nullopt;

        if (const auto checked = checkLayout (*input.reader, shownAs); checked.failed())
            return Opened (Failure { checked.getReason() });

        if (const auto measured = measure (file, format, *dataStart, shownAs, input); measured.failed())
            return Opened (Failure { measured.getReason() });

        return Opened (std::move (input));
    }

    Status checkFile (const juce::File& file, const juce::String& shownAs)
    {
        if (! file.exists())
            return Failure { "cannot open " + shownAs + ": no such file" };

        if (file.isDirectory())
            return Failure { shownAs + " is a folder, not an audio file" };

        if (! file.hasReadAccess())
            return Failure { "cannot open " + shownAs + ": permission denied" };

        return {};
    }

    Opened openAsAnyFormat (const juce::File& file, const juce::String& shownAs)
    {
        juce::AudioFormatManager formats;
        registerInputFormats (formats);

        // the first format that takes the header decides
        for (auto* format : formats)
            if (format->canHandleFile (file))
                if (auto opened = openAs (file, *format, shownAs))
                    return std::move (*opened);

        return Failure { "cannot read " + shownAs + ": not a WAV, AIFF, FLAC, Ogg Vorbis or MP3 file" };
    }
} // namespace

void registerInputFormats (juce::AudioFormatManager& formats)
{
    formats.registerBasicFormats();
}

Expected<OpenedInput> openInput (const juce::File& file, const juce::String& shownAs, juce::AudioFormat* format)
{
    if (const auto checked = checkFile (file, shownAs); checked.failed())
        return Failure { checked.getReason() };

    if (format == nullptr)
        return openAsAnyFormat (file, shownAs);

    if (auto opened = openAs (file, *format, shownAs))
        return std::move (*opened);

    return Failure { "cannot read " + shownAs + ": not a " + format->getFormatName() };
}

} // namespace ondrel::render
