// Real SIGINT and SIGTERM sent to a render running in a child process, whose decoder
// either stops when asked or is stuck in a call that never returns (as libFLAC's seek
// once was on a damaged file), and to a child holding many temporary files. Either
// way the child exits with 128 + the signal and leaves no temporary file.

#include "Interruption.h"
#include "JobPlan.h"
#include "RenderTestSupport.h"
#include "RunReport.h"
#include "render/core/SafeFile.h"
#include "render/report/Report.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <thread>
#include <unistd.h>

using namespace ondrel::render;

namespace
{
enum class Decoder
{
    slow, // returns after a while, so the stop flag is seen between reads
    stuck // never returns
};

/** Renders a generated source to `output` under Interruption; the exit status. */
int renderInChild (const juce::File& output, Decoder decoder, int readyFd)
{
    const Interruption interruption;
    SampleSource source;
    source.sampleRate = 48000.0;
    source.numChannels = 2;
    source.lengthInSamples = 48000 * 600;
    source.read = [&] (juce::AudioBuffer<float>& dest, juce::int64 start, int) {
        dest.clear();

        if (start > 0)
        {
            [[maybe_unused]] const auto n = write (readyFd, "r", 1); // the output file exists by now

            while (decoder == Decoder::stuck)
                pause();

            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }

        return true;
    };

    Job job;
    job.task.source = &source;
    job.task.inputName = "a generated source";
    job.task.output = output;
    job.task.outputName = output.getFullPathName();

    RenderOptions options;
    options.cancellation = CancellationToken (Interruption::stopFlag());
    job.outcome = renderFile (job.task, options, job.result);

    if (! job.outcome.isRendered())
        printError (job.failureMessage());

    return Interruption::wasInterrupted() ? Interruption::exitStatus() : (job.outcome.isRendered() ? 0 : 1);
}

/** Holds a temporary file for each target under Interruption until a signal ends the process. */
[[noreturn]] void holdTemporaryFiles (const std::vector<juce::File>& targets, int readyFd)
{
    const Interruption interruption;
    std::vector<std::unique_ptr<SafeOutputFile>> files;

    for (const auto& target : targets)
    {
        auto created = SafeOutputFile::create (target, target.getFileName());

        if (created.failed())
        {
            printError (created.getReason());
            break;
        }

        files.push_back (std::move (*created));
    }

    [[maybe_unused]] const auto n = write (readyFd, "r", 1);

    if (files.size() < targets.size())
        _exit (1);

    for (;;)
        pause();
}

struct ChildOutcome
{
    int exitStatus = -1; // -1: still running when given up on
    double seconds = 0.0;
    juce::String errors;
};

/** Runs the body in a child process (its result the exit status, its stderr kept), sends
    the signals once the body has written to the descriptor it is given (its stdout), and
    waits for the child.
*/
ChildOutcome interruptChild (const std::function<int (int readyFd)>& body, std::initializer_list<int> signals)
{
    ondrel::test::ChildSetup setup;
    setup.body = [&] { return body (STDOUT_FILENO); };
    ondrel::test::Child child (setup);
    EXPECT_TRUE (child.waitForOutput (std::chrono::seconds (30))) << "the child did not start";

    const auto start = std::chrono::steady_clock::now();

    for (const auto signalNumber : signals)
    {
        child.signal (signalNumber);
        std::this_thread::sleep_for (std::chrono::milliseconds (200));
    }

    const auto left = std::chrono::seconds (20) - (std::chrono::steady_clock::now() - start);
    const auto& run = child.wait (std::chrono::duration_cast<std::chrono::milliseconds> (left));
    ChildOutcome outcome;

    if (run.end == ondrel::test::ChildRun::End::timedOut)
        return outcome;

    outcome.seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    outcome.exitStatus = ondrel::test::exitStatus (run);
    outcome.errors = juce::String::fromUTF8 (run.err.data(), static_cast<int> (run.err.size()));
    return outcome;
}
} // namespace

TEST (Interruption, EverySignalEndsTheRenderWithoutDebris)
{
    struct Case
    {
        const char* name;
        Decoder decoder;
        std::initializer_list<int> signals;
        int exitStatus;
        double maxSeconds; // the grace time matters only when the decoder is stuck
        const char* message;
    };
    const Case cases[] {
        { "SIGINT, slow decoder", Decoder::slow, { SIGINT }, 130, Interruption::graceSeconds - 1.0, "interrupted while rendering a generated source" },
        { "SIGTERM, slow decoder", Decoder::slow, { SIGTERM }, 143, Interruption::graceSeconds - 1.0, "interrupted while rendering a generated source" },
        { "SIGTERM, stuck decoder", Decoder::stuck, { SIGTERM }, 143, Interruption::graceSeconds + 3.0, "out.wav not written (interrupted)" },
        { "SIGINT, stuck decoder", Decoder::stuck, { SIGINT }, 130, Interruption::graceSeconds + 3.0, "out.wav not written (interrupted)" },
        { "two SIGINTs, stuck decoder", Decoder::stuck, { SIGINT, SIGINT }, 130, Interruption::graceSeconds - 1.0, "out.wav not written (interrupted)" },
        { "SIGINT then SIGTERM, stuck decoder", Decoder::stuck, { SIGINT, SIGTERM }, 143, Interruption::graceSeconds - 1.0, "out.wav not written (interrupted)" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("ondrel-interrupt", "", false);
        ASSERT_TRUE (folder.createDirectory());

        const auto output = folder.getChildFile ("out.wav");
        const auto outcome = interruptChild ([&] (int ready) { return renderInChild (output, c.decoder, ready); }, c.signals);
        EXPECT_EQ (outcome.exitStatus, c.exitStatus) << outcome.errors;
        EXPECT_LT (outcome.seconds, c.maxSeconds);
        EXPECT_TRUE (outcome.errors.contains (c.message)) << outcome.errors;
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 0)
            << "left behind: " << folder.findChildFiles (juce::File::findFiles, false).getFirst().getFileName();
        folder.deleteRecursively();
    }
}

TEST (Interruption, RemovesEveryTemporaryFileHoweverManyAndHoweverLong)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("ondrel-interrupt", "", false);
    ASSERT_TRUE (folder.createDirectory());
    std::vector<juce::File> targets;

    for (auto i = 0; i < 300; ++i) // more than a list of 256 places held
        targets.push_back (folder.getChildFile ("out" + juce::String (i) + ".wav"));

    // its temporary name, up to 13 bytes longer, as long as a path can be (PATH_MAX less one)
    targets.push_back (ondrel::test::fileWithPathLength (folder.getChildFile ("long"), 4095 - 13, ".wav"));

    const auto outcome = interruptChild ([&] (int ready) -> int { holdTemporaryFiles (targets, ready); }, { SIGINT, SIGINT });
    EXPECT_EQ (outcome.exitStatus, 130) << outcome.errors;

    const auto lines = juce::StringArray::fromLines (outcome.errors.trimEnd());
    EXPECT_EQ (lines.size(), static_cast<int> (targets.size()));

    for (const auto& target : targets)
        EXPECT_TRUE (lines.contains ("ondrel-render: " + target.getFullPathName() + " not written (interrupted)")) << target.getFileName();

    const auto left = folder.findChildFiles (juce::File::findFiles, true);
    EXPECT_TRUE (left.isEmpty()) << left.size() << " left behind, such as " << left.getFirst().getFileName();
    folder.deleteRecursively();
}
