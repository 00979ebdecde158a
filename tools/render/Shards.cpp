/*
 * Parses the --shard I/N option and picks the tracks of one shard. Whole albums go to the shard
 * whose slice of the catalogue order holds their first track.
 */
#include "Shards.h"

namespace ondrel::render
{

namespace
{
    bool parseWholeNumber (const juce::String& text, int lo, int hi, int& value)
    {
        // The six-digit cap keeps getIntValue() from overflowing before the range check; maxShards
        // itself has six digits.
        if (text.isEmpty() || text.length() > 6 || ! text.containsOnly ("0123456789"))
            return false;

        value = text.getIntValue();
        return value >= lo && value <= hi;
    }
} // namespace

juce::String parseShard (const juce::String& text, Shard& shard)
{
    const auto message = "--shard takes I/N, shard I of N counted from 1 (1 <= I <= N <= "
                       + juce::String (maxShards) + "), e.g. 2/8";
    const auto slash = text.indexOfChar ('/');
    Shard parsed;

    // The count is parsed first so that it can bound the shard number. For "2/8" the count is 8,
    // then 2 is checked against 1..8.
    if (slash < 0 || ! parseWholeNumber (text.substring (slash + 1), 1, maxShards, parsed.count)
        || ! parseWholeNumber (text.substring (0, slash), 1, parsed.count, parsed.number))
        return message;

    shard = parsed;
    return {};
}

std::vector<int> tracksOfShard (const Catalogue& catalogue, Shard shard)
{
    const auto total = static_cast<juce::int64> (catalogue.tracks.size());
    std::vector<int> selected;

    for (juce::int64 start = 0; start < total;)
    {
        const auto album = catalogue.tracks[static_cast<size_t> (start)].album;
        const auto length = album < 0 ? 1 : catalogue.albums[static_cast<size_t> (album)].numTracks;
        // Proportional slice of the first track, e.g. start 5 of 20 tracks with 4 shards gives
        // 5*4/20+1 = 2.
        const auto owner = static_cast<int> (start * shard.count / total) + 1;

        if (owner == shard.number)
            for (auto i = start; i < start + length; ++i)
                selected.push_back (static_cast<int> (i));

        start += length;
    }

    return selected;
}

} // namespace ondrel::render
