/*
 * Renders one task to its output file, and optionally to a loudness plot. renderFile takes samples
 * from the task's own source or opens the input file. Standard-output tasks go to
 * renderToStandardOutput. Otherwise it checks both paths, writes the audio through a
 * SafeOutputFile and a 24-bit writer, then draws the plot from the result. Both outputs are passed
 * together to finishAndCommitAll only after all writing succeeded; every error before that returns
 * without reaching the commit.
 */
#include "RenderFile.h"

#include "AudioInput.h"
#include "LoudnessPlot.h"
#include "OutputPaths.h"
#include "SafeFile.h"
#include "StandardStreams.h"

#include <filesystem>

namespace ondrel::render
{

namespace
{
    /** Checks that an output path may be written; returns an error message or an empty string. */
    juce::String checkOutputPath (const juce::File& file, const juce::String& shownAs, bool force)
    {
        // A folder is refused here, before the regular-file check, which lets folders through.
        if (file.isDirectory())
            return shownAs + " is a folder";

        if (auto error = checkOutputIsRegularFile (file, shownAs); error.isNotEmpty())
            return error;

        if (! file.getParentDirectory().isDirectory())
            return "cannot write " + shownAs + ": folder " + file.getParentDirectory().getFullPathName() + " does not exist";

        // An existing file is refused unless force is set.
        if (file.exists() && ! force)
            return shownAs + " exists (use --force to overwrite it)";

        return {};
    }

    std::unique_ptr<juce::AudioFormat> formatFor (const juce::File& file)
    {
        // Only a .flac target gets FLAC; any other extension is written as WAV.
        if (file.hasFileExtension ("flac"))
            return std::make_unique<juce::FlacAudioFormat>();

        return std::make_unique<juce::WavAudioFormat>();
    }

    /** A 24-bit writer of the target's format into the file, or none when the format refuses the source. */
    std::unique_ptr<juce::AudioFormatWriter> createWriter (SafeOutputFile& file, const SampleSource& source)
    {
        auto stream = file.createStream();
        std::unique_ptr<juce::AudioFormatWriter> writer (
            formatFor (file.getTarget())->createWriterFor (stream.get(), source.sampleRate, static_cast<unsigned int> (source.numChannels), 24, {}, 0));

        if (writer != nullptr)
            stream.release(); // the writer owns it now

        return writer;
    }
} // namespace

bool isSameFile (const juce::File& a, const juce::File& b)
{
    std::error_code error;
    const std::filesystem::path pa (a.getFullPathName().toStdString()), pb (b.getFullPathName().toStdString());

    // When both paths exist, equivalent compares the files themselves, so two links to one file
    // count as the same. Otherwise the normalised paths are compared, since the output may not
    // exist yet.
    if (std::filesystem::exists (pa, error) && std::filesystem::exists (pb, error))
        return std::filesystem::equivalent (pa, pb, error);

    const auto ca = std::filesystem::weakly_canonical (pa, error);
    const auto cb = std::filesystem::weakly_canonical (pb, error);
    return ca == cb;
}

juce::String renderFile (const FileTask& task, const RenderOptions& options, RenderResult& result)
{
    // A default-constructed File means no plot was asked for.
    const auto hasPlot = task.plot != juce::File();
    std::unique_ptr<juce::AudioFormatReader> reader;
    SampleSource fileSource;
    auto* source = task.source;
    auto warning = task.sourceWarning;

    // Without a prepared source, the input file is opened here. reader must outlive fileSource,
    // whose read function refers to it.
    if (source == nullptr)
    {
        // Checked before opening, so an output that is the input is refused before anything is
        // read or overwritten.
        if (task.input.exists() && isSameFile (task.input, task.output))
            return "output " + task.outputName + " is the input file";

        if (hasPlot && task.input.exists() && isSameFile (task.input, task.plot))
            return "plot " + task.plotName + " is the input file";

        auto opened = openInput (task.input, task.inputName);

        if (opened.error.isNotEmpty())
            return opened.error;

        reader = std::move (opened.reader);
        warning = opened.warning;
        fileSource = SampleSource::fromReader (*reader);
        source = &fileSource;
    }

    // Standard output skips the path checks and never draws a plot.
    if (task.toStandardOutput)
    {
        auto error = renderToStandardOutput (task, *source, options, result);
        // Set after rendering, because render resets result and would wipe a warning set earlier.
        result.warning = warning;
        return error;
    }

    // Both paths are checked before either file is opened, so a bad plot path leaves the audio
    // output untouched.
    if (auto error = checkOutputPath (task.output, task.outputName, task.force); error.isNotEmpty())
        return error;

    if (hasPlot)
        if (auto error = checkOutputPath (task.plot, task.plotName, task.force); error.isNotEmpty())
            return error;

    SafeOutputFile audioFile (task.output, task.outputName);

    if (audioFile.getOpenError().isNotEmpty())
        return audioFile.getOpenError();

    auto writer = createWriter (audioFile, *source);

    // A null writer is reported as the format refusing the source's sample rate.
    if (writer == nullptr)
        return "cannot write " + task.outputName + ": " + formatFor (task.output)->getFormatName() + " does not take "
             + juce::String (source->sampleRate) + " Hz";

    auto renderOptions = options;
    // Short-term loudness history is kept only when a plot will be drawn from it.
    renderOptions.keepShortTermHistory = hasPlot;

    if (const auto error = render (*source, *writer, renderOptions, result); error.isNotEmpty())
        return audioFile.getWriteError().isNotEmpty() ? audioFile.getWriteError() : error + " while rendering " + task.inputName;

    result.warning = warning;
    writer.reset(); // the last flush and the header rewrite; the file checks both

    if (! hasPlot)
        return finishAndCommitAll ({ &audioFile });

    // The plot file is opened only after the audio rendered, so a failed render never opens it.
    SafeOutputFile plotFile (task.plot, "plot " + task.plotName);

    if (plotFile.getOpenError().isNotEmpty())
        return plotFile.getOpenError();

    {
        // With a prepared source the input name is shown as given; otherwise only the input's file
        // name is shown.
        const auto title = "ondrel-render  " + (task.source != nullptr ? task.inputName : task.input.getFileName())
                         + "  ->  " + task.output.getFileName();
        // The stream is destroyed at the end of this block, before both files are committed.
        auto stream = plotFile.createStream();

        if (! writePng (drawLoudnessPlot (result, title), *stream))
            return plotFile.getWriteError().isNotEmpty() ? plotFile.getWriteError() : "cannot write plot " + task.plotName;
    }

    return finishAndCommitAll ({ &audioFile, &plotFile });
}

} // namespace ondrel::render
