#include "JobPlan.h"

#include "DemoProgramme.h"

namespace ondrel::render
{

juce::String Job::failureMessage() const
{
    if (outcome == RenderOutcome::Kind::cancelled)
        return "interrupted while rendering " + task.inputName;

    return outcome.message;
}

namespace
{
    /** One job per input, into the output folder in the chosen format. */
    juce::String planBatch (const CommandLine& cl, const juce::File& cwd, RunPlan& plan)
    {
        const auto folder = cwd.getChildFile (cl.outputDir);

        if (folder.exists() && ! folder.isDirectory())
            return "output folder " + cl.outputDir + " is not a folder";

        // made when missing, with its parents
        if (const auto created = folder.createDirectory(); created.failed())
            return "cannot create output folder " + cl.outputDir + ": " + created.getErrorMessage().toLowerCase();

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

            for (const auto& other : plan.jobs)
                if (other->task.output == job->task.output)
                    return other->task.inputName + " and " + input + " would both be written to " + job->task.outputName;

            plan.jobs.push_back (std::move (job));
        }

        return {};
    }

    /** The one job of IN OUT or --demo OUT, with its plot. */
    juce::String planSingle (const CommandLine& cl, const juce::File& cwd, RunPlan& plan)
    {
        auto job = std::make_unique<Job>();
        auto& task = job->task;
        task.output = cwd.getChildFile (cl.output);
        task.outputName = cl.output;
        task.force = cl.force;

        task.toStandardOutput = cl.output == "-";
        task.streamFormat = cl.format;

        if (task.toStandardOutput)
            task.outputName = "standard output";
        else if (! task.output.hasFileExtension ("wav;flac"))
            return "output " + cl.output + " must end in .wav or .flac";

        if (cl.plot.isNotEmpty())
        {
            task.plot = cwd.getChildFile (cl.plot);
            task.plotName = cl.plot;

            if (! task.plot.hasFileExtension ("png"))
                return "plot " + cl.plot + " must end in .png";

            if (! task.toStandardOutput && isSameFile (task.plot, task.output))
                return "the plot and the output are the same file";
        }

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

        plan.jobs.push_back (std::move (job));
        return {};
    }
} // namespace

juce::String planRun (const CommandLine& cl, RunPlan& plan)
{
    plan.options.powerOn = cl.powerOn;
    plan.options.blockSize = cl.blockSize;

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    return cl.isBatch() ? planBatch (cl, cwd, plan) : planSingle (cl, cwd, plan);
}

} // namespace ondrel::render
