#pragma once

#include "CommandLine.h"
#include "Manifest.h"
#include "render/core/RenderFile.h"
#include "render/report/TrackPlace.h"

#include <atomic>
#include <memory>
#include <vector>

namespace ondrel::render
{

/** Removes the folders that are empty, the last one first (parents come before their
    children), and clears the list.
*/
void removeEmptyFolders (std::vector<juce::File>& folders);

/** Album folders made in the output folder by a run; those still empty when it ends
    (every track failed) are removed.
*/
struct MadeFolders
{
    std::vector<juce::File> folders; // in the order made
    ~MadeFolders();
};

/** One file of the run and how far it got. */
struct Job
{
    FileTask task;
    TrackPlace place;
    juce::String plotName;    // as written; empty without a plot
    bool analyseOnly = false; // --analyse: measure the input only
    RenderResult result;
    RenderOutcome outcome;
    std::atomic<bool> started { false };
    std::atomic<juce::int64> done { 0 }, total { 0 };
    std::atomic<bool> finished { false };

    /** The one-line reason a failed or cancelled job gives. */
    juce::String failureMessage() const;
};

/** The jobs the options ask for, the options of every render, and the demo programme they may render. */
struct RunPlan
{
    std::vector<std::unique_ptr<Job>> jobs;
    RenderOptions options;
    juce::AudioBuffer<float> demo;
    SampleSource demoSource; // reads `demo`: a plan is not moved once made

    // a batch: every input of the run (all shards), this shard's tracks left alone
    Catalogue catalogue;
    std::vector<SkippedTrack> skipped;
    MadeFolders madeFolders;
};

/** Plans the run from the parsed command line: one job per file, its output and
    plot paths checked against each other. A batch reads its manifest and album
    folders, checks the outputs of the whole run, then keeps its shard's tracks and
    sets aside those whose output exists (--skip-existing). Returns why the run
    cannot start, or an empty string.
*/
juce::String planRun (const CommandLine&, RunPlan&);

} // namespace ondrel::render
