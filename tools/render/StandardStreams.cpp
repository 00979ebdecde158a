/*
 * Connects rendering to standard input and output, neither of which can seek. Input is drained
 * into an unnamed temporary file, reopened through /proc/self/fd, and offered to each registered
 * format until one reader accepts it. Output goes through WAV or FLAC writers that put their
 * headers first, computed from the known length. Their bytes pass through a buffered descriptor
 * sink whose first error sticks. renderToStandardOutput creates such a writer, renders into it,
 * and always ends it through finishStandardOutputWriter, which makes the last flush and turns a
 * stuck errno into a message.
 */
#include "StandardStreams.h"

#include "AudioInput.h"
#include "RenderFile.h"
#include "SafeFile.h"

#include <FLAC/stream_encoder.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace ondrel::render
{

namespace
{
    /** Buffered writes to a file descriptor; the first failure sticks. */
    class DescriptorSink
    {
    public:
        // The buffer is reserved once; write() keeps it at or below capacity, so appends never
        // reallocate.
        explicit DescriptorSink (int descriptor) : fd (descriptor) { buffer.reserve (capacity); }

        // Flushes first when the new bytes would overflow the buffer. It then writes a block of
        // capacity or more straight through, or appends a smaller one. E.g. with 60 KiB held, a 10
        // KiB write flushes the 60 KiB and buffers the 10 KiB.
        bool write (const void* data, size_t size)
        {
            const auto* bytes = static_cast<const char*> (data);

            if (buffer.size() + size > capacity && ! flush())
                return false;

            if (size >= capacity)
                return writeAll (bytes, size);

            buffer.insert (buffer.end(), bytes, bytes + size);
            // Returns false whenever an earlier write failed, even though these bytes were only
            // buffered.
            return error == 0;
        }

        // The buffer is cleared even when the write fails; the error stays set, so every later
        // write and flush also fails.
        bool flush()
        {
            const auto ok = writeAll (buffer.data(), buffer.size());
            buffer.clear();
            return ok;
        }

        int getError() const noexcept { return error; }

    private:
        static constexpr size_t capacity = 1 << 16;
        int fd;
        int error = 0;
        std::vector<char> buffer;

        // Loops because write() may take fewer bytes than asked, and retries on EINTR. A zero
        // return is recorded as EIO so the loop cannot spin. Once error is set, every call returns
        // false without writing.
        bool writeAll (const char* data, size_t size)
        {
            while (size > 0 && error == 0)
            {
                const auto n = ::write (fd, data, size);

                if (n < 0 && errno == EINTR)
                    continue;

                if (n <= 0)
                    error = n < 0 ? errno : EIO;
                else
                {
                    data += n;
                    size -= static_cast<size_t> (n);
                }
            }

            return error == 0;
        }
    };

    /** Writers onto standard output share this: the sink and how it ended. */
    class StandardOutputWriter : public juce::AudioFormatWriter
    {
    public:
        // No stream is handed to the base class: all bytes go through the sink to descriptor 1.
        // The bit depth is fixed at 24.
        StandardOutputWriter (const juce::String& name, double rate, int channels)
            : juce::AudioFormatWriter (nullptr, name, rate, static_cast<unsigned int> (channels), 24)
        {
        }

        /** Writes what is still held back; false if any write failed. */
        virtual bool end() { return sink.flush(); }

        int getError() const noexcept { return sink.getError(); }

    protected:
        DescriptorSink sink { STDOUT_FILENO };
    };

    // Appends the low `bytes` bytes of value, least significant first; 16 with 2 bytes gives 0x10
    // 0x00.
    void putLittleEndian (std::vector<unsigned char>& out, juce::uint32 value, int bytes)
    {
        for (auto i = 0; i < bytes; ++i)
            out.push_back (static_cast<unsigned char> ((value >> (8 * i)) & 0xff));
    }

    class StreamingWavWriter final : public StandardOutputWriter
    {
    public:
        // Builds the 44-byte canonical header from the length known beforehand, because the sizes
        // cannot be patched later on a stream that does not seek.
        StreamingWavWriter (double rate, int channels, juce::int64 length)
            : StandardOutputWriter ("WAV file", rate, channels)
        {
            constexpr juce::uint64 unknownSize = 0xffffffff;
            const auto blockAlign = static_cast<juce::uint32> (channels * 3);
            // A negative length counts as 0. E.g. 1000 stereo frames give blockAlign 6, 6000 data
            // bytes and a RIFF size of 6036.
            const auto dataBytes = static_cast<juce::uint64> (juce::jmax (juce::int64 { 0 }, length)) * blockAlign;
            // The 36 is the bytes after the RIFF size field other than the samples. When the total
            // reaches 32 bits, both size fields become 0xffffffff.
            const auto fits = dataBytes + 36 < unknownSize;
            const auto riffSize = static_cast<juce::uint32> (fits ? dataBytes + 36 : unknownSize);
            const auto dataSize = static_cast<juce::uint32> (fits ? dataBytes : unknownSize);

            std::vector<unsigned char> header;
            const auto tag = [&header] (const char* text) { header.insert (header.end(), text, text + 4); };
            tag ("RIFF");
            putLittleEndian (header, riffSize, 4);
            tag ("WAVE");
            tag ("fmt ");
            putLittleEndian (header, 16, 4);
            putLittleEndian (header, 1, 2); // integer PCM
            putLittleEndian (header, static_cast<juce::uint32> (channels), 2);
            // The rate is truncated to a whole number here and in the byte rate below.
            putLittleEndian (header, static_cast<juce::uint32> (rate), 4);
            putLittleEndian (header, static_cast<juce::uint32> (rate) * blockAlign, 4);
            putLittleEndian (header, blockAlign, 2);
            putLittleEndian (header, 24, 2);
            tag ("data");
            putLittleEndian (header, dataSize, 4);
            // A failure here is not checked; it sticks in the sink and surfaces at end().
            sink.write (header.data(), header.size());
        }

        bool write (const int** samples, int numSamples) override
        {
            frame.resize (static_cast<size_t> (numSamples) * numChannels * 3);
            auto* out = frame.data();

            // Interleaves frame by frame, three little-endian bytes per sample; e.g. 0x12345600
            // becomes 0x123456, written as 56 34 12.
            for (auto i = 0; i < numSamples; ++i)
                for (unsigned int ch = 0; ch < numChannels; ++ch)
                {
                    // left-justified 32-bit in, the top three bytes out
                    const auto value = static_cast<juce::uint32> (samples[ch][i]) >> 8;
                    *out++ = static_cast<unsigned char> (value & 0xff);
                    *out++ = static_cast<unsigned char> ((value >> 8) & 0xff);
                    *out++ = static_cast<unsigned char> ((value >> 16) & 0xff);
                }

            return sink.write (frame.data(), frame.size());
        }

    private:
        std::vector<unsigned char> frame;
    };

    class StreamingFlacWriter final : public StandardOutputWriter
    {
    public:
        // If the encoder cannot be allocated or its stream cannot be initialised, ok stays false.
        // isValid() then reports it and createStandardOutputWriter returns null.
        StreamingFlacWriter (double rate, int channels, juce::int64 length)
            : StandardOutputWriter ("FLAC file", rate, channels),
              encoder (FLAC__stream_encoder_new())
        {
            if (encoder == nullptr)
                return;

            FLAC__stream_encoder_set_channels (encoder, static_cast<unsigned> (channels));
            FLAC__stream_encoder_set_bits_per_sample (encoder, 24);
            FLAC__stream_encoder_set_sample_rate (encoder, static_cast<unsigned> (rate));
            // A negative length counts as 0.
            FLAC__stream_encoder_set_total_samples_estimate (encoder, static_cast<FLAC__uint64> (juce::jmax (juce::int64 { 0 }, length)));
            // no seek and no tell: the encoder writes STREAMINFO once, up front
            ok = FLAC__stream_encoder_init_stream (encoder, writeCallback, nullptr, nullptr, nullptr, this)
              == FLAC__STREAM_ENCODER_INIT_STATUS_OK;
        }

        ~StreamingFlacWriter() override
        {
            if (encoder != nullptr)
                FLAC__stream_encoder_delete (encoder);
        }

        bool isValid() const noexcept { return ok; }

        // libFLAC takes right-justified samples in one array per channel. Each left-justified
        // value is therefore shifted down 8 bits into that channel's buffer; e.g. 0x12345600
        // becomes 0x123456.
        bool write (const int** samples, int numSamples) override
        {
            if (! ok)
                return false;

            for (unsigned int ch = 0; ch < numChannels; ++ch)
            {
                shifted[ch].resize (static_cast<size_t> (numSamples));

                for (auto i = 0; i < numSamples; ++i)
                    shifted[ch][static_cast<size_t> (i)] = samples[ch][i] >> 8;

                pointers[ch] = shifted[ch].data();
            }

            return FLAC__stream_encoder_process (encoder, pointers, static_cast<unsigned> (numSamples)) != 0;
        }

        // Finishing the encoder pushes its last frames through writeCallback into the sink before
        // the sink's own flush. Clearing ok means a second end() does not finish again and any
        // later write() fails.
        bool end() override
        {
            const auto finished = ok && FLAC__stream_encoder_finish (encoder) != 0;
            ok = false;
            return StandardOutputWriter::end() && finished;
        }

    private:
        FLAC__StreamEncoder* encoder;
        bool ok = false;
        // One buffer and one pointer per channel, sized for at most two channels.
        std::vector<FLAC__int32> shifted[2];
        const FLAC__int32* pointers[2] {};

        // libFLAC passes each chunk of encoded bytes here, with the writer as client data. A sink
        // failure is reported as fatal, so encoding stops.
        static FLAC__StreamEncoderWriteStatus writeCallback (const FLAC__StreamEncoder*, const FLAC__byte buffer[], size_t bytes,
                                                             unsigned, unsigned, void* self)
        {
            return static_cast<StreamingFlacWriter*> (self)->sink.write (buffer, bytes)
                     ? FLAC__STREAM_ENCODER_WRITE_STATUS_OK
                     : FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
        }
    };

    /** An unnamed file in the temporary folder, or -1. */
    int createUnnamedFile()
    {
        const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory);
        // O_TMPFILE opens a file with no name inside the folder, so nothing is left on disk
        // however the process ends.
        const auto fd = ::open (folder.getFullPathName().toRawUTF8(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);

        if (fd >= 0)
            return fd;

        // a file system without O_TMPFILE: a named file, unlinked at once
        auto pattern = folder.getChildFile ("ondrel-render-stdin-XXXXXX").getFullPathName().toStdString();
        // mkstemp fills in the XXXXXX in place, so it needs a writable buffer.
        const auto named = ::mkstemp (pattern.data());

        // Unlinking at once leaves only the open descriptor, as O_TMPFILE would.
        if (named >= 0)
            ::unlink (pattern.c_str());

        return named;
    }

    /** The path that opens the descriptor's file again, for the decoders. */
    juce::File pathOf (int fd)
    {
        // On Linux, /proc/self/fd/N opens the descriptor's file again even though it has no name.
        return juce::File ("/proc/self/fd/" + juce::String (fd));
    }
} // namespace

bool isStandardStream (const juce::String& argument) noexcept
{
    return argument == "-";
}

StandardInput::~StandardInput()
{
    // Closing the last descriptor releases the unnamed file.
    if (fd >= 0)
        ::close (fd);
}

// Reads standard input in 64 KiB chunks until end of file, retrying interrupted reads, and writes
// them into the unnamed file through a DescriptorSink.
juce::String StandardInput::copyToTemporaryFile()
{
    fd = createUnnamedFile();

    if (fd < 0)
        return "cannot buffer standard input: " + SafeOutputFile::describeError (errno);

    DescriptorSink copy (fd);
    std::vector<char> chunk (1 << 16);

    for (;;)
    {
        const auto n = ::read (STDIN_FILENO, chunk.data(), chunk.size());

        if (n < 0 && errno == EINTR)
            continue;

        if (n < 0)
            return "cannot read standard input: " + SafeOutputFile::describeError (errno);

        if (n == 0)
            break;

        // A failed write ends the copy; the flush below then returns false and reports the stuck
        // error.
        if (! copy.write (chunk.data(), static_cast<size_t> (n)))
            break;
    }

    if (! copy.flush())
        return "cannot buffer standard input: " + SafeOutputFile::describeError (copy.getError());

    return {};
}

juce::String StandardInput::read (const juce::String& shownAs)
{
    // The whole copy is made first so that each probe can open it again from the start.
    if (auto error = copyToTemporaryFile(); error.isNotEmpty())
        return error;

    // Empty input is refused before any probing, with its own message.
    if (getFile().getSize() == 0)
        return "cannot read " + shownAs + ": nothing came in";

    registerInputFormats (formats);

    // the first format whose reader takes the data decides, as the extension does for a file
    for (auto* candidate : formats)
    {
        // Each candidate gets a fresh stream over the copy. With the true argument,
        // createReaderFor takes ownership of the stream whether or not it succeeds. The probe
        // reader is dropped; only the format is kept.
        std::unique_ptr<juce::AudioFormatReader> probe;

        if (auto stream = getFile().createInputStream())
            probe.reset (candidate->createReaderFor (stream.release(), true));

        if (probe != nullptr)
        {
            format = candidate;
            return {};
        }
    }

    return "cannot read " + shownAs + ": not a WAV, AIFF, FLAC, Ogg Vorbis or MP3 stream";
}

// Usable only after read() has created the copy, and only while this object keeps fd open.
juce::File StandardInput::getFile() const
{
    return pathOf (fd);
}

RenderOutcome renderToStandardOutput (const FileTask& task, SampleSource& source, const RenderOptions& options,
                                      RenderResult& result)
{
    // Null means the format is neither "wav" nor "flac", or the FLAC encoder refused this setup;
    // the message then names the rate.
    auto writer = createStandardOutputWriter (task.format, source.sampleRate, source.numChannels, source.lengthInSamples);

    if (writer == nullptr)
        return RenderOutcome::failure ("cannot write standard output: " + task.format.toUpperCase() + " does not take "
                                       + juce::String (source.sampleRate) + " Hz");

    auto outcome = render (source, *writer, options, result);

    // The writer is finished even after a failed render. A write error on standard output takes
    // the place of the render's own outcome.
    if (auto writeError = finishStandardOutputWriter (std::move (writer)); writeError.isNotEmpty())
        return RenderOutcome::failure (writeError);

    if (outcome == RenderOutcome::Kind::failed)
        outcome.message += " while rendering " + task.inputName;

    return outcome;
}

juce::String checkStandardOutputTakesAudio()
{
    // Audio bytes are refused on a terminal; files and pipes are accepted.
    if (isatty (STDOUT_FILENO) != 0)
        return "standard output (-) is a terminal: send it to a file or a pipe";

    return {};
}

std::unique_ptr<juce::AudioFormatWriter> createStandardOutputWriter (const juce::String& format, double sampleRate,
                                                                     int numChannels, juce::int64 lengthInSamples)
{
    // Formats are matched exactly and in lower case.
    if (format == "flac")
    {
        auto writer = std::make_unique<StreamingFlacWriter> (sampleRate, numChannels, lengthInSamples);
        return writer->isValid() ? std::move (writer) : nullptr;
    }

    if (format == "wav")
        return std::make_unique<StreamingWavWriter> (sampleRate, numChannels, lengthInSamples);

    return nullptr;
}

// A writer that was not made here is treated as finished. For writers made here, end() does the
// last flush, and the stuck errno becomes the message. The writer, and with it any FLAC encoder,
// is destroyed on return.
juce::String finishStandardOutputWriter (std::unique_ptr<juce::AudioFormatWriter> writer)
{
    auto* own = dynamic_cast<StandardOutputWriter*> (writer.get());

    if (own == nullptr || own->end())
        return {};

    return "cannot write standard output: " + SafeOutputFile::describeError (own->getError());
}

} // namespace ondrel::render
