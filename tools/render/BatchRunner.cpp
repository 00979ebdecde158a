/*
 * Runs a list of render or analysis jobs on a pool of worker threads while the calling thread
 * reports on them. Workers claim jobs in list order through a shared atomic index, write each
 * outcome and progress figure into the Job itself, and queue the finished index under a mutex. The
 * calling thread wakes on that queue at least every 100 ms, prints failures and warnings, and
 * redraws the progress from every job's atomic flags. After a cancellation no further job is
 * claimed, and reporting ends once the running jobs are done and reported.
 */
#include "BatchRunner.h"

#include "render/core/Analyse.h"
#include "ProgressDisplay.h"
#include "RunReport.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace ondrel::render
{

namespace
{
    /** The worker pool and the reporting thread of one run. */
    class BatchRunner
    {
    public:
        BatchRunner (std::vector<std::unique_ptr<Job>>& j, const RenderOptions& o) : jobs (j),
                                                                                     options (o) {}

        // Starts min(jobCount, jobs.size()) workers, so 8 for 3 jobs gives 3 threads, and reports
        // on this thread. The display is cleared before the threads are joined, so no progress
        // line is left under the last report.
        void run (int jobCount, bool quiet)
        {
            // the run's clock starts before its first job does
            const auto start = std::chrono::steady_clock::now();
            std::vector<std::thread> workers;

            for (auto i = 0; i < std::min (jobCount, static_cast<int> (jobs.size())); ++i)
                workers.emplace_back ([this] { work(); });

            ProgressDisplay display (ProgressDisplay::modeFor (quiet));
            watch (display, start);
            display.clear();

            for (auto& w : workers)
                w.join();
        }

    private:
        std::vector<std::unique_ptr<Job>>& jobs;
        const RenderOptions& options;
        // Index of the next unclaimed job. fetch_add hands each index to exactly one worker, and a
        // value past the end tells that worker to stop.
        std::atomic<size_t> next { 0 };
        std::mutex finishedLock;
        std::condition_variable finishedSignal;
        // Indices that have finished but are not yet reported, guarded by finishedLock. Taking the
        // same mutex also makes each job's outcome and result visible to the reporting thread.
        std::vector<size_t> newlyFinished;
        // Number given to each job as it is reported, so the counts shown run 1, 2, 3 in report
        // order, not in list order.
        int finishedCount = 0; // reported so far

        void work()
        {
            // Cancellation is checked only before a job is claimed, so a job that is already
            // rendering runs to its end.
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
            // Each job gets its own copy of the options, so its progress callback writes only to
            // its own Job and the shared options stay unchanged.
            auto jobOptions = options;
            jobOptions.progress = [&job] (juce::int64 done, juce::int64 total) {
                job.total.store (total);
                job.done.store (done);
            };

            // An exception becomes a failed outcome for this job alone, and the worker goes on to
            // the next job.
            try
            {
                job.outcome = job.analyseOnly ? analyseFile (job.task.input, job.task.inputName, jobOptions, job.result)
                                              : renderFile (job.task, jobOptions, job.result);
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
        void watch (ProgressDisplay& display, std::chrono::steady_clock::time_point start)
        {
            for (size_t reported = 0; reported < jobs.size();)
            {
                const auto finishedNow = waitForFinished();
                const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
                const auto state = currentState (elapsed.count());
                reportFinished (finishedNow, state, display);
                reported += finishedNow.size();
                display.update (state);

                // after Ctrl-C the jobs that never started are not waited for
                if (options.cancellation.isCancelled() && finishedNow.empty() && nothingLeftToReport())
                    break;
            }
        }

        std::vector<size_t> waitForFinished()
        {
            std::vector<size_t> finishedNow;
            std::unique_lock<std::mutex> lock (finishedLock);
            // Returns after at most about 100 ms even when nothing has finished, which sets the
            // display's refresh rate. The swap empties the shared queue in one step while the lock
            // is held.
            finishedSignal.wait_for (lock, std::chrono::milliseconds (100), [this] { return ! newlyFinished.empty(); });
            finishedNow.swap (newlyFinished);
            return finishedNow;
        }

        void reportFinished (const std::vector<size_t>& indices, const ProgressState& state, ProgressDisplay& display)
        {
            for (auto index : indices)
            {
                const auto& job = *jobs[index];

                // The progress line is cleared before a failure or warning is printed, so the
                // message is not drawn on top of it.
                if (! job.outcome.isRendered() || job.result.warning.isNotEmpty())
                    display.clear();

                if (! job.outcome.isRendered())
                    printError (job.failureMessage());
                else if (job.result.warning.isNotEmpty())
                    printWarning (job.task.inputName, job.result.warning);

                display.fileFinished ({ finishedName (job), job.outcome.kind, ++finishedCount, state.files, state.elapsedSeconds });
            }
        }

        /** The output of a rendered file; the input of an analysed or failed one, which has none. */
        static juce::String finishedName (const Job& job)
        {
            return job.analyseOnly || ! job.outcome.isRendered() ? job.task.inputName : job.task.outputName;
        }

        // Each finished job counts 1 and each running job its done/total share, and the sum is
        // averaged over all jobs. For example, 4 jobs with one finished and one at 50 of 200
        // frames give (1 + 0.25) / 4 = 0.3125. A running job whose total is still 0 adds nothing.
        ProgressState currentState (double elapsedSeconds) const
        {
            ProgressState state;
            state.files = static_cast<int> (jobs.size());
            state.elapsedSeconds = elapsedSeconds;

            for (const auto& job : jobs)
            {
                if (job->finished.load())
                {
                    state.fraction += 1.0;
                    ++state.filesDone;
                }
                else if (job->started.load())
                {
                    const auto total = job->total.load();
                    state.fraction += total > 0 ? static_cast<double> (job->done.load()) / static_cast<double> (total) : 0.0;
                    state.running.add (job->task.source != nullptr ? job->task.inputName : job->task.input.getFileName());
                }
            }

            state.fraction /= static_cast<double> (jobs.size());
            return state;
        }

        // True when no job has started without finishing and no finished index waits in the queue,
        // so stopping after a cancellation loses no report.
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
