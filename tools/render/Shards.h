#pragma once

#include "Manifest.h"
#include "render/report/TrackPlace.h"

namespace ondrel::render
{

/** Reads "I/N" into the shard; returns an error message or an empty string. */
juce::String parseShard (const juce::String& text, Shard&);

/** Largest number of shards accepted. */
constexpr int maxShards = 100000;

/** The indices (into Catalogue::tracks, ascending) of the tracks in this shard.

    The list is cut into contiguous runs by track count; an album goes whole to
    the shard its first track falls into. So N shards cover every track exactly
    once, whatever machine works out the slice.
*/
std::vector<int> tracksOfShard (const Catalogue&, Shard);

} // namespace ondrel::render
