/*
 * Decodes FLAC and Ogg Vorbis files strictly forward as JUCE readers. The shared base serves
 * readSamples from one decoded block at a time: it asks the subclass for the next block when the
 * current one is used up, and decodes and drops blocks to cover a gap. Each subclass fills block
 * and blockLength from its codec library, FLAC through the decoder's frame callback and Vorbis
 * through ov_read_float. createForwardReader picks the subclass by the format's dynamic type and
 * hands the reader out only when its constructor set a sample rate.
 */
#include "render/core/ForwardReaders.h"

#include <FLAC/stream_decoder.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>

namespace ondrel::render
{

namespace
{
    /** Decoded blocks handed out in order; subclasses decode the next block. */
    class ForwardReader : public juce::AudioFormatReader
    {
    public:
        // The stream is null because each subclass opens the file through its own library.
        explicit ForwardReader (const juce::String& name) : juce::AudioFormatReader (nullptr, name) {}

        bool readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer,
                          juce::int64 startSampleInFile, int numSamples) override
        {
            // A start before the next unread sample fails; the decoder is never rewound.
            if (startSampleInFile < position)
                return false; // never back

            // Each skip consumes at most the rest of one block, so a gap spanning several blocks
            // loops here; a gap that runs past the end of the stream makes skip fail, and the read
            // with it.
            while (position < startSampleInFile)
                if (! skip (startSampleInFile - position))
                    return false;

            for (auto done = 0; done < numSamples;)
            {
                // Decoding happens only once the block is used up, so a read that ends mid-block
                // leaves the rest for the next read.
                if (available() == 0)
                {
                    const auto decoded = decodeBlock();

                    if (decoded < 0)
                        return false;

                    if (decoded == 0)
                    {
                        clear (destSamples, numDestChannels, startOffsetInDestBuffer + done, numSamples - done);
                        return true; // past the end: silence, as JUCE's readers give
                    }
                }

                const auto n = std::min (numSamples - done, available());

                // Raw 32-bit copies: FLAC blocks hold ints in the float buffer's storage, and
                // Vorbis blocks hold floats, which JUCE reads as such because
                // usesFloatingPointData is set. Destination channels beyond the block's channel
                // count are not written.
                for (auto ch = std::min (numDestChannels, block.getNumChannels()); --ch >= 0;)
                    if (destSamples[ch] != nullptr)
                        std::memcpy (destSamples[ch] + startOffsetInDestBuffer + done, block.getReadPointer (ch, blockRead),
                                     static_cast<size_t> (n) * sizeof (int));

                blockRead += n;
                position += n;
                done += n;
            }

            return true;
        }

    protected:
        /** Samples (ints or floats, 32 bits each) of the last decoded block. */
        juce::AudioBuffer<float> block;
        // Samples decoded into block so far; readSamples hands out from blockRead up to it.
        int blockLength = 0;

        /** Decodes the next block into `block` and sets blockLength: the number of
            samples, 0 at the end of the stream, -1 when the decoder failed or stopped
            making progress.
        */
        virtual int decodeNextBlock() = 0;

        /** Decoder calls in a row that may give no samples before the file counts as damaged. */
        static constexpr int maxCallsWithoutSamples = 64;

    private:
        juce::int64 position = 0; // of the next sample handed out
        // Samples of the current block already handed out or skipped.
        int blockRead = 0;

        int available() const noexcept { return blockLength - blockRead; }

        int decodeBlock()
        {
            // Both are zeroed before decoding because the FLAC subclass appends frames after
            // blockLength; a negative result also leaves blockLength at 0, so available() stays 0.
            blockRead = 0;
            blockLength = 0;
            const auto n = decodeNextBlock();
            blockLength = std::max (0, n);
            return n;
        }

        bool skip (juce::int64 count)
        {
            // Returns false at the end of the stream as well as on failure, since either leaves
            // nothing to skip.
            if (available() == 0 && decodeBlock() <= 0)
                return false;

            // Example: with 10000 samples to skip and 4096 left in the block, those 4096 are
            // consumed and the caller loops for the rest.
            const auto n = static_cast<int> (std::min<juce::int64> (count, available()));
            blockRead += n;
            position += n;
            return true;
        }

        static void clear (int* const* dest, int channels, int offset, int count)
        {
            for (auto ch = channels; --ch >= 0;)
                if (dest[ch] != nullptr)
                    std::fill (dest[ch] + offset, dest[ch] + offset + count, 0);
        }
    };

    //==============================================================================
    /** libFLAC's stream decoder, one frame at a time; samples as left-justified 32-bit integers. */
    class ForwardFlacReader : public ForwardReader
    {
    public:
        explicit ForwardFlacReader (const juce::File& file) : ForwardReader ("FLAC file"),
                                                              decoder (FLAC__stream_decoder_new())
        {
            // Both stay 0 if the decoder cannot be created or initialised, which
            // createForwardReader takes as a file it cannot open.
            lengthInSamples = 0;
            sampleRate = 0;

            if (decoder == nullptr
                || FLAC__stream_decoder_init_file (decoder, file.getFullPathName().toRawUTF8(), onFrame, onMetadata, onError, this)
                       != FLAC__STREAM_DECODER_INIT_STATUS_OK)
                return;

            FLAC__stream_decoder_process_until_end_of_metadata (decoder);

            // no length in the header: count the frames, then start again
            if (lengthInSamples == 0 && sampleRate > 0)
            {
                counting = true;
                FLAC__stream_decoder_process_until_end_of_stream (decoder);
                counting = false;
                // Resetting rewinds to the start, and reading the metadata again runs useMetadata,
                // which puts the header's zero length back; so the count is kept aside and
                // restored afterwards.
                const auto counted = lengthInSamples;
                FLAC__stream_decoder_reset (decoder);
                FLAC__stream_decoder_process_until_end_of_metadata (decoder);
                lengthInSamples = counted;
            }
        }

        ~ForwardFlacReader() override
        {
            if (decoder != nullptr)
                FLAC__stream_decoder_delete (decoder);
        }

    protected:
        int decodeNextBlock() override
        {
            // A call to process_single may return without any samples (a metadata block, say), so
            // it is repeated up to maxCallsWithoutSamples times before the stream counts as stuck.
            for (auto call = 0; call < maxCallsWithoutSamples; ++call)
            {
                if (FLAC__stream_decoder_get_state (decoder) == FLAC__STREAM_DECODER_END_OF_STREAM)
                    return 0;

                if (! FLAC__stream_decoder_process_single (decoder))
                    return -1;

                if (blockLength > 0)
                    return blockLength;
            }

            return -1;
        }

    private:
        FLAC__StreamDecoder* decoder;
        // Set only while the constructor counts frames; useFrame then adds up their lengths and
        // stores nothing.
        bool counting = false;

        void useMetadata (const FLAC__StreamMetadata_StreamInfo& info)
        {
            // as JUCE's reader takes them (its length a 32-bit count)
            sampleRate = info.sample_rate;
            bitsPerSample = info.bits_per_sample;
            lengthInSamples = static_cast<unsigned int> (info.total_samples);
            numChannels = info.channels;
        }

        void useFrame (const FLAC__int32* const buffer[], int numSamples)
        {
            if (counting)
            {
                lengthInSamples += numSamples;
                return;
            }

            // one decoder call may hand over more than one frame (after a lost frame, say): keep them all
            const auto start = blockLength;

            // The buffer is resized, keeping its samples, only when the appended frames would not
            // fit or the channel count differs.
            if (start + numSamples > block.getNumSamples() || static_cast<int> (numChannels) != block.getNumChannels())
                block.setSize (static_cast<int> (numChannels), start + numSamples, true, false, true);

            // Left-justifies each sample in 32 bits: for 16-bit audio the shift is 16, so 0x1234
            // becomes 0x12340000. The value is shifted as unsigned, so negative samples shift
            // without signed overflow.
            const auto shift = 32 - static_cast<int> (bitsPerSample);

            for (auto ch = 0; ch < static_cast<int> (numChannels); ++ch)
            {
                const auto* source = buffer[ch];

                // A missing channel buffer takes the nearest lower channel's samples; with none
                // below it, the channel is left as it is.
                for (auto n = ch; source == nullptr && n > 0;)
                    source = buffer[--n];

                if (source == nullptr)
                    continue;

                auto* dest = reinterpret_cast<int*> (block.getWritePointer (ch)) + start;

                for (auto i = 0; i < numSamples; ++i)
                    dest[i] = static_cast<int> (static_cast<juce::uint32> (source[i]) << shift);
            }

            blockLength = start + numSamples;
        }

        static FLAC__StreamDecoderWriteStatus onFrame (const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                       const FLAC__int32* const buffer[], void* self)
        {
            static_cast<ForwardFlacReader*> (self)->useFrame (buffer, static_cast<int> (frame->header.blocksize));
            return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
        }

        static void onMetadata (const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* self)
        {
            if (metadata->type == FLAC__METADATA_TYPE_STREAMINFO)
                static_cast<ForwardFlacReader*> (self)->useMetadata (metadata->data.stream_info);
        }

        // Decoding errors are not recorded here; a decoder that stops giving samples is caught by
        // decodeNextBlock's call limit.
        static void onError (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}
    };

    //==============================================================================
    /** libvorbisfile, one packet at a time; samples as floats. */
    class ForwardVorbisReader : public ForwardReader
    {
    public:
        explicit ForwardVorbisReader (const juce::File& file) : ForwardReader ("Ogg-Vorbis file")
        {
            // Blocks hold floats, so JUCE reads the ints that readSamples copies as float bits.
            usesFloatingPointData = true;
            sampleRate = 0;
            // ov_fopen returns 0 on success; opened also decides whether the destructor clears the
            // handle.
            opened = ov_fopen (file.getFullPathName().toRawUTF8(), &vorbis) == 0;

            if (! opened)
                return;

            // as JUCE's reader takes them (its length a 32-bit count)
            const auto* info = ov_info (&vorbis, -1);
            lengthInSamples = static_cast<juce::uint32> (ov_pcm_total (&vorbis, -1));
            numChannels = static_cast<unsigned int> (info->channels);
            bitsPerSample = 16;
            sampleRate = static_cast<double> (info->rate);
        }

        ~ForwardVorbisReader() override
        {
            if (opened)
                ov_clear (&vorbis);
        }

    protected:
        int decodeNextBlock() override
        {
            for (auto call = 0; call < maxCallsWithoutSamples; ++call)
            {
                float** pcm = nullptr;
                int section = 0;
                // Asks for at most 4096 samples per channel; pcm then points at the decoder's own
                // per-channel buffers, which last until the next call.
                const auto n = static_cast<int> (ov_read_float (&vorbis, &pcm, 4096, &section));

                if (n == OV_HOLE)
                    continue; // a gap in the stream: go on after it

                // 0 is the end of the stream; any other negative code is a failure.
                if (n <= 0)
                    return n == 0 ? 0 : -1;

                // In a chained stream the current section may have fewer channels than the first
                // one; only those channels are copied.
                const auto channels = std::min (static_cast<int> (numChannels), ov_info (&vorbis, -1)->channels);
                block.setSize (static_cast<int> (numChannels), n, false, true, true);

                for (auto ch = 0; ch < channels; ++ch)
                    block.copyFrom (ch, 0, pcm[ch], n);

                blockLength = n;
                return n;
            }

            return -1;
        }

    private:
        OggVorbis_File vorbis {};
        bool opened = false;
    };
} // namespace

bool hasForwardReader (juce::AudioFormat& format)
{
    return dynamic_cast<juce::FlacAudioFormat*> (&format) != nullptr
        || dynamic_cast<juce::OggVorbisAudioFormat*> (&format) != nullptr;
}

std::unique_ptr<juce::AudioFormatReader> createForwardReader (const juce::File& file, juce::AudioFormat& format)
{
    std::unique_ptr<juce::AudioFormatReader> reader;

    if (dynamic_cast<juce::FlacAudioFormat*> (&format) != nullptr)
        reader = std::make_unique<ForwardFlacReader> (file);
    else if (dynamic_cast<juce::OggVorbisAudioFormat*> (&format) != nullptr)
        reader = std::make_unique<ForwardVorbisReader> (file);

    // A sample rate still at 0 means the constructor could not open the file as that format.
    if (reader != nullptr && reader->sampleRate > 0)
        return reader;

    return nullptr;
}

} // namespace ondrel::render
