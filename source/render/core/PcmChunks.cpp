#include "render/core/PcmChunks.h"

#include <cstring>

namespace ondrel::render
{

namespace
{
    bool is (const char* bytes, const char* id)
    {
        return std::memcmp (bytes, id, 4) == 0;
    }

    /** A chunk's header: its id, the size it claims and where its body starts. */
    struct Chunk
    {
        char id[4] = {};
        juce::int64 size = 0, body = 0;

        /** The id as text, with '?' for what cannot be shown. */
        juce::String name() const
        {
            juce::String text;

            for (auto c : id)
                text << (c >= 0x20 && c < 0x7f ? juce::String::charToString (c) : juce::String ("?"));

            return text.quoted();
        }
    };

    /** Reads a WAV (little-endian) or an AIFF (big-endian) file's chunks. */
    class ChunkWalker
    {
    public:
        ChunkWalker (const juce::File& file, bool isAiff)
            : in (file),
              aiff (isAiff)
        {
        }

        /** True when the file starts as a RIFF/RF64 WAVE or a FORM AIFF/AIFC does. */
        bool hasKnownHeader()
        {
            char magic[12] = {};

            if (in.failedToOpen() || in.read (magic, 12) != 12)
                return false;

            return aiff ? is (magic, "FORM") && (is (magic + 8, "AIFF") || is (magic + 8, "AIFC"))
                        : (is (magic, "RIFF") || is (magic, "RF64")) && is (magic + 8, "WAVE");
        }

        juce::int64 fileSize() { return in.getTotalLength(); }

        Chunk readChunkAt (juce::int64 position)
        {
            Chunk chunk;
            in.setPosition (position);
            in.read (chunk.id, 4);
            chunk.size = readU32();
            chunk.body = position + 8;
            return chunk;
        }

        bool isSoundData (const Chunk& chunk) const { return aiff ? is (chunk.id, "SSND") : is (chunk.id, "data"); }

        /** The first frame's offset: AIFF's sound data start with an offset of their own. */
        juce::int64 soundDataStart (const Chunk& chunk) { return aiff ? chunk.body + 8 + readU32() : chunk.body; }

        /** Fails when a chunk of counted records (cue points, markers, comments) is shorter than its count says. */
        Status checkRecordCount (const Chunk& chunk)
        {
            // the smallest record of each counted chunk, and the size of its count
            const auto recordBytes = aiff ? (is (chunk.id, "MARK") || is (chunk.id, "COMT") ? 8 : 0)
                                          : (is (chunk.id, "cue ") ? 24 : 0);
            const auto countBytes = aiff ? 2 : 4;

            if (recordBytes == 0)
                return {};

            const auto count = chunk.size >= countBytes ? (aiff ? readU16() : readU32()) : 0;

            if (count * recordBytes > chunk.size - countBytes)
                return Failure { "damaged file: its " + chunk.name() + " chunk is shorter than the entries it lists" };

            return {};
        }

    private:
        juce::FileInputStream in;
        const bool aiff;

        juce::int64 readU32() { return static_cast<juce::int64> (static_cast<juce::uint32> (aiff ? in.readIntBigEndian() : in.readInt())); }
        juce::int64 readU16() { return static_cast<juce::int64> (static_cast<juce::uint16> (aiff ? in.readShortBigEndian() : in.readShort())); }
    };
} // namespace

Container containerOf (juce::AudioFormat& format)
{
    if (dynamic_cast<juce::WavAudioFormat*> (&format) != nullptr)
        return Container::wav;

    if (dynamic_cast<juce::AiffAudioFormat*> (&format) != nullptr)
        return Container::aiff;

    return Container::other;
}

Expected<juce::int64> findSoundData (const juce::File& file, Container container)
{
    juce::int64 dataStart = -1;
    ChunkWalker walker (file, container == Container::aiff);

    if (! walker.hasKnownHeader())
        return dataStart; // the reader refuses it

    const auto fileSize = walker.fileSize();

    for (juce::int64 position = 12; position + 8 <= fileSize;)
    {
        const auto chunk = walker.readChunkAt (position);
        const auto fits = chunk.body + chunk.size <= fileSize;

        if (walker.isSoundData (chunk))
        {
            dataStart = walker.soundDataStart (chunk);

            if (! fits)
                return dataStart; // cut short: rendered as far as it holds frames
        }
        else if (! fits)
        {
            return Failure { "damaged file: its " + chunk.name() + " chunk runs past the end of the file" };
        }
        else if (const auto counted = walker.checkRecordCount (chunk); counted.failed())
        {
            return Failure { counted.getReason() };
        }

        position = chunk.body + chunk.size + (chunk.size & 1);
    }

    return dataStart;
}

juce::int64 countPcmFrames (const juce::File& file, const juce::AudioFormatReader& reader, juce::int64 dataStart)
{
    const auto bytesPerFrame = static_cast<juce::int64> (reader.numChannels * reader.bitsPerSample / 8);

    if (bytesPerFrame <= 0 || dataStart < 0 || dataStart > file.getSize())
        return 0;

    return (file.getSize() - dataStart) / bytesPerFrame;
}

} // namespace ondrel::render
