#include "Album.h"
#include "AudioInput.h"
#include "CommandLine.h"
#include "DemoProgramme.h"
#include "Platform.h"
#include "RenderFile.h"
#include "Report.h"

#include <juce_events/juce_events.h>

#include <chrono>
#include <condition_variable>
#include <iostream>
#include <mutex>
#include <thread>

using namespace ondrel::render;

namespace
{
std::atomic<bool> interrupted { false };

int fail (const juce::String& message)
{
    std::cerr << "ondrel-render: " << message << std::endl;
    return 1;
}

/** One file of the run and how far it got. */
struct Job
{
    FileTask task;
    RenderResult result;
    juce::String error;
    std::atomic<bool> started { false };
    std::atomic<juce::int64> done { 0 }, total { 0 };
    std::atomic<bool> finished { false };
};

juce::String formatDuration (double seconds)
{
    const auto s = juce::jmax (0, juce::roundToInt (seconds));
    return juce::String (s / 60) + ":" + juce::String (s % 60).paddedLeft ('0', 2);
}

/** One line on stderr for the whole run: bar, files done, elapsed time and an estimate. */
class ProgressBar
{
public:
    explicit ProgressBar (bool enabled) : active (enabled) {}
    ~ProgressBar() { clear(); }

    void update (double fraction, int filesDone, int files, double elapsed)
    {
        if (! active || elapsed < 1.0)
            return;

        constexpr int cells = 30;
        const auto percent = juce::jlimit (0, 100, static_cast<int> (fraction * 100.0));
        const auto filled = percent * cells / 100;
        juce::String line;
        line << "\r  rendering [" << juce::String::repeatedString ("#", filled)
             << juce::String::repeatedString ("-", cells - filled) << "] "
             << juce::String (percent).paddedLeft (' ', 3) << "%  ";

        if (files > 1)
            line << filesDone << "/" << files << " files  ";

        line << formatDuration (elapsed);

        if (fraction > 0.02)
            line << ", about " << formatDuration (elapsed * (1.0 - fraction) / fraction) << " left";

        line = line.paddedRight (' ', 79);
        std::cerr << line << std::flush;
        shown = true;
    }

    void clear()
    {
        if (shown)
            std::cerr << "\r" << juce::String::repeatedString (" ", 79) << "\r" << std::flush;

        shown = false;
    }

private:
    bool active;
    bool shown = false;
};

/** Renders the jobs, `jobCount` at a time, reporting failures on stderr as they happen. */
void runJobs (std::vector<std::unique_ptr<Job>>& jobs, int jobCount, const RenderOptions& baseOptions, bool quiet)
{
    std::atomic<size_t> next { 0 };
    std::mutex finishedLock;
    std::condition_variable finishedSignal;
    std::vector<size_t> newlyFinished;

    auto worker = [&] {
        for (;;)
        {
            if (interrupted.load())
                return;

            const auto index = next.fetch_add (1);

            if (index >= jobs.size())
                return;

            auto& job = *jobs[index];
            job.started.store (true);
            auto options = baseOptions;
            options.progress = [&job] (juce::int64 done, juce::int64 total) {
                job.total.store (total);
                job.done.store (done);
            };

            try
            {
                job.error = renderFile (job.task, options, job.result);
            }
            catch (const std::exception& e)
            {
                job.error = "cannot render " + job.task.inputName + ": " + e.what();
            }

            job.finished.store (true);
            const std::lock_guard<std::mutex> lock (finishedLock);
            newlyFinished.push_back (index);
            finishedSignal.notify_one();
        }
    };

    std::vector<std::thread> workers;

    for (auto i = 0; i < std::min (jobCount, static_cast<int> (jobs.size())); ++i)
        workers.emplace_back (worker);

    ProgressBar progress (! quiet && platform::stderrIsTerminal());
    const auto start = std::chrono::steady_clock::now();
    size_t reported = 0;

    while (reported < jobs.size())
    {
        std::vector<size_t> finishedNow;
        {
            std::unique_lock<std::mutex> lock (finishedLock);
            finishedSignal.wait_for (lock, std::chrono::milliseconds (100), [&] { return ! newlyFinished.empty(); });
            finishedNow.swap (newlyFinished);
        }

        for (auto index : finishedNow)
        {
            const auto& job = *jobs[index];

            if (job.error.isNotEmpty() || job.result.warning.isNotEmpty())
            {
                progress.clear();

                if (job.error.isNotEmpty())
                    fail (job.error);
                else
                    std::cerr << "ondrel-render: warning: " << job.task.inputName << ": " << job.result.warning << std::endl;
            }
        }

        reported += finishedNow.size();
        auto fraction = 0.0;
        auto filesDone = 0;

        for (const auto& job : jobs)
        {
            if (job->finished.load())
            {
                fraction += 1.0;
                ++filesDone;
            }
            else if (const auto total = job->total.load(); total > 0)
            {
                fraction += static_cast<double> (job->done.load()) / static_cast<double> (total);
            }
        }

        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        progress.update (fraction / static_cast<double> (jobs.size()), filesDone, static_cast<int> (jobs.size()),
                         elapsed.count());

        // after Ctrl-C the jobs that never started are not waited for
        if (interrupted.load())
        {
            auto running = 0;

            for (const auto& job : jobs)
                running += job->started.load() && ! job->finished.load() ? 1 : 0;

            if (running == 0 && finishedNow.empty())
            {
                auto pendingFinished = false;
                {
                    const std::lock_guard<std::mutex> lock (finishedLock);
                    pendingFinished = ! newlyFinished.empty();
                }

                if (! pendingFinished)
                    break;
            }
        }
    }

    progress.clear();

    for (auto& w : workers)
        w.join();
}

int run (const juce::StringArray& args)
{
    CommandLine cl;
    const auto parseError = cl.parse (args);

    if (parseError.isNotEmpty())
        return fail (parseError);

    if (cl.help)
    {
        std::cout << CommandLine::usage();
        return 0;
    }

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    std::vector<std::unique_ptr<Job>> jobs;
    juce::AudioBuffer<float> demo;
    SampleSource demoSource;

    if (cl.isBatch())
    {
        const auto folder = cwd.getChildFile (cl.outputDir);

        if (! folder.isDirectory())
            return fail ("output folder " + cl.outputDir + (folder.exists() ? " is not a folder" : " does not exist"));

        const auto shownFolder = cl.outputDir.endsWithChar ('/') ? cl.outputDir : cl.outputDir + "/";

        for (const auto& input : cl.inputs)
        {
            auto job = std::make_unique<Job>();
            job->task.input = cwd.getChildFile (input);
            job->task.inputName = input;
            const auto name = job->task.input.getFileNameWithoutExtension() + "." + cl.format;
            job->task.output = folder.getChildFile (name);
            job->task.outputName = shownFolder + name;
            job->task.force = cl.force;

            for (const auto& other : jobs)
                if (other->task.output == job->task.output)
                    return fail (other->task.inputName + " and " + input + " would both be written to "
                                 + job->task.outputName);

            jobs.push_back (std::move (job));
        }
    }
    else
    {
        auto job = std::make_unique<Job>();
        job->task.output = cwd.getChildFile (cl.output);
        job->task.outputName = cl.output;
        job->task.force = cl.force;

        if (! job->task.output.hasFileExtension ("wav;flac"))
            return fail ("output " + cl.output + " must end in .wav or .flac");

        if (cl.plot.isNotEmpty())
        {
            job->task.plot = cwd.getChildFile (cl.plot);
            job->task.plotName = cl.plot;

            if (! job->task.plot.hasFileExtension ("png"))
                return fail ("plot " + cl.plot + " must end in .png");

            if (isSameFile (job->task.plot, job->task.output))
                return fail ("the plot and the output are the same file");
        }

        if (cl.demo)
        {
            demo = DemoProgramme::generate();
            demoSource = SampleSource::fromBuffer (demo, DemoProgramme::sampleRate);
            job->task.source = &demoSource;
            job->task.inputName = "demo programme";
        }
        else
        {
            job->task.input = cwd.getChildFile (cl.inputs[0]);
            job->task.inputName = cl.inputs[0];
        }

        jobs.push_back (std::move (job));
    }

    RenderOptions options;
    options.powerOn = cl.powerOn;
    options.blockSize = cl.blockSize;
    options.cancelled = &interrupted;

    runJobs (jobs, cl.jobs, options, cl.quiet);

    std::vector<ReportTrack> tracks;
    std::vector<ReportFailure> failures;
    std::vector<const RenderResult*> rendered;
    auto anyWarning = false;

    for (const auto& job : jobs)
    {
        if (! job->finished.load())
            continue;

        if (job->error.isNotEmpty())
        {
            failures.push_back ({ job->task.inputName, job->error });
            continue;
        }

        tracks.push_back ({ &job->result, { job->task.inputName, job->task.outputName, job->task.plotName } });
        rendered.push_back (&job->result);
        anyWarning = anyWarning || job->result.warning.isNotEmpty();
    }

    const auto complete = failures.empty() && ! interrupted.load() && tracks.size() == jobs.size();

    if (! cl.quiet)
    {
        if (cl.isBatch())
        {
            const auto album = measureAlbum (rendered);

            if (cl.json)
            {
                std::cout << formatJsonBatch (tracks, failures, album, cl.streaming) << std::flush;
            }
            else
            {
                for (const auto& track : tracks)
                    std::cout << formatTextReport (*track.result, track.names, cl.streaming) << "\n";

                if (! tracks.empty())
                    std::cout << formatTextAlbum (album, cl.streaming);

                const auto notStarted = jobs.size() - tracks.size() - failures.size();

                if (! failures.empty())
                    std::cout << "\n"
                              << failures.size() << " of " << jobs.size() << " files failed\n";

                if (notStarted > 0)
                    std::cout << notStarted << " of " << jobs.size() << " files not started (interrupted)\n";

                std::cout << std::flush;
            }
        }
        else if (complete)
        {
            const auto& track = tracks.front();
            std::cout << (cl.json ? formatJsonReport (*track.result, track.names, cl.streaming)
                                  : formatTextReport (*track.result, track.names, cl.streaming))
                      << std::flush;
        }
    }

    if (! complete)
        return 1;

    return anyWarning ? exitDamaged : 0;
}
} // namespace

int main (int argc, char* argv[])
{
    platform::setInterruptFlag (interrupted);
    platform::prepareConsole();
    const auto args = platform::commandLineArguments (argc, argv);

    // unwinding removes every temporary file
    auto code = 1;

    try
    {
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

    juce::DeletedAtShutdown::deleteAll();
    return code;
}
