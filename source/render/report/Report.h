#pragma once

#include "render/core/Album.h"
#include "render/core/Renderer.h"
#include "render/core/StreamingPreview.h"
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

/** Why a track has no loudness, or an empty string when it has one (silence reads -inf). */
juce::String loudnessNote (const RenderResult&);

juce::String formatTextReport (const RenderResult&, const ReportNames&, const std::vector<StreamingService>&);
juce::String formatJsonReport (const RenderResult&, const ReportNames&, const std::vector<StreamingService>&);

/** The album part of a batch's text report (the tracks' reports come before it); `name` names an album folder. */
juce::String formatTextAlbum (const AlbumSummary&, const std::vector<StreamingService>&, const juce::String& name = {});

/** The text report of a track measured with --analyse: the input side only. */
juce::String formatTextAnalysis (const RenderResult&, const ReportNames&, const std::vector<StreamingService>&);

/** The text report of an album measured with --analyse. */
juce::String formatTextAnalysisAlbum (const AlbumSummary&, const std::vector<StreamingService>&, const juce::String& name = {});

/** A batch as one JSON document: the tracks, the failures, the skipped tracks and the albums.
    With --analyse, every output figure is null.
*/
juce::String formatJsonBatch (const BatchReport&, const std::vector<StreamingService>&);

/** The text report of a batch: every track, the skipped ones, the albums, and what failed or never started of `numJobs`. */
juce::String formatTextBatch (const BatchReport&, size_t numJobs, const std::vector<StreamingService>&);

/** "-inf" for silence, else the value with one decimal and an explicit sign where asked. */
juce::String formatDecibels (double value, bool withSign = false);

} // namespace ondrel::render
