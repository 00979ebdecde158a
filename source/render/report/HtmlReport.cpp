/*
 * Builds self-contained HTML report pages from JSON report structures and render curves. head's
 * content security policy allows only inline style, so the pages load nothing and run no script.
 * trackSection composes a track's meta line, notes, loudness, applied and streaming tables, and
 * its SVG plot. A batch page puts the failed and skipped tracks first, then each track's section,
 * then the album blocks. htmlOutput wraps the single-track page as an extra output written from
 * the render.
 */
#include "render/report/HtmlReport.h"

#include "render/report/Figures.h"
#include "render/report/HtmlStyle.h"
#include "render/report/HtmlText.h"
#include "render/report/JsonReport.h"
#include "render/report/PlotLayout.h"
#include "render/report/SvgPlot.h"

#include <OndrelVersion.h>

#include <cmath>

namespace ondrel::render
{

namespace
{
    using html::escape;

    /** A figure with its unit, "-inf" for silence, a dash where there is none. */
    juce::String figure (double value, const char* unit, bool withSign = false)
    {
        // NaN means no figure and shows a dash; infinities go on to formatDecibels and read as
        // "-inf" or "+inf".
        if (std::isnan (value))
            return "&ndash;";

        return escape (formatDecibels (value, withSign)) + "&nbsp;" + unit;
    }

    juce::String cell (const juce::String& content, const char* tag = "td")
    {
        // Content is inserted as given; callers escape any report text before passing it.
        return juce::String ("<") + tag + ">" + content + "</" + tag + ">";
    }

    juce::String head (const juce::String& title)
    {
        return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
               "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'\">\n"
               "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>"
             + escape (title) + "</title>\n<style>" + html::styleSheet() + "</style>\n</head>\n<body>\n";
    }

    juce::String header (const juce::String& subject)
    {
        return "<header><h1>Loudness report</h1><p class=\"made\">" + escape (subject) + "</p></header>\n";
    }

    juce::String footer()
    {
        return juce::String ("<footer>ondrel-render, ") + ondrel::version::productName + " " + ondrel::version::versionAndRevision
             + ". Loudness and loudness range per EBU R 128; streaming gains use typical published reference levels.</footer>\n"
               "</body>\n</html>\n";
    }

    /** Input against output: integrated loudness, loudness range, peaks, and the album's spread. */
    juce::String loudnessTable (const json::Loudness& in, const json::Loudness* out, const json::AlbumLoudness* albumIn = nullptr,
                                const json::AlbumLoudness* albumOut = nullptr)
    {
        // When out is null, the row lambda drops the output cell, so this NaN is never shown.
        const auto nothing = std::numeric_limits<double>::quiet_NaN();
        auto row = [out] (const char* name, double i, double o, const char* unit) {
            return "<tr>" + cell (name) + cell (figure (i, unit)) + (out != nullptr ? cell (figure (o, unit)) : juce::String()) + "</tr>\n";
        };

        juce::String t = "<table class=\"figures\"><thead><tr>" + cell ({}, "th") + cell ("input", "th")
                       + (out != nullptr ? cell ("output", "th") : juce::String()) + "</tr></thead><tbody>\n";
        t << row ("integrated", in.integratedLufs, out != nullptr ? out->integratedLufs : nothing, "LUFS")
          << row ("loudness range", in.loudnessRangeLu, out != nullptr ? out->loudnessRangeLu : nothing, "LU")
          << row ("sample peak", in.samplePeakDbfs, out != nullptr ? out->samplePeakDbfs : nothing, "dBFS")
          << row ("true peak", in.truePeakDbtp, out != nullptr ? out->truePeakDbtp : nothing, "dBTP");

        // Only album tables pass albumIn, so only they get the spread row.
        if (albumIn != nullptr)
            t << row ("track spread", albumIn->spreadLu, albumOut != nullptr ? albumOut->spreadLu : nothing, "LU");

        return t + "</tbody></table>\n";
    }

    juce::String streamingTable (const std::vector<json::StreamingGain>& gains, bool withOutput)
    {
        juce::String t = "<table class=\"streaming\"><thead><tr>" + cell ("streaming playback gain", "th") + cell ("reference", "th")
                       + cell ("input", "th") + (withOutput ? cell ("output", "th") : juce::String()) + "</tr></thead><tbody>\n";

        for (const auto& g : gains)
        {
            // A whole reference drops its decimal: -14 shows as "-14 LUFS", -16.5 as "-16.5 LUFS";
            // "down" marks a service that only turns tracks down.
            const auto whole = g.referenceLufs == std::round (g.referenceLufs);
            const auto reference = juce::String (g.referenceLufs, whole ? 0 : 1) + "&nbsp;LUFS" + (g.downOnly ? " down" : "");
            t << "<tr>" << cell (escape (g.service)) << cell (reference) << cell (figure (g.inputGainDb, "dB", true))
              << (withOutput ? cell (figure (g.outputGainDb, "dB", true)) : juce::String()) << "</tr>\n";
        }

        return t + "</tbody></table>\n";
    }

    juce::String appliedTable (const json::Track& t)
    {
        // No power value means the track was only measured, so nothing was applied.
        if (! t.power.has_value())
            return {};

        if (! *t.power)
            return "<table class=\"applied\"><tbody><tr><td>power off: nothing applied</td></tr></tbody></table>\n";

        return "<table class=\"applied\"><tbody><tr>" + cell ("leveler gain at end") + cell (figure (t.levelerGainDb, "dB", true))
             + "</tr>\n<tr>" + cell ("deepest limiter action") + cell (figure (t.limiterReductionMaxDb, "dB")) + "</tr></tbody></table>\n";
    }

    juce::String describeFormat (const json::Track& t)
    {
        juce::String meta;
        // Any channel count other than 1 is called stereo. Durations under a minute get the finer
        // 0.1 step.
        meta << juce::String (t.sampleRate, 0) << " Hz " << (t.channels == 1 ? "mono" : "stereo") << " &middot; "
             << escape (plot::formatTime (t.durationSeconds, t.durationSeconds < 60.0 ? 0.1 : 1.0));

        // The block size is dereferenced whenever power is present, so a report with power must
        // carry it.
        if (t.power.has_value())
            meta << " &middot; power " << (*t.power ? "on" : "off") << " &middot; " << *t.blockSize << "-sample blocks";
        else
            meta << " &middot; measured only, nothing rendered";

        return meta;
    }

    juce::String trackSection (const json::Track& t, const RenderResult& r, int number)
    {
        const auto title = t.output.has_value() ? t.input + "  \xe2\x86\x92  " + *t.output : t.input;
        juce::String s = "<section class=\"track\">\n<h2>" + escape (title) + "</h2>\n<p class=\"meta\">" + describeFormat (t);

        if (t.album.isNotEmpty())
            s << " &middot; album " << escape (t.album);

        s << "</p>\n";

        if (t.warning.isNotEmpty())
            s << "<p class=\"note warning\">warning: " << escape (t.warning) << "</p>\n";

        if (t.loudnessNote.isNotEmpty())
            s << "<p class=\"note\">" << escape (t.loudnessNote) << "</p>\n";

        const auto withOutput = t.loudness.output.has_value();
        s << "<div class=\"tables\">\n"
          << loudnessTable (t.loudness.input, withOutput ? &*t.loudness.output : nullptr) << appliedTable (t);

        if (t.streaming.has_value())
            s << streamingTable (*t.streaming, withOutput);

        // The id prefix "t" plus the track number keeps the SVG ids of the plots on one page
        // distinct.
        return s << "</div>\n<figure>\n"
                 << plot::drawSvgPlot (r, ! withOutput, "t" + juce::String (number)) << "</figure>\n</section>\n";
    }

    juce::String albumBlock (const json::AlbumFigures& a, const juce::String& name)
    {
        const auto withOutput = a.output.has_value();
        // An empty name is the block of tracks outside any album. A count of 1 reads "1 track".
        juce::String s = "<h3>" + (name.isEmpty() ? juce::String ("tracks on their own") : "album " + escape (name)) + ", "
                       + juce::String (a.tracks) + (a.tracks == 1 ? " track" : " tracks") + "</h3>\n<div class=\"tables\">\n";
        // The album's own loudness doubles as the album arguments, which adds the track-spread
        // row.
        s << loudnessTable (a.input, withOutput ? &*a.output : nullptr, &a.input, withOutput ? &*a.output : nullptr)
          << streamingTable (a.streaming, withOutput) << "</div>\n";
        return s;
    }

    juce::String albumsSection (const json::Batch& b)
    {
        juce::String s;

        // Blocks with no measured tracks are left out, and an empty result yields no section at
        // all.
        if (b.album.tracks > 0)
            s << albumBlock (b.album, {});

        for (const auto& a : b.albums)
            if (a.tracks > 0)
                s << albumBlock (a, a.name);

        return s.isEmpty() ? s : "<section class=\"albums\">\n<h2>Albums</h2>\n" + s + "</section>\n";
    }

    juce::String leftOutSection (const json::Batch& b)
    {
        if (b.failed.empty() && b.skipped.empty())
            return {};

        juce::String s = "<section class=\"left-out\">\n";

        if (! b.failed.empty())
        {
            s << "<h3>failed</h3>\n<ul>\n";

            for (const auto& f : b.failed)
                s << "<li>" << escape (f.input) << ": " << escape (f.error) << "</li>\n";

            s << "</ul>\n";
        }

        if (! b.skipped.empty())
        {
            s << "<h3>skipped: the output exists</h3>\n<ul>\n";

            for (const auto& k : b.skipped)
                s << "<li>" << escape (k.input) << " &rarr; " << escape (k.output) << "</li>\n";

            s << "</ul>\n";
        }

        return s + "</section>\n";
    }
} // namespace

juce::String formatHtmlReport (const json::Track& track, const RenderResult& r)
{
    return head ("Loudness report: " + track.input) + header (track.input) + trackSection (track, r, 1) + footer();
}

juce::String formatHtmlBatch (const json::Batch& b, const std::vector<const RenderResult*>& renders)
{
    const auto count = static_cast<int> (b.tracks.size());
    // Example: 12 tracks rendered in shard 2 of 4 read "12 tracks rendered, shard 2 of 4".
    const auto subject = juce::String (count) + (count == 1 ? " track " : " tracks ") + (b.run.analyseOnly ? "measured" : "rendered")
                       + (b.run.shards > 1 ? ", shard " + juce::String (b.run.shard) + " of " + juce::String (b.run.shards) : juce::String());
    auto page = head ("Loudness report: " + subject) + header (subject) + leftOutSection (b);

    // Stops at the shorter list; each renders[i] must be non-null and belong to tracks[i].
    for (size_t i = 0; i < b.tracks.size() && i < renders.size(); ++i)
        page << trackSection (b.tracks[i], *renders[i], static_cast<int> (i) + 1);

    return page + albumsSection (b) + footer();
}

bool writeHtml (const juce::String& page, juce::OutputStream& stream)
{
    // True only when the stream accepted every UTF-8 byte of the page.
    return stream.write (page.toRawUTF8(), page.getNumBytesAsUTF8());
}

ExtraOutput htmlOutput (const juce::File& file, const juce::String& name, const ReportNames& names,
                        const std::vector<StreamingService>& services)
{
    // names and services are captured by value, so the writer keeps its own copies and builds the
    // JSON track from the render only when it is called.
    return { file, "page", name, [names, services] (const RenderResult& r, juce::OutputStream& stream) {
                return writeHtml (formatHtmlReport (describeTrack (r, names, services), r), stream);
            } };
}

} // namespace ondrel::render
