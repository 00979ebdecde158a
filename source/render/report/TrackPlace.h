#pragma once

#include <juce_core/juce_core.h>

namespace ondrel::render
{

/** The I-th of N slices of a run (numbered from 1, as `split -n` and GNU parallel's {#} count). */
struct Shard
{
    int number = 1, count = 1;

    bool isWhole() const noexcept { return count == 1; }
};

/** Where a track of a batch stands in the whole run: its place in the list of inputs and its album. */
struct TrackPlace
{
    int index = -1;     // position in the run's list of inputs, before it is cut into shards
    juce::String album; // the album folder as given, or empty for a track on its own
    juce::String input; // the input as the list gives it (a manifest's line as written): its name in reports
};

/** A track left alone because its output exists (--skip-existing). */
struct SkippedTrack
{
    juce::String input, output;
    TrackPlace place;
};

} // namespace ondrel::render
