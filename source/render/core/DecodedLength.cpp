#include "render/core/DecodedLength.h"

#include <FLAC/stream_decoder.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>

namespace ondrel::render
{

namespace
{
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
} // namespace

bool isMp3 (juce::AudioFormat& format)
{
    return dynamic_cast<juce::MP3AudioFormat*> (&format) != nullptr;
}

juce::int64 countDecodedFrames (const juce::File& file, juce::AudioFormat& format, juce::int64 limit)
{
    if (dynamic_cast<juce::FlacAudioFormat*> (&format) != nullptr)
        return countFlacFrames (file, limit);

    if (dynamic_cast<juce::OggVorbisAudioFormat*> (&format) != nullptr)
        return countVorbisFrames (file, limit);

    if (isMp3 (format))
        return countMp3Frames (file, format, limit);

    return limit;
}

} // namespace ondrel::render
