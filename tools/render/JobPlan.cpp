#include "JobPlan.h"

#include "render/core/DemoProgramme.h"
#include "render/core/OutputPaths.h"
#include "render/report/HtmlReport.h"
#include "render/report/LoudnessPlot.h"
#include "Shards.h"

#include <iostream>
#include <iterator>
#include <unordered_map>

namespace ondrel::render
{

void removeEmptyFolders (std::vector<juce::File>& folders)
{
    for (auto f = folders.rbegin(); f != folders.rend(); ++f)
        if (f->findChildFiles (juce::File::findFilesAndDirectories, false).isEmpty())
            f->deleteFile();

    folders.clear();
}

MadeFolders::~MadeFolders()
{
    removeEmptyFolders (folders);
}

juce::String Job::failureMessage() const
{
    if (outcome == RenderOutcome::Kind::cancelled)
        return "interrupted while rendering " + task.inputName;

    return outcome.message;
}

namespace
{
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
            // "lists/" for lists/m.txt: its lines as the user would type them start with it
            const auto typedBase = fromStdin ? juce::String() : cl.filesFrom.substring (0, cl.filesFrom.lastIndexOfAnyOf ("/\\") + 1);

            if (auto error = catalogue.addManifest (juce::String::fromUTF8 (text.data(), static_cast<int> (text.size())), base,
                                                    fromStdin ? shownAs : cl.filesFrom, typedBase);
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

    /** One job for every track of the whole run, with its output; two tracks with one output refuse the run. */
    juce::String planEveryTrack (const CommandLine& cl, const Catalogue& catalogue, const juce::File& folder,
                                 std::vector<std::unique_ptr<Job>>& all)
    {
        std::unordered_map<std::string, size_t> byOutput;

        for (const auto& track : catalogue.tracks)
        {
            auto job = std::make_unique<Job>();
            job->task.input = track.file;
            job->task.inputName = track.nameInMessages();
            job->place.index = static_cast<int> (all.size());
            job->place.input = track.shownAs;
            job->analyseOnly = cl.analyse;

            const auto* album = track.album >= 0 ? &catalogue.albums[static_cast<size_t> (track.album)] : nullptr;
            job->place.album = album != nullptr ? album->shownAs : juce::String();

            if (! cl.analyse)
            {
                setBatchOutput (job->task, cl, folder, album != nullptr ? album->folder.getFileName() : juce::String());
                const auto [other, isNew] = byOutput.emplace (job->task.output.getFullPathName().toStdString(), all.size());

                if (! isNew)
                    return all[other->second]->task.inputName + " and " + track.nameInMessages() + " would both be written to "
                         + job->task.outputName;
            }

            all.push_back (std::move (job));
        }

        return {};
    }

    /** The system's reason for a failure, in lower case as a message goes on. */
    juce::String reasonOf (const juce::Result& failure)
    {
        const auto text = failure.getErrorMessage();
        return text.substring (0, 1).toLowerCase() + text.substring (1);
    }

    /** Makes the folder and its missing parents, adding each one made to `made`, parents first. */
    juce::Result makeFolder (const juce::File& folder, std::vector<juce::File>& made)
    {
        std::vector<juce::File> missing;

        for (auto f = folder; ! f.isDirectory() && f.getParentDirectory() != f; f = f.getParentDirectory())
            missing.insert (missing.begin(), f);

        for (const auto& f : missing)
        {
            if (const auto created = f.createDirectory(); created.failed())
                return created;

            made.push_back (f);
        }

        return juce::Result::ok();
    }

    /** Makes the album folders of the shard's tracks that are missing; they go to `made`. */
    juce::String makeAlbumFolders (const std::vector<std::unique_ptr<Job>>& all, const std::vector<int>& shard,
                                   std::vector<juce::File>& made)
    {
        for (auto index : shard)
        {
            const auto& task = all[static_cast<size_t> (index)]->task;

            if (const auto created = makeFolder (task.output.getParentDirectory(), made); created.failed())
                return "cannot create folder " + task.outputName.upToLastOccurrenceOf ("/", false, false) + ": "
                     + reasonOf (created);
        }

        return {};
    }

    /** Makes the output folder (with its parents) and the shard's album folders; what a failure made is removed. */
    juce::String makeOutputFolders (const CommandLine& cl, const juce::File& folder, const std::vector<std::unique_ptr<Job>>& all,
                                    const std::vector<int>& shard, RunPlan& plan)
    {
        std::vector<juce::File> made;

        if (const auto created = makeFolder (folder, made); created.failed())
            return "cannot create output folder " + cl.outputDir + ": " + reasonOf (created);

        if (auto error = makeAlbumFolders (all, shard, plan.madeFolders.folders); error.isNotEmpty())
        {
            removeEmptyFolders (plan.madeFolders.folders);
            removeEmptyFolders (made);
            return error;
        }

        return {};
    }

    /** Why a batch's page may not be written where --html says: it is a folder, it exists
        (without --force), or it is one of the run's inputs or outputs. Empty when it may.
    */
    juce::String checkBatchPage (const CommandLine& cl, const juce::File& page, const std::vector<std::unique_ptr<Job>>& all)
    {
        if (page.isDirectory())
            return "page " + cl.html + " is a folder";

        if (page.exists() && ! cl.force)
            return "page " + cl.html + " exists (use --force to overwrite it)";

        for (const auto& job : all)
        {
            if (isSameFile (page, job->task.input))
                return "page " + cl.html + " is the input file " + job->task.inputName;

            if (! cl.analyse && isSameFile (page, job->task.output))
                return "page " + cl.html + " is the output " + job->task.outputName;
        }

        return {};
    }

    /** The jobs of a batch's shard (all of them without --shard); tracks whose output exists go to `skipped` with --skip-existing. */
    juce::String planBatch (const CommandLine& cl, const juce::File& cwd, RunPlan& plan)
    {
        auto& catalogue = plan.catalogue;

        if (auto error = readCatalogue (cl, cwd, catalogue); error.isNotEmpty())
            return error;

        const auto folder = cwd.getChildFile (cl.outputDir);

        if (folder.exists() && ! folder.isDirectory())
            return "output folder " + cl.outputDir + " is not a folder";

        // every output of the whole run is checked, so that each shard refuses the same run, before anything is made
        std::vector<std::unique_ptr<Job>> all;

        if (auto error = planEveryTrack (cl, catalogue, folder, all); error.isNotEmpty())
            return error;

        if (cl.html.isNotEmpty())
            if (auto error = checkBatchPage (cl, cwd.getChildFile (cl.html), all); error.isNotEmpty())
                return error;

        const auto shard = tracksOfShard (catalogue, cl.shard);

        if (! cl.analyse)
            if (auto error = makeOutputFolders (cl, folder, all, shard, plan); error.isNotEmpty())
                return error;

        for (auto index : shard)
        {
            auto& job = all[static_cast<size_t> (index)];

            if (cl.skipExisting && job->task.output.existsAsFile())
                plan.skipped.push_back ({ job->place.input, job->task.outputName, job->place });
            else
                plan.jobs.push_back (std::move (job));
        }

        return {};
    }

    /** The output of IN OUT or --demo OUT: a .wav or .flac file, or the standard output. */
    juce::String planOutput (const CommandLine& cl, const juce::File& cwd, FileTask& task)
    {
        task.output = cwd.getChildFile (cl.output);
        task.outputName = cl.output;
        task.force = cl.force;
        task.toStandardOutput = cl.output == "-";
        task.streamFormat = cl.format;

        if (task.toStandardOutput)
        {
            task.outputName = "standard output";

            if (const auto takes = checkStandardOutputTakesAudio(); takes.failed())
                return takes.getReason();
        }
        else if (! task.output.hasFileExtension ("wav;flac"))
            return "output " + cl.output + " must end in .wav or .flac";

        return {};
    }

    /** The plot's and the page's names: of their kind, and none of them the output or each other. */
    juce::String checkExtraNames (const CommandLine& cl, const juce::File& cwd, const FileTask& task)
    {
        const auto plot = cwd.getChildFile (cl.plot);

        if (cl.plot.isNotEmpty())
        {
            if (! plot.hasFileExtension ("png"))
                return "plot " + cl.plot + " must end in .png";

            if (! task.toStandardOutput && isSameFile (plot, task.output))
                return "the plot and the output are the same file";
        }

        if (const auto page = cwd.getChildFile (cl.html); cl.html.isNotEmpty())
        {
            if (! task.toStandardOutput && isSameFile (page, task.output))
                return "the page and the output are the same file";

            if (cl.plot.isNotEmpty() && isSameFile (page, plot))
                return "the page and the plot are the same file";
        }

        return {};
    }

    /** The input of IN OUT: a file, the standard input, or the demo programme. */
    void planInput (const CommandLine& cl, const juce::File& cwd, RunPlan& plan, FileTask& task)
    {
        if (cl.demo)
        {
            plan.demo = DemoProgramme::generate();
            plan.demoSource = SampleSource::fromBuffer (plan.demo, DemoProgramme::sampleRate);
            task.source = &plan.demoSource;
            task.inputName = "demo programme";
        }
        else if (cl.inputs[0] == "-")
        {
            task.fromStandardInput = true;
            task.inputName = "standard input";
        }
        else
        {
            task.input = cwd.getChildFile (cl.inputs[0]);
            task.inputName = cl.inputs[0];
        }
    }

    /** The plot and the page, made from the finished render. */
    void addExtras (const CommandLine& cl, const juce::File& cwd, Job& job)
    {
        auto& task = job.task;

        if (cl.plot.isNotEmpty())
        {
            const auto title = "ondrel-render  " + (task.source != nullptr ? task.inputName : task.input.getFileName()) + "  ->  "
                             + task.output.getFileName();
            task.extras.push_back (plotOutput (cwd.getChildFile (cl.plot), cl.plot, title));
            job.plotName = cl.plot;
        }

        if (cl.html.isNotEmpty())
            task.extras.push_back (htmlOutput (cwd.getChildFile (cl.html), cl.html, { task.inputName, task.outputName, cl.plot },
                                               cl.streaming));
    }

    /** The one job of IN OUT or --demo OUT, with its plot and page. */
    juce::String planSingle (const CommandLine& cl, const juce::File& cwd, RunPlan& plan)
    {
        auto job = std::make_unique<Job>();

        if (auto error = planOutput (cl, cwd, job->task); error.isNotEmpty())
            return error;

        if (auto error = checkExtraNames (cl, cwd, job->task); error.isNotEmpty())
            return error;

        planInput (cl, cwd, plan, job->task);
        addExtras (cl, cwd, *job);
        plan.jobs.push_back (std::move (job));
        return {};
    }
} // namespace

juce::String planRun (const CommandLine& cl, RunPlan& plan)
{
    plan.options.powerOn = cl.powerOn;
    plan.options.blockSize = cl.blockSize;
    // the plot and the page draw it; the JSON report gives it once a second
    plan.options.keepShortTermHistory = cl.plot.isNotEmpty() || cl.html.isNotEmpty() || cl.json;

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    return cl.isBatch() ? planBatch (cl, cwd, plan) : planSingle (cl, cwd, plan);
}

} // namespace ondrel::render
