#pragma once

#include "CommandLine.h"
#include "RenderFile.h"

#include <atomic>
#include <memory>
#include <vector>

namespace ondrel::render
{

/** One file of the run and how far it got. */
struct Job
{
    FileTask task;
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
};

/** Plans the run from the parsed command line: one job per file, its output and
    plot paths checked against each other. Returns why the run cannot start, or
    an empty string.
*/
juce::String planRun (const CommandLine&, RunPlan&);

} // namespace ondrel::render
