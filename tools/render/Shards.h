#pragma once

#include "Manifest.h"

namespace ondrel::render
{

/** The I-th of N slices of a run (numbered from 1, as `split -n` and GNU parallel's {#} count). */
struct Shard
{
    int number = 1, count = 1;

    bool isWhole() const noexcept { return count == 1; }

    /** Reads "I/N"; returns an error message or an empty string. */
    static juce::String parse (const juce::String& text, Shard&);
};

/** Largest number of shards accepted. */
constexpr int maxShards = 100000;

/** The indices (into Catalogue::tracks, ascending) of the tracks in this shard.

    The list is cut into contiguous runs by track count; an album goes whole to
    the shard its first track falls into. So N shards cover every track exactly
    once, whatever machine works out the slice.
*/
std::vector<int> tracksOfShard (const Catalogue&, Shard);

} // namespace ondrel::render
