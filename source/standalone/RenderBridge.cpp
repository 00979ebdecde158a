/*
 * Adapts the render library's calls and results to the desk's own types. openSong opens a reader
 * for playback. measure renders into a writer whose output is not kept, so that both loudness
 * summaries can be read. saveMaster renders to a file and formats the text and HTML reports along
 * with the short-term history the graph draws. Each failure returns its reason as the first member
 * with the rest empty, and a cancelled render reads "cancelled". The formatting helpers pass
 * straight through to the library's own.
 */
#include "RenderBridge.h"

#include "render/core/AudioInput.h"
#include "render/core/LoudnessMeter.h"
#include "render/core/NullAudioWriter.h"
#include "render/report/PlotLayout.h"
#include "render/core/RenderFile.h"
#include "render/core/SafeFile.h"
#include "render/report/Figures.h"
#include "render/report/HtmlReport.h"
#include "render/report/JsonReport.h"
#include "render/report/TextReport.h"

namespace ondrel::desk
{

namespace
{
    Loudness fromSummary (const render::LoudnessSummary& s)
    {
        return { s.integratedLufs, s.loudnessRangeLu, s.truePeakDbtp };
    }

    render::RenderOptions optionsFor (const Progress& progress, const std::atomic<bool>& cancelled)
    {
        render::RenderOptions options; // the command's defaults: power on, 512-sample blocks
        options.progress = progress;
        options.cancellation = render::CancellationToken (cancelled);
        return options;
    }

    LoudnessHistory historyOf (const render::RenderResult& r)
    {
        // The duration is samples divided by rate; for example, 2646000 samples at 44100 Hz gives
        // 60 seconds. The per-hop series are handed over as the render produced them.
        return { render::LoudnessMeter::hopSeconds, static_cast<double> (r.lengthInSamples) / r.sampleRate,
                 r.inputShortTerm, r.outputShortTerm, r.levelerGainPerHop, r.limiterReductionPerHop };
    }

    juce::String whyNot (const render::RenderOutcome& outcome)
    {
        return outcome == render::RenderOutcome::Kind::cancelled ? juce::String ("cancelled") : outcome.message;
    }
} // namespace

OpenedSong openSong (const juce::File& file)
{
    auto opened = render::openInput (file, file.getFileName());

    // On failure the result has no reader, only the reason.
    if (opened.failed())
        return { nullptr, opened.getReason(), {} };

    return { std::move (opened->reader), {}, opened->damage };
}

Measurement measure (const juce::File& song, const Progress& progress, const std::atomic<bool>& cancelled)
{
    auto opened = render::openInput (song, song.getFileName());

    if (opened.failed())
        return { opened.getReason(), {}, {}, {} };

    auto& source = opened->source; // only the frames the file really holds
    // The writer takes the source's format, but only the figures collected in the result are used.
    render::NullAudioWriter writer (source.sampleRate, source.numChannels);
    render::RenderResult result;

    if (const auto outcome = render::render (source, writer, optionsFor (progress, cancelled), result); ! outcome.isRendered())
        return { whyNot (outcome), {}, {}, {} };

    // The error stays empty on success. The note comes from the library's judgement of the result
    // and is shown beside the figures.
    return { {}, fromSummary (result.input), fromSummary (result.output), render::loudnessNote (result) };
}

SavedMaster saveMaster (const juce::File& song, const juce::File& target, const Progress& progress,
                        const std::atomic<bool>& cancelled)
{
    render::FileTask task;
    task.input = song;
    task.inputName = song.getFileName();
    task.output = target;
    task.outputName = target.getFileName();
    task.force = true; // the save dialog has asked about replacing

    render::RenderResult result;

    auto options = optionsFor (progress, cancelled);
    options.keepShortTermHistory = true; // the window draws it

    if (const auto outcome = render::renderFile (task, options, result); ! outcome.isRendered())
        return { whyNot (outcome), {}, {}, {}, {}, {}, {} };

    const render::ReportNames names { song.getFileName(), target.getFileName(), {} };
    const auto services = render::defaultStreamingServices();
    const auto report = render::formatTextReport (result, names, services);
    const auto page = render::formatHtmlReport (render::describeTrack (result, names, services), result);
    // Both reports are built from the same result and names. The HTML page is returned as text and
    // is written only by savePage.
    return { {}, report, page, historyOf (result), fromSummary (result.input), fromSummary (result.output), render::loudnessNote (result) };
}

juce::String savePage (const juce::String& page, const juce::File& target)
{
    // Returns whatever text writeFileSafely gives back. The page is written by writeHtml into the
    // stream that writeFileSafely supplies.
    return render::writeFileSafely (target, target.getFullPathName(), [&page] (juce::OutputStream& stream) {
        return render::writeHtml (page, stream);
    });
}

juce::String formatDecibels (double value, bool withSign)
{
    return render::formatDecibels (value, withSign);
}

juce::String formatTime (double seconds, double step)
{
    return render::plot::formatTime (seconds, step);
}

double timeTickStep (double seconds, int maxTicks)
{
    // the plot's steps of the clock, scaled from its own number of ticks to ours
    return render::plot::timeTickStep (seconds * render::plot::maxTimeTicks / juce::jmax (1, maxTicks));
}

} // namespace ondrel::desk
