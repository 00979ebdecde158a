/*
 * Carries one render task from its checks to committed files. renderFile opens the input, copying
 * standard input into a file when asked, and checks every output path before anything is created.
 * It then makes a safe output file for the audio, or none for the standard output, and renders
 * into it. Next it writes each extra output into a safe file of its own, and commits them all
 * together through finishAndCommitAll. Any failure returns before that commit, so no output is
 * moved into place. A writer takes over its output stream only when it is created; until then the
 * caller keeps the stream.
 */
#include "render/core/RenderFile.h"

#include "render/core/AudioInput.h"
#include "render/core/CommitAll.h"
#include "render/core/OutputPaths.h"
#include "render/core/StandardStreams.h"
#include "render/core/StreamingWavWriter.h"

#include <filesystem>

namespace ondrel::render
{

namespace
{
    /** Checks that an output path may be written. */
    Status checkOutputPath (const juce::File& file, const juce::String& shownAs, bool force)
    {
        // The checks run in order and the first problem is reported; a folder is refused even with
        // --force.
        if (file.isDirectory())
            return Failure { shownAs + " is a folder" };

        // No folders are created: the output's parent must already exist.
        if (! file.getParentDirectory().isDirectory())
            return Failure { "cannot write " + shownAs + ": folder " + file.getParentDirectory().getFullPathName() + " does not exist" };

        std::error_code error;

        // An existing path that is not a regular file, such as a device or a fifo, is refused
        // whatever --force says; an error from is_regular_file counts as not regular.
        if (file.exists() && ! std::filesystem::is_regular_file (file.getFullPathName().toStdString(), error))
            return Failure { shownAs + " is not a regular file (use - for the standard output)" };

        // This comes after the regular-file check, so a new name inside /dev, which does not exist
        // yet, is still caught here.
        if (auto devices = checkNotAmongDevices (file, shownAs); devices.failed())
            return devices;

        // --force matters only here: it lets an existing regular file be replaced.
        if (file.exists() && ! force)
            return Failure { shownAs + " exists (use --force to overwrite it)" };

        return {};
    }

    std::unique_ptr<juce::AudioFormat> formatNamed (const juce::String& name)
    {
        // Any name but "flac" gives WAV, so "wav" and unknown names alike write WAV.
        if (name == "flac")
            return std::make_unique<juce::FlacAudioFormat>();

        return std::make_unique<juce::WavAudioFormat>();
    }

    std::unique_ptr<juce::AudioFormat> formatFor (const juce::File& file)
    {
        // Only a .flac extension picks FLAC; .wav, any other extension and none all write WAV.
        return formatNamed (file.hasFileExtension ("flac") ? "flac" : "wav");
    }

    /** A 24-bit writer of the format into the stream, which it takes over; none (the stream kept) when the format refuses the source. */
    std::unique_ptr<juce::AudioFormatWriter> createWriter (juce::AudioFormat& format, std::unique_ptr<juce::OutputStream>& stream,
                                                           const SampleSource& source)
    {
        // 24 bits, no metadata and quality option 0; createWriterFor gives null when the format
        // refuses the rate or channel count.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (stream.get(), source.sampleRate, static_cast<unsigned int> (source.numChannels), 24, {}, 0));

        // The stream is released only on success; on failure the caller still owns it through
        // `stream`.
        if (writer != nullptr)
            stream.release(); // the writer owns it now

        return writer;
    }

    /** The writer for the standard output: WAV with the "unknown length" header on a pipe,
        else the writer a named file of that format gets, which rewrites its header at the end.
    */
    std::unique_ptr<juce::AudioFormatWriter> createStandardOutputWriter (const juce::String& format, const SampleSource& source,
                                                                         StandardOutput& output)
    {
        auto stream = output.createStream();

        // A stream that cannot seek back cannot have its WAV header sizes filled in at the end, so
        // only WAV to such a stream uses the streaming writer. FLAC, and WAV to a seekable output
        // such as a redirected file, use the ordinary writer.
        if (format != "flac" && ! output.canSeekBack())
            return std::make_unique<StreamingWavWriter> (stream.release(), source.sampleRate, source.numChannels);

        return createWriter (*formatNamed (format), stream, source);
    }
} // namespace

bool isSameFile (const juce::File& a, const juce::File& b)
{
    std::error_code error;
    const std::filesystem::path pa (a.getFullPathName().toStdString()), pb (b.getFullPathName().toStdString());

    // When both paths exist, equivalent compares the files themselves, so two names reaching one
    // file through links match.
    if (std::filesystem::exists (pa, error) && std::filesystem::exists (pb, error))
        return std::filesystem::equivalent (pa, pb, error);

    // Otherwise one path is new: both are resolved as far as they exist and compared as paths, so
    // out/../a.wav and a.wav match before a.wav is written.
    const auto ca = std::filesystem::weakly_canonical (pa, error);
    const auto cb = std::filesystem::weakly_canonical (pb, error);
    return ca == cb;
}

namespace
{
    /** The input opened and checked (nothing to open for a generated source). */
    Expected<OpenedInput> openTaskInput (const FileTask& task, std::unique_ptr<StandardInputCopy>& copy)
    {
        if (task.fromStandardInput)
        {
            // Standard input is copied into a file, which is then opened like any input. The copy
            // goes to the caller through `copy`, so the file stays alive while the input reads
            // from it.
            auto copied = StandardInputCopy::create();

            if (copied.failed())
                return Failure { copied.getReason() };

            copy = std::move (*copied);
            return openInput (copy->getFile(), task.inputName);
        }

        // A generated source needs no opening and has no input file that could collide with an
        // output.
        if (task.source != nullptr)
            return OpenedInput {};

        // An output that is the input file is refused, for the audio and for each extra. With a
        // missing input these checks are skipped and openInput gets the missing file.
        if (task.input.exists() && isSameFile (task.input, task.output))
            return Failure { "output " + task.outputName + " is the input file" };

        for (const auto& extra : task.extras)
            if (task.input.exists() && isSameFile (task.input, extra.file))
                return Failure { extra.kind + " " + extra.name + " is the input file" };

        return openInput (task.input, task.inputName);
    }

    Status checkOutputPaths (const FileTask& task)
    {
        // The standard output has no path to check, but the extras still do.
        if (! task.toStandardOutput)
            if (auto checked = checkOutputPath (task.output, task.outputName, task.force); checked.failed())
                return checked;

        for (const auto& extra : task.extras)
            if (auto checked = checkOutputPath (extra.file, extra.name, task.force); checked.failed())
                return checked;

        return {};
    }

    /** The checks and the opening before anything is written: the input, and every output path. */
    Expected<OpenedInput> checkAndOpen (const FileTask& task, std::unique_ptr<StandardInputCopy>& copy)
    {
        // The input is opened before any output path is checked, so an input problem is reported
        // first.
        auto input = openTaskInput (task, copy);

        if (input.failed())
            return input;

        if (const auto outputs = checkOutputPaths (task); outputs.failed())
            return Failure { outputs.getReason() };

        return input;
    }

    /** Renders the source into the file; the outcome of the render. */
    RenderOutcome renderInto (SafeOutputFile& file, SampleSource& source, const RenderOptions& options,
                              RenderResult& result, const juce::String& inputName)
    {
        auto stream = file.createStream();
        auto writer = createWriter (*formatFor (file.getTarget()), stream, source);

        // A null writer means the format refused the source; a second format object is made only
        // to name the format in the message.
        if (writer == nullptr)
            return RenderOutcome::failure ("cannot write " + file.getShownName() + ": " + formatFor (file.getTarget())->getFormatName()
                                           + " does not take " + juce::String (source.sampleRate) + " Hz");

        auto outcome = render (source, *writer, options, result);
        // Destroying the writer makes its last writes. The write status is read only after that,
        // so errors from those writes are seen too.
        writer.reset(); // the last flush and the header rewrite; the file checks both

        // On a failed render, a write error replaces the render's own message; otherwise the
        // input's name is appended to that message.
        if (const auto written = file.getWriteStatus(); outcome == RenderOutcome::Kind::failed)
            outcome.message = written.failed() ? written.getReason() : outcome.message + " while rendering " + inputName;

        return outcome;
    }

    /** Renders the source to the standard output: WAV or FLAC. */
    RenderOutcome renderToStandardOutput (const FileTask& task, SampleSource& source, const RenderOptions& options,
                                          RenderResult& result)
    {
        StandardOutput output;
        auto writer = createStandardOutputWriter (task.streamFormat, source, output);

        if (writer == nullptr)
            return RenderOutcome::failure ("cannot write " + task.outputName + ": FLAC does not take " + juce::String (source.sampleRate) + " Hz");

        auto outcome = render (source, *writer, options, result);
        writer.reset(); // the encoder's last frames, or the header rewrite

        // A write error turns even a completed render into a failure, but a cancelled render stays
        // cancelled.
        if (const auto written = output.getWriteStatus(); written.failed() && outcome != RenderOutcome::Kind::cancelled)
            return RenderOutcome::failure (written.getReason());

        if (outcome == RenderOutcome::Kind::failed)
            outcome.message << " while rendering " << task.inputName;

        return outcome;
    }

    /** The audio's safe file; none for the standard output. */
    Expected<std::unique_ptr<SafeOutputFile>> createAudioFile (const FileTask& task)
    {
        // An empty pointer, not a failure, stands for the standard output; renderFile picks the
        // render path by it.
        if (task.toStandardOutput)
            return std::unique_ptr<SafeOutputFile>();

        return SafeOutputFile::create (task.output, task.outputName);
    }

    /** An extra output written into a safe file of its own, not yet committed. */
    Expected<std::unique_ptr<SafeOutputFile>> writeExtra (const ExtraOutput& extra, const RenderResult& result)
    {
        // Each extra gets its own safe file, shown in messages by kind and name, such as "plot
        // graph.svg".
        auto created = SafeOutputFile::create (extra.file, extra.kind + " " + extra.name);

        if (created.failed())
            return created;

        auto& file = **created;
        const auto stream = file.createStream();

        // A refused write reports the stream's own error when it has one, else a plain message.
        if (! extra.write (result, *stream))
        {
            const auto written = file.getWriteStatus();
            return Failure { written.failed() ? written.getReason() : "cannot write " + extra.kind + " " + extra.name };
        }

        return created;
    }
} // namespace

RenderOutcome renderFile (const FileTask& task, const RenderOptions& options, RenderResult& result)
{
    // Declared here so that a standard-input copy outlives the render that reads it.
    std::unique_ptr<StandardInputCopy> inputCopy;
    auto input = checkAndOpen (task, inputCopy);

    if (input.failed())
        return RenderOutcome::failure (input.getReason());

    auto audioFile = createAudioFile (task);

    if (audioFile.failed())
        return RenderOutcome::failure (audioFile.getReason());

    // A task's own source takes the place of the opened input's source.
    auto& source = task.source != nullptr ? *task.source : input->source;

    // A failed or cancelled render returns here, before any extra is written or anything is
    // committed.
    if (auto outcome = *audioFile != nullptr ? renderInto (**audioFile, source, options, result, task.inputName)
                                             : renderToStandardOutput (task, source, options, result);
        ! outcome.isRendered())
        return outcome;

    // The damage found while opening becomes the warning only of a render that completed.
    result.warning = input->damage;
    // extraFiles owns the extras' safe files. files lists the audio file, when there is one, and
    // then each extra in task order, for the commit.
    std::vector<std::unique_ptr<SafeOutputFile>> extraFiles;
    std::vector<SafeOutputFile*> files;

    if (*audioFile != nullptr)
        files.push_back (audioFile->get());

    for (const auto& extra : task.extras)
    {
        auto written = writeExtra (extra, result);

        if (written.failed())
            return RenderOutcome::failure (written.getReason());

        // The pointer stays valid when extraFiles grows, because the vector moves only the
        // unique_ptrs and not the files they own.
        files.push_back (extraFiles.emplace_back (std::move (*written)).get());
    }

    // Every file is finished and committed together; a failure here returns its reason.
    if (const auto committed = finishAndCommitAll (files); committed.failed())
        return RenderOutcome::failure (committed.getReason());

    return RenderOutcome::success();
}

} // namespace ondrel::render
