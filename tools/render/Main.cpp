// ondrel-render: plans the jobs from the command line, runs them, reports them
// (or, with --summarise, merges the reports of a run's shards).

#include "BatchRunner.h"
#include "CommandLine.h"
#include "ExitCodes.h"
#include "Interruption.h"
#include "JobPlan.h"
#include "Platform.h"
#include "RunReport.h"
#include "render/core/StandardStreams.h"
#include "Summary.h"

#include <OndrelVersion.h>

#include <juce_events/juce_events.h>

using namespace ondrel::render;

namespace
{
// Hands the message to printError and returns exitFailure, so each error path ends in a single
// return statement.
int fail (const juce::String& message)
{
    printError (message);
    return exitFailure;
}

// Handles the arguments in a fixed order: a parse error first, then help, then version, then
// summarising, and only then planning and running jobs. Each earlier case returns before the later
// ones are looked at.
int run (const juce::StringArray& args)
{
    CommandLine cl;

    if (const auto parseError = cl.parse (args); parseError.isNotEmpty())
        return fail (parseError);

    if (cl.help)
    {
        if (const auto written = writeToStandardOutput (CommandLine::usage()); written.failed())
            return fail ("cannot write the help: " + written.getReason());

        return exitSuccess;
    }

    if (cl.version)
    {
        const auto line = juce::String ("ondrel-render (") + ondrel::version::productName + ") "
                        + ondrel::version::versionAndRevision + "\n";

        if (const auto written = writeToStandardOutput (line); written.failed())
            return fail ("cannot write the version: " + written.getReason());

        return exitSuccess;
    }

    if (cl.summarise)
        return summariseReports (cl);

    RunPlan plan;

    if (const auto planError = planRun (cl, plan); planError.isNotEmpty())
        return fail (planError);

    // The run's options carry the interruption's stop flag, so an interrupt reaches the jobs
    // through their options.
    plan.options.cancellation = CancellationToken (Interruption::stopFlag());
    runJobs (plan.jobs, cl.jobs, plan.options, cl.quiet);
    // reportRun is still called after an interruption, and is told whether one happened.
    const auto status = reportRun (cl, plan, Interruption::wasInterrupted());

    // After an interruption, the interruption's exit status replaces the status the report
    // returned.
    return Interruption::wasInterrupted() ? Interruption::exitStatus() : status;
}
} // namespace

int main (int argc, char* argv[])
{
    // Lives for the whole of main, across the run and the cleanup below.
    const Interruption interruption;
    platform::prepareConsole();
    const auto args = platform::commandLineArguments (argc, argv);

    // unwinding removes every temporary file
    int code = exitFailure;

    try
    {
        // Exceptions from run are caught below, so the process still reaches the cleanup and
        // returns a code.
        code = run (args);
    }
    catch (const std::exception& e)
    {
        code = fail (juce::String ("internal error: ") + e.what());
    }
    catch (...)
    {
        code = fail ("internal error");
    }

    // Reached on every path, including the exception paths, before the code is returned.
    juce::DeletedAtShutdown::deleteAll();
    return code;
}
