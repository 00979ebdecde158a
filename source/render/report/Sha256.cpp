/*
 * Computes the SHA-256 digest of a byte buffer and turns it into a quoted base64 hash source for a
 * script, the form a Content Security Policy accepts. sha256 feeds each whole 64-byte block to
 * compress, then pads the remaining bytes into one or two more blocks. compress updates the
 * eight-word state that sha256 owns, and the digest is read out of that state big-endian.
 */
#include "render/report/Sha256.h"

namespace ondrel::render::html
{

namespace
{
    // One constant is added per round, in order, in compress.
    constexpr juce::uint32 roundConstants[64] {
        0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5, 0xd807aa98, 0x12835b01, 0x243185be,
        0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174, 0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa,
        0x5cb0a9dc, 0x76f988da, 0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967, 0x27b70a85,
        0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85, 0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3,
        0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070, 0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f,
        0x682e6ff3, 0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2
    };

    // Rotates right. Every caller passes n from 2 to 25, so both shifts stay below 32.
    constexpr juce::uint32 rotate (juce::uint32 x, int n) noexcept
    {
        return (x >> n) | (x << (32 - n));
    }

    void compress (std::array<juce::uint32, 8>& state, const juce::uint8* block) noexcept
    {
        juce::uint32 w[64];

        // Reads the block's 64 bytes as 16 big-endian words.
        for (int i = 0; i < 16; ++i)
            w[i] = (juce::uint32 (block[4 * i]) << 24) | (juce::uint32 (block[4 * i + 1]) << 16) | (juce::uint32 (block[4 * i + 2]) << 8)
                 | juce::uint32 (block[4 * i + 3]);

        // Extends the schedule to 64 words, each built from four earlier ones.
        for (int i = 16; i < 64; ++i)
        {
            const auto s0 = rotate (w[i - 15], 7) ^ rotate (w[i - 15], 18) ^ (w[i - 15] >> 3);
            const auto s1 = rotate (w[i - 2], 17) ^ rotate (w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }

        // The rounds work on a copy, and afterwards each word is added back to state.
        auto v = state;

        for (int i = 0; i < 64; ++i)
        {
            const auto t1 = v[7] + (rotate (v[4], 6) ^ rotate (v[4], 11) ^ rotate (v[4], 25)) + ((v[4] & v[5]) ^ (~v[4] & v[6])) + roundConstants[i] + w[i];
            const auto t2 = (rotate (v[0], 2) ^ rotate (v[0], 13) ^ rotate (v[0], 22)) + ((v[0] & v[1]) ^ (v[0] & v[2]) ^ (v[1] & v[2]));
            // Shifts the eight working words along by one, with new values entering at positions 0
            // and 4.
            v = { t1 + t2, v[0], v[1], v[2], v[3] + t1, v[4], v[5], v[6] };
        }

        for (size_t i = 0; i < 8; ++i)
            state[i] += v[i];
    }
} // namespace

std::array<juce::uint8, 32> sha256 (const void* data, size_t size)
{
    std::array<juce::uint32, 8> state { 0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19 };
    const auto* bytes = static_cast<const juce::uint8*> (data);
    size_t done = 0;

    // Only whole blocks are compressed here, so up to 63 bytes remain.
    for (; done + 64 <= size; done += 64)
        compress (state, bytes + done);

    // the rest, a 1 bit, zeros, and the length in bits: one or two blocks
    juce::uint8 tail[128] {};
    const auto rest = size - done;
    std::memcpy (tail, bytes + done, rest);
    tail[rest] = 0x80;
    // The 0x80 byte and the 8-byte length need rest + 9 bytes. So 55 remaining bytes fit in one
    // block and 56 need two. An empty input gives a single block starting with 0x80.
    const size_t tailLength = rest < 56 ? 64 : 128;
    const auto bits = static_cast<juce::uint64> (size) * 8;

    // The length in bits goes big-endian into the last eight bytes of the tail.
    for (size_t i = 0; i < 8; ++i)
        tail[tailLength - 1 - i] = static_cast<juce::uint8> (bits >> (8 * i));

    for (size_t offset = 0; offset < tailLength; offset += 64)
        compress (state, tail + offset);

    std::array<juce::uint8, 32> digest {};

    // Each state word is written out most significant byte first.
    for (size_t i = 0; i < 32; ++i)
        digest[i] = static_cast<juce::uint8> (state[i / 4] >> (24 - 8 * (i % 4)));

    return digest;
}

juce::String scriptHashSource (const juce::String& script)
{
    // Hashes the UTF-8 bytes of the script.
    const auto digest = sha256 (script.toRawUTF8(), script.getNumBytesAsUTF8());
    return "'sha256-" + juce::Base64::toBase64 (digest.data(), digest.size()) + "'";
}

} // namespace ondrel::render::html
