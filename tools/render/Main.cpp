#include "AudioInput.h"
#include "CommandLine.h"
#include "DemoProgramme.h"
#include "LoudnessPlot.h"
#include "Renderer.h"
#include "Report.h"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>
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

    bool sameFile (const juce::File& a, const juce::File& b)
    {
        std::error_code error;
        const std::filesystem::path pa (a.getFullPathName().toStdString()), pb (b.getFullPathName().toStdString());

        if (std::filesystem::exists (pa, error) && std::filesystem::exists (pb, error))
            return std::filesystem::equivalent (pa, pb, error);

        const auto ca = std::filesystem::weakly_canonical (pa, error);
        const auto cb = std::filesystem::weakly_canonical (pb, error);
        return ca == cb;
    }

    /** Checks that an output path may be written; returns an error message or an empty string. */
    juce::String checkOutputPath (const juce::File& file, const juce::String& shownAs, bool force)
    {
        if (file.isDirectory())
            return shownAs + " is a folder";

        if (! file.getParentDirectory().isDirectory())
            return "cannot write " + shownAs + ": folder " + file.getParentDirectory().getFullPathName() + " does not exist";

        if (file.exists() && ! force)
            return shownAs + " exists (use --force to overwrite it)";

        return {};
    }

    class ProgressBar
    {
    public:
        explicit ProgressBar (bool enabled) : active (enabled) {}

        void update (juce::int64 done, juce::int64 total)
        {
            if (! active || total <= 0)
                return;

            const auto percent = (int) (done * 100 / total);

            if (percent == lastPercent)
                return;

            lastPercent = percent;
            constexpr int cells = 40;
            const auto filled = percent * cells / 100;
            juce::String bar;
            bar << "\r  rendering [" << juce::String::repeatedString ("#", filled)
                << juce::String::repeatedString ("-", cells - filled) << "] "
                << juce::String (percent).paddedLeft (' ', 3) << "%";
            std::cerr << bar << std::flush;
            shown = true;
        }

        void finish()
        {
            if (shown)
                std::cerr << "\r" << juce::String::repeatedString (" ", 64) << "\r" << std::flush;

            shown = false;
        }

        ~ProgressBar() { finish(); }

    private:
        bool active;
        bool shown = false;
        int lastPercent = -1;
    };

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
        const auto outFile = cwd.getChildFile (cl.output);
        const auto extension = outFile.getFileExtension().toLowerCase();

        std::unique_ptr<juce::AudioFormat> outFormat;

        if (extension == ".wav")
            outFormat = std::make_unique<juce::WavAudioFormat>();
        else if (extension == ".flac")
            outFormat = std::make_unique<juce::FlacAudioFormat>();
        else
            return fail ("output " + cl.output + " must end in .wav or .flac");

        juce::File plotFile;

        if (cl.plot.isNotEmpty())
        {
            plotFile = cwd.getChildFile (cl.plot);

            if (plotFile.getFileExtension().toLowerCase() != ".png")
                return fail ("plot " + cl.plot + " must end in .png");

            if (sameFile (plotFile, outFile))
                return fail ("the plot and the output are the same file");
        }

        // Input
        AudioInput input;
        juce::AudioBuffer<float> demo;
        SampleSource source;
        juce::String inputName;

        if (cl.demo)
        {
            demo = DemoProgramme::generate();
            source = SampleSource::fromBuffer (demo, DemoProgramme::sampleRate);
            inputName = "demo programme";
        }
        else
        {
            const auto inFile = cwd.getChildFile (cl.input);
            inputName = cl.input;

            if (! inFile.exists())
                return fail ("cannot open " + cl.input + ": no such file");

            if (inFile.isDirectory())
                return fail (cl.input + " is a folder, not an audio file");

            if (! inFile.hasReadAccess())
                return fail ("cannot open " + cl.input + ": permission denied");

            if (sameFile (inFile, outFile))
                return fail ("output " + cl.output + " is the input file");

            if (plotFile != juce::File() && sameFile (inFile, plotFile))
                return fail ("plot " + cl.plot + " is the input file");

            if (auto error = openAudioInput (inFile, cl.input, input); error.isNotEmpty())
                return fail (error);

            source = input.source;
        }

        if (auto error = checkOutputPath (outFile, cl.output, cl.force); error.isNotEmpty())
            return fail (error);

        if (plotFile != juce::File())
            if (auto error = checkOutputPath (plotFile, cl.plot, cl.force); error.isNotEmpty())
                return fail (error);

        // Everything is written to temporary files beside the targets and moved
        // into place only when complete.
        juce::TemporaryFile tempOut (outFile);
        std::unique_ptr<juce::AudioFormatWriter> writer;

        {
            auto stream = std::make_unique<juce::FileOutputStream> (tempOut.getFile());

            if (stream->failedToOpen())
                return fail ("cannot write " + cl.output + ": " + stream->getStatus().getErrorMessage());

            writer.reset (outFormat->createWriterFor (stream.get(), source.sampleRate, (unsigned int) source.numChannels,
                                                      24, {}, 0));

            if (writer == nullptr)
                return fail ("cannot write " + cl.output + ": " + outFormat->getFormatName() + " does not take "
                             + juce::String (source.sampleRate) + " Hz");

            stream.release();   // the writer owns it now
        }

        const auto showProgress = ! cl.quiet && isatty (STDERR_FILENO) != 0
                                  && (double) source.lengthInSamples / source.sampleRate > 5.0;
        ProgressBar progress (showProgress);

        RenderOptions options;
        options.powerOn = cl.powerOn;
        options.blockSize = cl.blockSize;
        options.cancelled = &interrupted;
        options.progress = [&progress] (juce::int64 done, juce::int64 total) { progress.update (done, total); };

        RenderResult result;
        const auto renderError = render (source, *writer, options, result);
        progress.finish();

        if (renderError.isNotEmpty())
            return fail (renderError + " while rendering " + inputName);

        writer.reset();   // flushes and finishes the file header

        std::unique_ptr<juce::TemporaryFile> tempPlot;

        if (plotFile != juce::File())
        {
            tempPlot = std::make_unique<juce::TemporaryFile> (plotFile);
            const auto title = "ondrel-render  " + (cl.demo ? juce::String ("demo programme") : juce::File (cl.input).getFileName())
                               + "  ->  " + outFile.getFileName();
            const auto image = drawLoudnessPlot (result, title);
            juce::FileOutputStream stream (tempPlot->getFile());

            if (stream.failedToOpen() || ! writePng (image, stream) || (stream.flush(), stream.getStatus().failed()))
                return fail ("cannot write plot " + cl.plot);
        }

        if (! tempOut.overwriteTargetFileWithTemporary())
            return fail ("cannot move the finished output into place as " + cl.output);

        if (tempPlot != nullptr && ! tempPlot->overwriteTargetFileWithTemporary())
            return fail ("cannot move the finished plot into place as " + cl.plot);

        if (! cl.quiet)
        {
            const ReportNames names { inputName, cl.output, cl.plot };
            std::cout << (cl.json ? formatJsonReport (result, names) : formatTextReport (result, names)) << std::flush;
        }

        if (input.damage.isNotEmpty())
        {
            std::cerr << "ondrel-render: " << input.damage << std::endl;
            return exitDamaged;
        }

        return 0;
    }
}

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
