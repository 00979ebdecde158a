#include "Album.h"
#include "Analyse.h"
#include "AudioInput.h"
#include "CommandLine.h"
#include "DemoProgramme.h"
#include "Manifest.h"
#include "RenderFile.h"
#include "Report.h"
#include "Summary.h"
#include "TemporaryOutput.h"

#include <juce_events/juce_events.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <iostream>
#include <iterator>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unistd.h>

using namespace ondrel::render;

namespace
{
std::atomic<bool> interrupted { false };

extern "C" void onInterrupt (int)
{
    interrupted.store (true);
}

int fail (const juce::String& message)
{
    std::cerr << "ondrel-render: " << message << std::endl;
    return 1;
}

/** One file of the run and how far it got. */
struct Job
{
    FileTask task;
    ReportPlace place;
    bool analyseOnly = false; // measure the input only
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
                job.error = job.analyseOnly ? analyseFile (job.task.input, job.task.inputName, options, job.result)
                                            : renderFile (job.task, options, job.result);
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

    ProgressBar progress (! quiet && isatty (STDERR_FILENO) != 0);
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

juce::String readManifestFile (const juce::File& manifest, const juce::String& shownAs, std::string& text)
{
    if (! manifest.existsAsFile())
        return shownAs + (manifest.exists() ? " is a folder" : " does not exist");

    juce::MemoryBlock data;

    if (! manifest.loadFileAsData (data))
        return "cannot read " + shownAs;

    text.assign (static_cast<const char*> (data.getData()), data.getSize());
    return {};
}

/** Every input of the run in order: IN..., the --album folders, then the manifest's lines. */
juce::String readCatalogue (const CommandLine& cl, const juce::File& cwd, Catalogue& catalogue)
{
    for (const auto& input : cl.inputs)
        catalogue.addFile (cwd.getChildFile (input), input);

    for (const auto& album : cl.albums)
        if (auto error = catalogue.addAlbum (cwd.getChildFile (album), album); error.isNotEmpty())
            return error;

    if (cl.filesFrom.isNotEmpty())
    {
        const auto fromStdin = cl.filesFrom == "-";
        const auto manifest = fromStdin ? juce::File() : cwd.getChildFile (cl.filesFrom);
        const auto shownAs = fromStdin ? juce::String ("standard input") : "manifest " + cl.filesFrom;
        std::string text;

        if (fromStdin)
            text.assign (std::istreambuf_iterator<char> (std::cin), {});
        else if (auto error = readManifestFile (manifest, shownAs, text); error.isNotEmpty())
            return error;

        // a NUL would silently end the text early
        if (text.find ('\0') != std::string::npos)
            return shownAs + " is not a text file";

        const auto base = fromStdin ? cwd : manifest.getParentDirectory();

        if (auto error = catalogue.addManifest (juce::String::fromUTF8 (text.data(), static_cast<int> (text.size())), base,
                                                fromStdin ? shownAs : cl.filesFrom);
            error.isNotEmpty())
            return error;
    }

    return catalogue.tracks.empty() ? juce::String ("the manifest lists no inputs") : juce::String();
}

/** Where a batch writes a track: DIR/<name>, or DIR/<album folder>/<name> for a track of an album. */
void setBatchOutput (FileTask& task, const CommandLine& cl, const juce::File& folder, const juce::String& albumFolder)
{
    const auto shownFolder = cl.outputDir.endsWithChar ('/') ? cl.outputDir : cl.outputDir + "/";
    const auto name = task.input.getFileNameWithoutExtension() + "." + cl.format;
    const auto subfolder = albumFolder.isEmpty() ? juce::String() : albumFolder + "/";
    task.output = folder.getChildFile (subfolder + name);
    task.outputName = shownFolder + subfolder + name;
    task.force = cl.force;
}

/** Album folders made in the output folder by this run; those that stay empty (every track failed) are removed. */
struct MadeFolders
{
    std::vector<juce::File> folders;

    ~MadeFolders()
    {
        for (const auto& folder : folders)
            if (folder.findChildFiles (juce::File::findFilesAndDirectories, false).isEmpty())
                folder.deleteFile();
    }
};

/** The jobs of a batch's shard (all of them without --shard); tracks whose output exists go to `skipped` with --skip-existing. */
juce::String planBatch (const CommandLine& cl, const juce::File& cwd, std::vector<std::unique_ptr<Job>>& jobs,
                        BatchReport& report, Catalogue& catalogue, MadeFolders& madeFolders)
{
    if (auto error = readCatalogue (cl, cwd, catalogue); error.isNotEmpty())
        return error;

    const auto folder = cwd.getChildFile (cl.outputDir);

    if (! cl.analyse && ! folder.isDirectory())
        return "output folder " + cl.outputDir + (folder.exists() ? " is not a folder" : " does not exist");

    // every output of the whole run is checked, so that each shard refuses the same run
    std::vector<std::unique_ptr<Job>> all;
    std::unordered_map<std::string, size_t> byOutput;

    for (const auto& track : catalogue.tracks)
    {
        auto job = std::make_unique<Job>();
        job->task.input = track.file;
        job->task.inputName = track.shownAs;
        job->place.index = static_cast<int> (all.size());
        job->analyseOnly = cl.analyse;

        const auto* album = track.album >= 0 ? &catalogue.albums[static_cast<size_t> (track.album)] : nullptr;
        job->place.album = album != nullptr ? album->shownAs : juce::String();

        if (! cl.analyse)
        {
            setBatchOutput (job->task, cl, folder, album != nullptr ? album->folder.getFileName() : juce::String());
            const auto [other, isNew] = byOutput.emplace (job->task.output.getFullPathName().toStdString(), all.size());

            if (! isNew)
                return all[other->second]->task.inputName + " and " + track.shownAs + " would both be written to "
                     + job->task.outputName;
        }

        all.push_back (std::move (job));
    }

    report.runTracks = static_cast<int> (all.size());
    report.shard = cl.shard;
    report.analyseOnly = cl.analyse;

    for (auto index : tracksOfShard (catalogue, cl.shard))
    {
        auto& job = all[static_cast<size_t> (index)];
        const auto albumFolder = job->task.output.getParentDirectory();

        if (! cl.analyse && ! albumFolder.isDirectory())
        {
            if (! albumFolder.createDirectory())
                return "cannot create folder " + albumFolder.getFullPathName();

            madeFolders.folders.push_back (albumFolder);
        }

        if (cl.skipExisting && job->task.output.existsAsFile())
            report.skipped.push_back ({ job->task.inputName, job->task.outputName, job->place });
        else
            jobs.push_back (std::move (job));
    }

    return {};
}

/** The tracks, failures and album figures of a finished batch. */
void collectBatch (const std::vector<std::unique_ptr<Job>>& jobs, const Catalogue& catalogue, BatchReport& report)
{
    std::vector<const RenderResult*> loose;
    std::map<juce::String, std::vector<const RenderResult*>> rendered;
    std::map<juce::String, ReportAlbum> albums;

    for (const auto& skipped : report.skipped)
        if (skipped.place.album.isNotEmpty())
            ++albums[skipped.place.album].skipped;

    for (const auto& job : jobs)
    {
        const auto& album = job->place.album;

        if (album.isNotEmpty())
            albums[album].name = album;

        if (! job->finished.load())
            continue;

        if (job->error.isNotEmpty())
        {
            report.failures.push_back ({ job->task.inputName, job->error, job->place });
            albums[album].failed += album.isNotEmpty() ? 1 : 0;
            continue;
        }

        report.tracks.push_back ({ &job->result, { job->task.inputName, job->task.outputName, {} }, job->place });
        (album.isEmpty() ? loose : rendered[album]).push_back (&job->result);
    }

    report.album = measureAlbum (loose);

    for (const auto& a : catalogue.albums)
    {
        if (const auto found = albums.find (a.shownAs); found != albums.end())
        {
            found->second.name = a.shownAs;
            found->second.summary = measureAlbum (rendered[a.shownAs]);
            report.albums.push_back (found->second);
        }
    }
}

void printTextBatch (const BatchReport& report, size_t numJobs, const std::vector<StreamingService>& streaming)
{
    auto looseTracks = 0;

    for (const auto& track : report.tracks)
    {
        std::cout << (report.analyseOnly ? formatTextAnalysis (*track.result, track.names, streaming)
                                         : formatTextReport (*track.result, track.names, streaming))
                  << "\n";
        looseTracks += track.place.album.isEmpty() ? 1 : 0;
    }

    for (const auto& skipped : report.skipped)
        std::cout << "ondrel-render: " << skipped.input << " -> " << skipped.output << " skipped: the output exists\n";

    if (! report.skipped.empty())
        std::cout << "\n";

    const auto formatAlbum = report.analyseOnly ? formatTextAnalysisAlbum : formatTextAlbum;

    if (looseTracks > 0)
        std::cout << formatAlbum (report.album, streaming, {});

    for (const auto& album : report.albums)
        if (album.summary.numTracks > 0)
            std::cout << (looseTracks > 0 || &album != &report.albums.front() ? "\n" : "")
                      << formatAlbum (album.summary, streaming, album.name);

    if (! report.skipped.empty() && (looseTracks > 0 || ! report.albums.empty()))
        std::cout << "\nalbum figures cover the rendered tracks only, not the " << report.skipped.size() << " skipped\n";

    const auto notStarted = numJobs - report.tracks.size() - report.failures.size();

    if (! report.failures.empty())
        std::cout << "\n"
                  << report.failures.size() << " of " << numJobs << " files failed\n";

    if (notStarted > 0)
        std::cout << notStarted << " of " << numJobs << " files not started (interrupted)\n";

    std::cout << std::flush;
}

/** --summarise: the shards' JSON reports merged into one table in the run's order. */
int summarise (const CommandLine& cl, const juce::File& cwd)
{
    CatalogueSummary summary;

    for (const auto& name : cl.inputs)
    {
        const auto file = cwd.getChildFile (name);

        if (! file.existsAsFile())
            return fail ("report " + name + (file.exists() ? " is a folder" : " does not exist"));

        if (auto error = summary.addReport (file.loadFileAsString(), name); error.isNotEmpty())
            return fail (error);
    }

    if (cl.csv.isNotEmpty())
    {
        const auto target = cwd.getChildFile (cl.csv);

        if (target.exists() && ! cl.force)
            return fail (cl.csv + " exists (use --force to overwrite it)");

        TemporaryOutput csv (target);

        if (! csv.getFile().replaceWithText (summary.formatCsv(), false, false, "\n") || ! csv.commit())
            return fail ("cannot write " + cl.csv);
    }

    if (! cl.quiet)
        std::cout << summary.formatText() << std::flush;

    if (const auto missing = summary.missingTracks(); missing.isNotEmpty())
        fail (missing);

    return summary.exitStatus();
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

    if (cl.summarise)
        return summarise (cl, cwd);

    std::vector<std::unique_ptr<Job>> jobs;
    juce::AudioBuffer<float> demo;
    SampleSource demoSource;
    BatchReport batch;
    Catalogue catalogue;
    MadeFolders madeFolders;

    if (cl.isBatch())
    {
        if (auto error = planBatch (cl, cwd, jobs, batch, catalogue, madeFolders); error.isNotEmpty())
            return fail (error);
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
    auto anyWarning = false;

    for (const auto& job : jobs)
    {
        if (! job->finished.load())
            continue;

        if (job->error.isNotEmpty())
        {
            failures.push_back ({ job->task.inputName, job->error, job->place });
            continue;
        }

        tracks.push_back ({ &job->result, { job->task.inputName, job->task.outputName, job->task.plotName }, job->place });
        anyWarning = anyWarning || job->result.warning.isNotEmpty();
    }

    const auto complete = failures.empty() && ! interrupted.load() && tracks.size() == jobs.size();

    if (! cl.quiet)
    {
        if (cl.isBatch())
        {
            collectBatch (jobs, catalogue, batch);

            if (cl.json)
                std::cout << formatJsonBatch (batch, cl.streaming) << std::flush;
            else
                printTextBatch (batch, jobs.size(), cl.streaming);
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
    std::signal (SIGINT, onInterrupt);
    std::signal (SIGTERM, onInterrupt);

    juce::StringArray args;

    for (auto i = 1; i < argc; ++i)
        args.add (juce::CharPointer_UTF8 (argv[i]));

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
