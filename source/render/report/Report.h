#pragma once

#include "render/core/Album.h"
#include "render/core/Renderer.h"
#include "render/report/TrackPlace.h"

namespace ondrel::render
{

struct ReportNames
{
    juce::String input; // the input file, or a description of the demo programme
    juce::String output;
    juce::String plot; // empty without a plot
};

/** One rendered track and what it is called in the report. */
struct ReportTrack
{
    const RenderResult* result = nullptr;
    ReportNames names;
    TrackPlace place;
};

/** A file of a batch that failed, and why. */
struct ReportFailure
{
    juce::String input;
    juce::String error;
    TrackPlace place;
};

/** A named album of a batch (--album, or a folder in a manifest). */
struct ReportAlbum
{
    juce::String name;
    AlbumSummary summary; // over its rendered tracks only
    int skipped = 0, failed = 0;
};

/** Everything a batch's report holds. */
struct BatchReport
{
    std::vector<ReportTrack> tracks;
    std::vector<ReportFailure> failures;
    std::vector<SkippedTrack> skipped;
    AlbumSummary album; // every rendered track of the run that belongs to no named album
    std::vector<ReportAlbum> albums;
    bool analyseOnly = false; // --analyse: inputs measured, nothing rendered
    Shard shard;
    int runTracks = 0; // tracks in the whole run, all shards together
};

} // namespace ondrel::render
