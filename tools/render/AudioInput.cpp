/*
 * Opens WAV, AIFF, FLAC, Ogg Vorbis and the other formats registerBasicFormats adds, for
 * rendering. openAudioInput takes or picks a format and creates its reader. checkAndMeasure then
 * rejects unsupported channel counts, rates and bit depths, counts the frames that really decode,
 * and shortens the reader to that count before wrapping it in a SampleSource. A header that claims
 * more frames than decode is noted as damage; none decoded, or more than maxInputFrames, is an
 * error, and on any error the AudioInput is reset. NullAudioWriter accepts samples and only counts
 * them.
 */
#include "AudioInput.h"

#include <FLAC/stream_decoder.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>

namespace ondrel::render
{

namespace
{
    /** Byte offset of the first sample frame in a WAV or AIFF file, or -1 when the
        chunk list does not lead to the sound data.
    */
    juce::int64 findPcmDataStart (const juce::File& file, bool aiff)
    {
        juce::FileInputStream in (file);

        if (in.failedToOpen())
            return -1;

        const auto readSize = [&in, aiff]
        {
            // Chunk sizes are big-endian in AIFF and little-endian in WAV, and they are widened
            // through uint32 so that a size above 2^31 stays positive.
            return static_cast<juce::int64> (static_cast<juce::uint32> (aiff ? in.readIntBigEndian() : in.readInt()));
        };

        in.setPosition (12);   // RIFF/FORM, size, WAVE/AIFF

        while (in.getNumBytesRemaining() >= 8)
        {
            char id[4] = {};

            if (in.read (id, 4) != 4)
                return -1;

            const auto size = readSize();
            const auto body = in.getPosition();
            const juce::String name (id, 4);

            // In WAV the samples begin right at the data chunk's body.
            if (! aiff && name == "data")
                return body;

            if (aiff && name == "SSND")
            {
                const auto offset = static_cast<juce::int64> (static_cast<juce::uint32> (in.readIntBigEndian()));
                // The SSND body opens with a 4-byte offset and a 4-byte block size before the
                // samples, hence 8 plus the offset.
                return body + 8 + offset;
            }

            // Chunk bodies are padded to an even length, so after a 5-byte chunk the next id
            // starts 6 bytes on.
            if (! in.setPosition (body + size + (size & 1)))
                return -1;
        }

        return -1;
    }

    juce::int64 countPcmFrames (const juce::File& file, const juce::AudioFormatReader& reader, bool aiff)
    {
        // Example: stereo 24-bit is 6 bytes a frame, so 600 bytes after the data start count as
        // 100 frames; a zero frame size or no data chunk gives 0.
        const auto bytesPerFrame = static_cast<juce::int64> (reader.numChannels * reader.bitsPerSample / 8);
        const auto start = findPcmDataStart (file, aiff);

        if (bytesPerFrame <= 0 || start < 0 || start > file.getSize())
            return 0;

        return (file.getSize() - start) / bytesPerFrame;
    }

    struct FlacCount
    {
        juce::int64 frames = 0, limit = 0;
    };

    FLAC__StreamDecoderWriteStatus countFlacBlock (const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                   const FLAC__int32* const*, void* context)
    {
        auto& count = *static_cast<FlacCount*> (context);
        // Aborting once the limit is reached saves decoding the rest of a long file; the last
        // block can overshoot, which the min in countFlacFrames trims.
        count.frames += frame->header.blocksize;
        return count.frames < count.limit ? FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE
                                          : FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }

    // Decode errors are ignored, so counting goes on through damaged frames.
    void ignoreFlacError (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

    /** Frames libFLAC decodes from the file, counting up to `limit`. */
    juce::int64 countFlacFrames (const juce::File& file, juce::int64 limit)
    {
        auto* decoder = FLAC__stream_decoder_new();

        if (decoder == nullptr)
            return 0;

        FlacCount count { 0, limit };

        // The stream is decoded only after a successful init; otherwise the count stays 0.
        if (FLAC__stream_decoder_init_file (decoder, file.getFullPathName().toRawUTF8(), countFlacBlock, nullptr,
                                            ignoreFlacError, &count) == FLAC__STREAM_DECODER_INIT_STATUS_OK)
            FLAC__stream_decoder_process_until_end_of_stream (decoder);

        FLAC__stream_decoder_delete (decoder);
        return std::min (count.frames, limit);
    }

    /** Frames libvorbisfile decodes from the file, counting up to `limit`. */
    juce::int64 countVorbisFrames (const juce::File& file, juce::int64 limit)
    {
        OggVorbis_File vorbis;

        if (ov_fopen (file.getFullPathName().toRawUTF8(), &vorbis) != 0)
            return 0;

        juce::int64 frames = 0;
        int section = 0;

        while (frames < limit)
        {
            float** pcm = nullptr;
            // Each call returns at most 4096 frames. OV_HOLE marks a gap in the stream and reading
            // continues past it, while zero means the end and negative values are errors.
            const auto n = ov_read_float (&vorbis, &pcm, 4096, &section);

            if (n == OV_HOLE)
                continue;

            if (n <= 0)
                break;

            frames += n;
        }

        ov_clear (&vorbis);
        return std::min (frames, limit);
    }

    /** Frames the file really holds, decoding it where the format gives no other way. */
    juce::int64 countFrames (const juce::File& file, juce::AudioFormat& format, const juce::AudioFormatReader& reader,
                             juce::int64 limit)
    {
        // The concrete format type chooses the counter: PCM files are counted from their size, and
        // FLAC and Vorbis by decoding them.
        if (dynamic_cast<juce::WavAudioFormat*> (&format) != nullptr)
            return std::min (limit, countPcmFrames (file, reader, false));

        if (dynamic_cast<juce::AiffAudioFormat*> (&format) != nullptr)
            return std::min (limit, countPcmFrames (file, reader, true));

        if (dynamic_cast<juce::FlacAudioFormat*> (&format) != nullptr)
            return countFlacFrames (file, limit);

        if (dynamic_cast<juce::OggVorbisAudioFormat*> (&format) != nullptr)
            return countVorbisFrames (file, limit);

        // a format without a counter of its own: its reader's length, within the limits
        return limit;
    }

    juce::String checkAndMeasure (const juce::File& file, juce::AudioFormat& format, const juce::String& shownAs,
                                  AudioInput& input)
    {
        auto& reader = *input.reader;

        if (reader.numChannels < 1 || reader.numChannels > 2)
            return shownAs + " has " + juce::String (reader.numChannels)
                   + " channels; only mono and stereo can be rendered";

        // Written as a negated range test, so a NaN rate fails as well.
        if (! (reader.sampleRate >= 8000.0 && reader.sampleRate <= 384000.0))
            return shownAs + ": sample rate " + juce::String (reader.sampleRate)
                   + " Hz is not supported (8000 to 384000 Hz)";

        if (reader.bitsPerSample < 1 || reader.bitsPerSample > 64)
            return shownAs + ": " + juce::String (reader.bitsPerSample) + "-bit samples are not supported";

        auto claimed = reader.lengthInSamples;

        // AIFF keeps the frame count in an unsigned 32-bit field that the reader takes as signed
        if (claimed < 0 && dynamic_cast<juce::AiffAudioFormat*> (&format) != nullptr)
            claimed += juce::int64 { 1 } << 32;

        // The limit stops one frame past the maximum, so counting ends early on a longer file yet
        // still reveals that it is too long. A negative claim gives a limit of 0, and an AIFF
        // claim of -1 has already become 4294967295.
        const auto limit = juce::jlimit<juce::int64> (0, maxInputFrames + 1, claimed);
        const auto decoded = countFrames (file, format, reader, limit);

        if (decoded > maxInputFrames)
            return shownAs + " is longer than 24 hours";

        input.claimedLength = claimed;
        input.decodedLength = decoded;

        // A short file is still opened at its decoded length with the damage recorded; only a file
        // with nothing decoded fails.
        if (decoded < claimed)
        {
            input.damage = "damaged file: header claims " + juce::String (claimed) + " frames, "
                           + juce::String (decoded) + " decoded";

            // The wording changes only when nothing decoded at all.
            if (decoded == 0)
                return "cannot read " + shownAs + ": " + input.damage.replace (", 0 decoded", ", none decoded");
        }

        // the reader, too, stops where the data really ends
        reader.lengthInSamples = decoded;
        // The source reads through the shortened reader.
        input.source = SampleSource::fromReader (reader);
        return {};
    }
}

void registerInputFormats (juce::AudioFormatManager& formats)
{
    formats.registerBasicFormats();
}

juce::String openAudioInput (const juce::File& file, juce::AudioFormat& format, const juce::String& shownAs,
                             AudioInput& input)
{
    // Cleared first, so a failed open never leaves a reader from an earlier call.
    input = {};

    // createReaderFor is told to delete the stream itself if opening fails, so release hands over
    // ownership in either case.
    if (auto stream = file.createInputStream())
        input.reader.reset (format.createReaderFor (stream.release(), true));

    if (input.reader == nullptr)
        return "cannot read " + shownAs + ": not a " + format.getFormatName();

    if (auto error = checkAndMeasure (file, format, shownAs, input); error.isNotEmpty())
    {
        input = {};
        return error;
    }

    return {};
}

juce::String openAudioInput (const juce::File& file, const juce::String& shownAs, AudioInput& input)
{
    input = {};
    juce::AudioFormatManager formats;
    registerInputFormats (formats);

    // the first format that takes the header decides
    for (auto* format : formats)
    {
        // canHandleFile goes by the file's extension. A format whose reader cannot open the stream
        // is skipped, but once one opens it, that format's check errors are final.
        if (! format->canHandleFile (file))
            continue;

        if (auto stream = file.createInputStream())
            input.reader.reset (format->createReaderFor (stream.release(), true));

        if (input.reader == nullptr)
            continue;

        if (auto error = checkAndMeasure (file, *format, shownAs, input); error.isNotEmpty())
        {
            input = {};
            return error;
        }

        return {};
    }

    return "cannot read " + shownAs + ": not a WAV, AIFF, FLAC or Ogg Vorbis file";
}

// No output stream behind it; the bit depth is given as 24.
NullAudioWriter::NullAudioWriter (double rate, int channels)
    : juce::AudioFormatWriter (nullptr, "null", rate, static_cast<unsigned int> (channels), 24)
{
}

bool NullAudioWriter::write (const int**, int numSamples)
{
    // Frames are counted and the sample data discarded, and every call reports success.
    framesWritten += numSamples;
    return true;
}

} // namespace ondrel::render
