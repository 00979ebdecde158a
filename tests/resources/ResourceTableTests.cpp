/*
 * Checks the generated resource table against a fixed list of seven entries: each entry's name,
 * original file name, data pointer and size are compared by index, and each entry's first and last
 * bytes are checked according to its kind. Lookups that miss must return a null pointer and a size
 * of zero. A hash computed here (31 times the running value plus each signed byte) shows that
 * distinct names collide only when their hashes match, and that such a collision finds the same
 * resource.
 */
#include "OndrelData.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>

namespace
{
// Chooses which byte checks the first test applies to an entry.
enum class Kind
{
    png,
    ttf
};

struct Entry
{
    const char* name;
    const char* fileName;
    const char* data;
    int size;
    Kind kind;
};

// The order must match namedResourceList and originalFilenames, because the first test compares
// the two by index.
const Entry entries[] = {
    { "ondrelbg1427x719_png", "ondrel-bg-1427x719.png", OndrelData::ondrelbg1427x719_png, OndrelData::ondrelbg1427x719_pngSize, Kind::png },
    { "paddlesimplenron49x23_png", "paddle-simplenr-on-49x23.png", OndrelData::paddlesimplenron49x23_png, OndrelData::paddlesimplenron49x23_pngSize, Kind::png },
    { "lampoff11_png", "lamp-off-11.png", OndrelData::lampoff11_png, OndrelData::lampoff11_pngSize, Kind::png },
    { "lampon11_png", "lamp-on-11.png", OndrelData::lampon11_png, OndrelData::lampon11_pngSize, Kind::png },
    { "lampglow31_png", "lamp-glow-31.png", OndrelData::lampglow31_png, OndrelData::lampglow31_pngSize, Kind::png },
    { "IBMPlexMonoRegular_ttf", "IBMPlexMono-Regular.ttf", OndrelData::IBMPlexMonoRegular_ttf, OndrelData::IBMPlexMonoRegular_ttfSize, Kind::ttf },
    { "IBMPlexMonoSemiBold_ttf", "IBMPlexMono-SemiBold.ttf", OndrelData::IBMPlexMonoSemiBold_ttf, OndrelData::IBMPlexMonoSemiBold_ttfSize, Kind::ttf },
};

// h = 31 h + byte, with each byte taken as signed, modulo 2^32.
std::uint32_t nameHash (const char* name)
{
    // Worked example: for "ab", h = 31 * 97 + 98 = 3105.
    std::uint32_t h = 0;

    for (auto* c = name; *c != 0; ++c)
        h = 31u * h + static_cast<std::uint32_t> (static_cast<std::int32_t> (static_cast<signed char> (*c)));

    return h;
}

bool startsWith (const char* data, int size, const void* prefix, int length)
{
    // The size is checked before memcmp, so no byte past the data is read; any size below length
    // gives false.
    return size >= length && std::memcmp (data, prefix, static_cast<size_t> (length)) == 0;
}

bool endsWith (const char* data, int size, const void* suffix, int length)
{
    // Compares the last length bytes, which start at data + size - length.
    return size >= length && std::memcmp (data + size - length, suffix, static_cast<size_t> (length)) == 0;
}
} // namespace

TEST (ResourceTable, EveryEntryIsFoundByNameWithItsBytes)
{
    static const unsigned char pngSignature[] = { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a };
    static const unsigned char iendChunk[] = { 0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xae, 0x42, 0x60, 0x82 };
    static const unsigned char trueTypeTag[] = { 0x00, 0x01, 0x00, 0x00 };

    // The loop below hard-codes 7, so this must hold first.
    ASSERT_EQ (OndrelData::namedResourceListSize, 7);

    for (int i = 0; i < 7; ++i)
    {
        const auto& e = entries[i];
        SCOPED_TRACE (e.name);

        EXPECT_STREQ (OndrelData::namedResourceList[i], e.name);
        EXPECT_STREQ (OndrelData::originalFilenames[i], e.fileName);

        // Starts at -1 so that a lookup which left size untouched would fail the next check.
        int size = -1;
        EXPECT_EQ (OndrelData::getNamedResource (e.name, size), e.data);
        EXPECT_EQ (size, e.size);
        EXPECT_EQ (OndrelData::getNamedResource (e.name, size), e.data) << "same pointer on every call";

        if (e.kind == Kind::png)
        {
            EXPECT_TRUE (startsWith (e.data, e.size, pngSignature, sizeof (pngSignature)));
            EXPECT_TRUE (endsWith (e.data, e.size, iendChunk, sizeof (iendChunk)));
        }
        else
        {
            EXPECT_TRUE (startsWith (e.data, e.size, trueTypeTag, sizeof (trueTypeTag)));
        }
    }
}

TEST (ResourceTable, MissesGiveNullAndZeroSize)
{
    for (const char* name : { "lamp-on-11.png", "lampon11_PNG", "LAMPON11_PNG", "", static_cast<const char*> (nullptr) })
    {
        SCOPED_TRACE (name == nullptr ? "nullptr" : name);
        // Starts at 123 so the check below proves that the miss wrote zero.
        int size = 123;
        EXPECT_EQ (OndrelData::getNamedResource (name, size), nullptr);
        EXPECT_EQ (size, 0);
    }
}

TEST (ResourceTable, OriginalFilenameLookup)
{
    EXPECT_STREQ (OndrelData::getNamedResourceOriginalFilename ("IBMPlexMonoSemiBold_ttf"), "IBMPlexMono-SemiBold.ttf");
    EXPECT_STREQ (OndrelData::getNamedResourceOriginalFilename ("lampglow31_png"), "lamp-glow-31.png");
    EXPECT_EQ (OndrelData::getNamedResourceOriginalFilename ("lamp-on-11.png"), nullptr);
    EXPECT_EQ (OndrelData::getNamedResourceOriginalFilename (""), nullptr);
}

TEST (ResourceTable, LookupIsByNameHash)
{
    EXPECT_EQ (nameHash ("lampon11_png"), 2799434753u);

    std::set<std::uint32_t> hashes;

    for (const auto& e : entries)
        hashes.insert (nameHash (e.name));

    // Seven distinct hashes mean no entry in the table can shadow another.
    EXPECT_EQ (hashes.size(), 7u);

    // "11" and "0P" add the same to the hash (31 * '1' + '1' == 31 * '0' + 'P'), so this
    // name outside the table finds the lit lamp: the match is on the hash alone.
    const char* twin = "lampon0P_png";
    ASSERT_EQ (nameHash (twin), nameHash ("lampon11_png"));

    int size = 0;
    EXPECT_EQ (OndrelData::getNamedResource (twin, size), OndrelData::lampon11_png);
    EXPECT_EQ (size, OndrelData::lampon11_pngSize);
}
