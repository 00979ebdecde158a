#include "PrivateDataCheck.h"

#include <cstdint>
#include <cstring>

namespace ondrel::vst3
{
namespace
{

    constexpr char identifier[] = "JUCEPrivateData";
    constexpr auto identifierSize = sizeof (identifier) - 1;
    constexpr auto sizeFieldSize = sizeof (std::uint64_t);

    // The framework writes one tree with one property; this leaves room for more.
    constexpr int maxNesting = 32;

    // The framework's value markers
    enum Marker : unsigned char
    {
        intMarker = 1,
        boolTrueMarker = 2,
        boolFalseMarker = 3,
        doubleMarker = 4,
        stringMarker = 5,
        int64Marker = 6,
        arrayMarker = 7,
        binaryMarker = 8
    };

    /** Walks the framework's binary value-tree format as the framework reads it:
        reading past the end gives zeros, and a string runs to its terminating zero
        or the end. It stops where a count could not be backed by the bytes left. */
    class TreeWalk
    {
    public:
        TreeWalk (const char* start, std::size_t size) : data (start),
                                                         remaining (size) {}

        enum class Tree
        {
            none, // an empty type: the framework stops reading the parent's children
            read,
            unsafe
        };

        Tree tree (int depth)
        {
            if (depth > maxNesting)
                return Tree::unsafe;

            if (! readString())
                return Tree::none;

            const auto numProperties = readCompressedInt();

            if (numProperties < 0)
                return Tree::read;

            if (! backedByBytesLeft (numProperties))
                return Tree::unsafe;

            for (std::int64_t i = 0; i < numProperties; ++i)
                if (readString() && ! value (depth + 1))
                    return Tree::unsafe;

            const auto numChildren = readCompressedInt();

            if (! backedByBytesLeft (numChildren))
                return Tree::unsafe;

            for (std::int64_t i = 0; i < numChildren; ++i)
            {
                const auto child = tree (depth + 1);

                if (child != Tree::read)
                    return child == Tree::unsafe ? Tree::unsafe : Tree::read;
            }

            return Tree::read;
        }

    private:
        bool value (int depth)
        {
            if (depth > maxNesting)
                return false;

            const auto numBytes = readCompressedInt();

            if (numBytes <= 0)
                return true;

            switch (readByte())
            {
                case intMarker: skip (4); return true;
                case int64Marker:
                case doubleMarker: skip (8); return true;
                case boolTrueMarker:
                case boolFalseMarker: return true;
                case binaryMarker: // allocated at its claimed size before it is read
                    if (! backedByBytesLeft (numBytes - 1))
                        return false;
                    skip (numBytes - 1);
                    return true;
                case arrayMarker:
                {
                    const auto numElements = readCompressedInt();

                    if (! backedByBytesLeft (numElements))
                        return false;

                    for (std::int64_t i = 0; i < numElements; ++i)
                        if (! value (depth + 1))
                            return false;

                    return true;
                }
                default: skip (numBytes - 1); return true;
            }
        }

        bool backedByBytesLeft (std::int64_t count) const { return count <= static_cast<std::int64_t> (remaining); }

        unsigned char readByte()
        {
            if (remaining == 0)
                return 0;

            --remaining;
            return static_cast<unsigned char> (*data++);
        }

        void skip (std::int64_t count)
        {
            const auto n = count < static_cast<std::int64_t> (remaining) ? static_cast<std::size_t> (count) : remaining;
            data += n;
            remaining -= n;
        }

        /** True when the string is not empty. */
        bool readString()
        {
            const auto first = readByte();
            auto c = first;

            while (c != 0)
                c = readByte();

            return first != 0;
        }

        /** A size byte (its top bit the sign, the rest a byte count up to 4), then
            that many little-endian bytes; 0 when they are not all there. */
        std::int64_t readCompressedInt()
        {
            const auto sizeByte = readByte();
            const auto numBytes = static_cast<std::size_t> (sizeByte & 0x7f);

            if (numBytes > 4)
                return 0;

            if (remaining < numBytes)
            {
                skip (static_cast<std::int64_t> (remaining));
                return 0;
            }

            std::uint32_t bits = 0;

            for (std::size_t i = 0; i < numBytes; ++i)
                bits |= static_cast<std::uint32_t> (readByte()) << (8 * i);

            const auto magnitude = static_cast<std::int64_t> (static_cast<std::int32_t> (bits));
            return (sizeByte & 0x80) != 0 ? -magnitude : magnitude;
        }

        const char* data;
        std::size_t remaining;
    };

} // namespace

bool privateDataIsSafeToRead (const std::vector<char>& state)
{
    if (state.size() < identifierSize + sizeFieldSize
        || std::memcmp (state.data() + state.size() - identifierSize, identifier, identifierSize) != 0)
        return true;

    std::uint64_t privateSize = 0;

    for (std::size_t i = 0; i < sizeFieldSize; ++i) // little-endian, as the framework writes it
        privateSize |= static_cast<std::uint64_t> (static_cast<unsigned char> (state[state.size() - identifierSize - sizeFieldSize + i])) << (8 * i);

    // the private data, then its size field and the identifier, with a second size field in front
    if (state.size() < identifierSize + 2 * sizeFieldSize || privateSize > state.size() - identifierSize - 2 * sizeFieldSize)
        return false;

    const auto privateStart = state.size() - identifierSize - sizeFieldSize - static_cast<std::size_t> (privateSize);
    return TreeWalk (state.data() + privateStart, static_cast<std::size_t> (privateSize)).tree (0) != TreeWalk::Tree::unsafe;
}

} // namespace ondrel::vst3
