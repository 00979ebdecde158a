#include "render/core/AudioInput.h"

#include "render/core/ForwardReaders.h"

#include <FLAC/stream_decoder.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>

namespace ondrel::render
{

namespace
{
    enum class Container
    {
        other,
        wav,
        aiff
    };

    bool isMp3 (juce::AudioFormat& format)
    {
        return dynamic_cast<juce::MP3AudioFormat*> (&format) != nullptr;
    }

    Container containerOf (juce::AudioFormat& format)
    {
        if (dynamic_cast<juce::WavAudioFormat*> (&format) != nullptr)
            return Container::wav;

        if (dynamic_cast<juce::AiffAudioFormat*> (&format) != nullptr)
            return Container::aiff;

        return Container::other;
    }

    /** The chunk list of a WAV or AIFF file, walked before the format's reader sees it. */
    struct ChunkScan
    {
        juce::int64 dataStart = -1; // file offset of the first sample frame
        juce::String damage;        // why the file cannot be trusted, if it cannot
    };

    /** Every chunk but the sound data must lie inside the file, and the counted
        records of cue, marker and comment chunks must fit in their chunk: the
        readers loop over those counts and allocate by those sizes unchecked.
    */
    ChunkScan scanChunks (const juce::File& file, Container container)
    {
        ChunkScan scan;
        juce::FileInputStream in (file);
        const auto aiff = container == Container::aiff;
        char magic[12] = {};

        if (in.failedToOpen() || in.read (magic, 12) != 12)
            return scan;

        const auto is = [] (const char* bytes, const char* id) { return std::memcmp (bytes, id, 4) == 0; };
        const auto known = aiff ? is (magic, "FORM") && (is (magic + 8, "AIFF") || is (magic + 8, "AIFC"))
                                : (is (magic, "RIFF") || is (magic, "RF64")) && is (magic + 8, "WAVE");

        if (! known)
            return scan; // the reader refuses it

        const auto fileSize = in.getTotalLength();
        const auto readU32 = [&in, aiff] { return static_cast<juce::int64> (static_cast<juce::uint32> (aiff ? in.readIntBigEndian() : in.readInt())); };
        const auto readU16 = [&in, aiff] { return static_cast<juce::int64> (static_cast<juce::uint16> (aiff ? in.readShortBigEndian() : in.readShort())); };

        for (juce::int64 position = 12; position + 8 <= fileSize;)
        {
            char id[4] = {};
            in.setPosition (position);
            in.read (id, 4);
            const auto size = readU32();
            const auto body = position + 8;
            const auto fits = body + size <= fileSize;

            juce::String name;

            for (auto c : id)
                name << (c >= 0x20 && c < 0x7f ? juce::String::charToString (c) : juce::String ("?"));

            if (aiff ? is (id, "SSND") : is (id, "data"))
            {
                scan.dataStart = aiff ? body + 8 + readU32() : body;

                if (! fits)
                    return scan; // cut short: rendered as far as it holds frames
            }
            else if (! fits)
            {
                scan.damage = "damaged file: its " + name.quoted() + " chunk runs past the end of the file";
                return scan;
            }
            else
            {
                // smallest record of each counted chunk, and where its count sits
                const auto recordBytes = aiff ? (is (id, "MARK") ? 8 : is (id, "COMT") ? 8
                                                                                       : 0)
                                              : (is (id, "cue ") ? 24 : 0);

                if (recordBytes > 0)
                {
                    const auto countBytes = aiff ? 2 : 4;
                    const auto count = size >= countBytes ? (aiff ? readU16() : readU32()) : 0;

                    if (count * recordBytes > size - countBytes)
                    {
                        scan.damage = "damaged file: its " + name.quoted() + " chunk is shorter than the entries it lists";
                        return scan;
                    }
                }
            }

            position = body + size + (size & 1);
        }

        return scan;
    }

    juce::int64 countPcmFrames (const juce::File& file, const juce::AudioFormatReader& reader, juce::int64 dataStart)
    {
        const auto bytesPerFrame = static_cast<juce::int64> (reader.numChannels * reader.bitsPerSample / 8);

        if (bytesPerFrame <= 0 || dataStart < 0 || dataStart > file.getSize())
            return 0;

        return (file.getSize() - dataStart) / bytesPerFrame;
    }

    struct FlacCount
    {
        juce::int64 frames = 0, limit = 0;
    };

    FLAC__StreamDecoderWriteStatus countFlacBlock (const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                   const FLAC__int32* const*, void* context)
    {
        auto& count = *static_cast<FlacCount*> (context);
        count.frames += frame->header.blocksize;
        return count.frames < count.limit ? FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE
                                          : FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }

    void ignoreFlacError (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

    /** Frames libFLAC decodes from the file, counting up to `limit`. */
    juce::int64 countFlacFrames (const juce::File& file, juce::int64 limit)
    {
        auto* decoder = FLAC__stream_decoder_new();

        if (decoder == nullptr)
            return 0;

        FlacCount count { 0, limit };

        if (FLAC__stream_decoder_init_file (decoder, file.getFullPathName().toRawUTF8(), countFlacBlock, nullptr,
                                            ignoreFlacError, &count)
            == FLAC__STREAM_DECODER_INIT_STATUS_OK)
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

    /** Frames JUCE's MP3 decoder gives, counting up to `limit`. Its length is only an
        estimate (from the file size, or a VBR header's frame count), so the decoded
        length replaces it whichever is larger. Every decoded frame holds a multiple of
        192 samples (384, 576 or 1152), so a read of 192 is either whole or empty.
    */
    juce::int64 countMp3Frames (const juce::File& file, juce::AudioFormat& format, juce::int64 limit)
    {
        auto stream = file.createInputStream();

        if (stream == nullptr)
            return 0;

        std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (stream.release(), true));

        if (reader == nullptr)
            return 0;

        constexpr int step = 192;
        float left[step], right[step];
        int* channels[] = { reinterpret_cast<int*> (left), reinterpret_cast<int*> (right) };
        juce::int64 frames = 0;

        while (frames < limit && reader->readSamples (channels, 2, 0, frames, step))
            frames += step;

        return std::min (frames, limit);
    }

    /** Frames the file really holds, decoding it where the format gives no other way;
        `scan` is the chunk scan of a WAV or AIFF file.
    */
    juce::int64 countFrames (const juce::File& file, juce::AudioFormat& format, const juce::AudioFormatReader& reader,
                             const ChunkScan& scan, juce::int64 limit)
    {
        if (containerOf (format) != Container::other)
            return std::min (limit, countPcmFrames (file, reader, scan.dataStart));

        if (dynamic_cast<juce::FlacAudioFormat*> (&format) != nullptr)
            return countFlacFrames (file, limit);

        if (dynamic_cast<juce::OggVorbisAudioFormat*> (&format) != nullptr)
            return countVorbisFrames (file, limit);

        if (isMp3 (format))
            return countMp3Frames (file, format, limit);

        // a format without a counter of its own: its reader's length, within the limits
        return limit;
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

    juce::String checkAndMeasure (const juce::File& file, juce::AudioFormat& format, const ChunkScan& scan,
                                  const juce::String& shownAs, OpenedInput& input)
    {
        auto& reader = *input.reader;

        if (reader.numChannels < 1 || reader.numChannels > 2)
            return shownAs + " has " + juce::String (reader.numChannels)
                 + " channels; only mono and stereo can be rendered";

        if (! (reader.sampleRate >= 8000.0 && reader.sampleRate <= 384000.0))
            return shownAs + ": sample rate " + juce::String (reader.sampleRate)
                 + " Hz is not supported (8000 to 384000 Hz)";

        if (reader.bitsPerSample < 1 || reader.bitsPerSample > 64)
            return shownAs + ": " + juce::String (reader.bitsPerSample) + "-bit samples are not supported";

        auto claimed = reader.lengthInSamples;

        // AIFF keeps the frame count in an unsigned 32-bit field that the reader takes as signed
        if (claimed < 0 && containerOf (format) == Container::aiff)
            claimed += juce::int64 { 1 } << 32;

        // an MP3 reader's length is an estimate, not a claim: what decodes counts
        if (isMp3 (format))
            claimed = maxInputFrames + 1;

        const auto limit = juce::jlimit<juce::int64> (0, maxInputFrames + 1, claimed);
        const auto decoded = countFrames (file, format, reader, scan, limit);

        if (isMp3 (format))
            claimed = decoded;

        if (decoded > maxInputFrames)
            return shownAs + " is longer than 24 hours";

        input.claimedLength = claimed;
        input.decodedLength = decoded;

        if (decoded < claimed)
        {
            input.damage = "damaged file: header claims " + juce::String (claimed) + " frames, "
                         + juce::String (decoded) + " decoded";

            if (decoded == 0)
                return "cannot read " + shownAs + ": " + input.damage.replace (", 0 decoded", ", none decoded");
        }

        // the reader, too, stops where the data really ends
        reader.lengthInSamples = decoded;
        input.source = SampleSource::fromReader (reader);
        return {};
    }
} // namespace

void registerInputFormats (juce::AudioFormatManager& formats)
{
    formats.registerBasicFormats();
}

namespace
{
    /** Opens the file as this format: an empty error, or why it is damaged or not of the format (error set). */
    bool openAs (const juce::File& file, juce::AudioFormat& format, const juce::String& shownAs, OpenedInput& input)
    {
        const auto scan = scanChunks (file, containerOf (format));

        if (scan.damage.isNotEmpty())
        {
            input.error = "cannot read " + shownAs + ": " + scan.damage;
            return true;
        }

        input.reader = createReader (file, format);

        if (input.reader == nullptr)
            return false;

        input.error = checkAndMeasure (file, format, scan, shownAs, input);
        return true;
    }

    juce::String checkFile (const juce::File& file, const juce::String& shownAs)
    {
        if (! file.exists())
            return "cannot open " + shownAs + ": no such file";

        if (file.isDirectory())
            return shownAs + " is a folder, not an audio file";

        if (! file.hasReadAccess())
            return "cannot open " + shownAs + ": permission denied";

        return {};
    }

    void openAsAnyFormat (const juce::File& file, const juce::String& shownAs, OpenedInput& input)
    {
        juce::AudioFormatManager formats;
        registerInputFormats (formats);

        // the first format that takes the header decides
        for (auto* format : formats)
            if (format->canHandleFile (file) && openAs (file, *format, shownAs, input))
                return;

        input.error = "cannot read " + shownAs + ": not a WAV, AIFF, FLAC, Ogg Vorbis or MP3 file";
    }
} // namespace

OpenedInput openInput (const juce::File& file, const juce::String& shownAs, juce::AudioFormat* format)
{
    OpenedInput input;
    input.error = checkFile (file, shownAs);

    if (input.error.isNotEmpty())
        return input;

    if (format == nullptr)
        openAsAnyFormat (file, shownAs, input);
    else if (! openAs (file, *format, shownAs, input))
        input.error = "cannot read " + shownAs + ": not a " + format->getFormatName();

    if (input.error.isNotEmpty())
    {
        auto error = input.error;
        input = {};
        input.error = error;
    }

    return input;
}

} // namespace ondrel::render
