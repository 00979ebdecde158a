#include "BatchRunner.h"

#include "Platform.h"
#include "Report.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <iostream>
#include <mutex>
#include <thread>

namespace ondrel::render
{

namespace
{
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

            std::cerr << line.paddedRight (' ', 79) << std::flush;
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

    /** The worker pool and the reporting thread of one run. */
    class BatchRunner
    {
    public:
        BatchRunner (std::vector<std::unique_ptr<Job>>& j, const RenderOptions& o) : jobs (j),
                                                                                     options (o) {}

        void run (int jobCount, bool quiet)
        {
            std::vector<std::thread> workers;

            for (auto i = 0; i < std::min (jobCount, static_cast<int> (jobs.size())); ++i)
                workers.emplace_back ([this] { work(); });

            ProgressBar progress (! quiet && platform::stderrIsTerminal());
            watch (progress);
            progress.clear();

            for (auto& w : workers)
                w.join();
        }

    private:
        std::vector<std::unique_ptr<Job>>& jobs;
        const RenderOptions& options;
        std::atomic<size_t> next { 0 };
        std::mutex finishedLock;
        std::condition_variable finishedSignal;
        std::vector<size_t> newlyFinished;

        void work()
        {
            while (! options.cancellation.isCancelled())
            {
                const auto index = next.fetch_add (1);

                if (index >= jobs.size())
                    return;

                render (*jobs[index]);
                const std::lock_guard<std::mutex> lock (finishedLock);
                newlyFinished.push_back (index);
                finishedSignal.notify_one();
            }
        }

        void render (Job& job)
        {
            job.started.store (true);
            auto jobOptions = options;
            jobOptions.progress = [&job] (juce::int64 done, juce::int64 total) {
                job.total.store (total);
                job.done.store (done);
            };

            try
            {
                job.outcome = renderFile (job.task, jobOptions, job.result);
            }
            catch (const std::exception& e)
            {
                job.outcome = RenderOutcome::failure ("cannot render " + job.task.inputName + ": " + e.what());
            }

            job.finished.store (true);
        }

        /** Reports the jobs as they finish and shows the progress, until every job is
            reported, or, after a cancellation, until the running ones have stopped.
        */
        void watch (ProgressBar& progress)
        {
            const auto start = std::chrono::steady_clock::now();

            for (size_t reported = 0; reported < jobs.size();)
            {
                const auto finishedNow = waitForFinished();
                reportFinished (finishedNow, progress);
                reported += finishedNow.size();

                const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
                progress.update (fractionDone(), filesDone(), static_cast<int> (jobs.size()), elapsed.count());

                // after Ctrl-C the jobs that never started are not waited for
                if (options.cancellation.isCancelled() && finishedNow.empty() && nothingLeftToReport())
                    break;
            }
        }

        std::vector<size_t> waitForFinished()
        {
            std::vector<size_t> finishedNow;
            std::unique_lock<std::mutex> lock (finishedLock);
            finishedSignal.wait_for (lock, std::chrono::milliseconds (100), [this] { return ! newlyFinished.empty(); });
            finishedNow.swap (newlyFinished);
            return finishedNow;
        }

        void reportFinished (const std::vector<size_t>& indices, ProgressBar& progress)
        {
            for (auto index : indices)
            {
                const auto& job = *jobs[index];

                if (job.outcome.isRendered() && job.result.warning.isEmpty())
                    continue;

                progress.clear();

                if (! job.outcome.isRendered())
                    printError (job.failureMessage());
                else
                    printWarning (job.task.inputName, job.result.warning);
            }
        }

        double fractionDone() const
        {
            auto fraction = 0.0;

            for (const auto& job : jobs)
            {
                if (job->finished.load())
                    fraction += 1.0;
                else if (const auto total = job->total.load(); total > 0)
                    fraction += static_cast<double> (job->done.load()) / static_cast<double> (total);
            }

            return fraction / static_cast<double> (jobs.size());
        }

        int filesDone() const
        {
            return static_cast<int> (std::count_if (jobs.begin(), jobs.end(), [] (const auto& job) { return job->finished.load(); }));
        }

        bool nothingLeftToReport()
        {
            for (const auto& job : jobs)
                if (job->started.load() && ! job->finished.load())
                    return false;

            const std::lock_guard<std::mutex> lock (finishedLock);
            return newlyFinished.empty();
        }
    };
} // namespace

void runJobs (std::vector<std::unique_ptr<Job>>& jobs, int jobCount, const RenderOptions& options, bool quiet)
{
    BatchRunner (jobs, options).run (jobCount, quiet);
}

} // namespace ondrel::render
