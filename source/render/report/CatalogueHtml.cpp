/*
 * Builds one self-contained HTML page summarising a catalogue run: counts, three histograms and a
 * track table. The table's rows are not written as HTML. They travel as JSON in a script element,
 * and catalogue::script, appended at the end, turns them into rows, sorting and filters. Each
 * figure is taken from the input side when the summary is an analysis and from the output side
 * otherwise. listenReasons() decides which tracks need a listen, and that decision feeds the
 * overview's count, each row's reasons cell and the rules paragraph.
 */
#include "render/report/CatalogueHtml.h"

#include "render/report/CataloguePageScript.h"
#include "render/report/HtmlStyle.h"
#include "render/report/HtmlText.h"
#include "render/report/Sha256.h"

#include <OndrelVersion.h>

namespace ondrel::render
{

namespace
{
    using html::escape;

    constexpr int sparkPoints = 60; // the most points of a track's curve in the table
    constexpr int maxBins = 40;     // a histogram's most bars
    constexpr int pageRows = 500;   // the rows the table shows until asked for every one

    // Only these statuses feed the histograms; failed and skipped tracks carry no figures worth
    // charting.
    bool isMeasured (const SummaryTrack& t)
    {
        return t.status == TrackStatus::rendered || t.status == TrackStatus::analysed || t.status == TrackStatus::damaged;
    }

    /** The side the page charts: the output, or the input of an analysis. */
    const SummaryFigures& charted (const SummaryTrack& t, bool analysis)
    {
        return analysis ? t.in : t.out;
    }

    // ---- the table's data, as JSON in a script element: no "<", ">" or "&" in it
    juce::String jsonText (const juce::String& text)
    {
        const auto valid = html::validText (text);
        juce::String s ("\"");

        for (auto p = valid.getCharPointer(); ! p.isEmpty();)
        {
            const auto c = p.getAndAdvance();

            if (c == '"' || c == '\\')
                s << "\\" << juce::String::charToString (c);
            else if (c < 0x20 || c == '<' || c == '>' || c == '&' || c == 0x2028 || c == 0x2029)
                s << "\\u" << juce::String::toHexString (static_cast<int> (c)).paddedLeft ('0', 4);
            else
                s << juce::String::charToString (c);
        }

        return s + "\"";
    }

    juce::String jsonNumber (double value, int decimals = 2)
    {
        // JSON has no NaN or infinity, so a figure that is not finite is written as null.
        return std::isfinite (value) ? juce::String (value, decimals) : juce::String ("null");
    }

    /** The curve thinned to sparkPoints, each point the mean of its seconds that are not silent. */
    juce::String sparkline (const SummaryTrack& t, bool analysis)
    {
        // A track without a per-second curve gets null in place of an array.
        if (! t.shortTermPerSecond.has_value())
            return "null";

        const auto& p = *t.shortTermPerSecond;
        // The output curve is used, unless this is an analysis or no output curve was stored, in
        // which case the input curve is used.
        const auto& values = analysis || ! p.output.has_value() ? p.input : *p.output;
        const auto size = static_cast<int> (values.size());
        const auto points = std::min (size, sparkPoints);
        juce::StringArray out;

        for (int i = 0; i < points; ++i)
        {
            auto sum = 0.0;
            auto n = 0;

            // The bounds split the seconds as evenly as integers allow: 150 seconds in 60 points
            // gives point 0 seconds 0–1 and point 1 seconds 2–4, in groups of 2 or 3. Under 60
            // seconds, each point is one second; an empty curve gives [].
            for (auto k = i * size / points; k < (i + 1) * size / points; ++k)
                if (std::isfinite (values[(size_t) k]))
                    sum += values[(size_t) k], ++n;

            // Seconds that are not finite are skipped, so a point whose seconds are all skipped
            // becomes null rather than 0.
            out.add (n > 0 ? juce::String (sum / n, 1) : juce::String ("null"));
        }

        return "[" + out.joinIntoString (",") + "]";
    }

    juce::String dataRow (const SummaryTrack& t, int album, bool analysis)
    {
        // The page reads these cells by position, and table() refers to them through each
        // heading's data-col. The order is index, status, album position (-1 for none), input, in
        // and out LUFS, in and out LRA, charted true peak, leveler, limiter, message, reasons and
        // curve.
        juce::StringArray cells { juce::String (t.index), jsonText (toString (t.status)), juce::String (album), jsonText (t.input),
                                  jsonNumber (t.in.integratedLufs), jsonNumber (t.out.integratedLufs), jsonNumber (t.in.loudnessRangeLu),
                                  jsonNumber (t.out.loudnessRangeLu), jsonNumber (charted (t, analysis).truePeakDbtp),
                                  jsonNumber (t.levelerGainDb), jsonNumber (t.limiterReductionMaxDb), jsonText (t.message),
                                  jsonText (listenReasons (t).joinIntoString ("; ")), sparkline (t, analysis) };
        return "[" + cells.joinIntoString (",") + "]";
    }

    juce::String tableData (const CatalogueSummary& summary, const std::vector<const SummaryAlbum*>& albums)
    {
        std::map<juce::String, int> albumIndex;
        juce::StringArray names, rows;

        for (const auto* a : albums)
        {
            // An album's number is its place in albumsInOrder(), the same number options() gives
            // its filter entry.
            albumIndex[a->name] = names.size();
            names.add (jsonText (a->name));
        }

        for (const auto& [index, t] : summary.getTracks())
            rows.add (dataRow (t, t.album.isEmpty() ? -1 : albumIndex[t.album], summary.isAnalysis()));

        // pageRows is handed to the script inside the data, so the row limit is set in one place.
        return "<script type=\"application/json\" id=\"tracks-data\">{\"pageRows\":" + juce::String (pageRows) + ",\"albums\":[" + names.joinIntoString (",") + "],\n\"rows\":[\n"
             + rows.joinIntoString (",\n") + "]}</script>\n";
    }

    // ---- histograms
    struct Chart
    {
        juce::String title, unit;
        std::vector<double> values;
        double binWidth;
    };

    juce::String bars (const Chart& c, double first, int bins)
    {
        std::vector<int> counts ((size_t) bins);

        // Clamping puts a value that rounding pushes past either end into the first or last bin.
        for (const auto v : c.values)
            ++counts[(size_t) juce::jlimit (0, bins - 1, (int) std::floor ((v - first) / c.binWidth))];

        // At least 1, so an all-zero count cannot divide by zero. Bars span 300 units from x = 10
        // and rise at most 90 above the axis at y = 100.
        const auto highest = std::max (1, *std::max_element (counts.begin(), counts.end()));
        const auto width = 300.0 / bins;
        juce::String s;

        for (int i = 0; i < bins; ++i)
        {
            const auto h = 90.0 * counts[(size_t) i] / highest;
            const auto from = first + i * c.binWidth;
            s << "<rect class=\"bar\" x=\"" << html::number (10 + i * width) << "\" y=\"" << html::number (100 - h) << "\" width=\""
              << html::number (std::max (0.5, width - 1)) << "\" height=\"" << html::number (h) << "\"><title>" << html::number (from, 1)
              << " to " << html::number (from + c.binWidth, 1) << " " << c.unit << ": " << counts[(size_t) i] << "</title></rect>";
        }

        return s;
    }

    juce::String histogram (Chart c)
    {
        juce::String s = "<div class=\"chart\"><h3>" + escape (c.title) + "</h3>\n";

        if (c.values.empty())
            return s + "<p class=\"meta\">no figures</p></div>\n";

        const auto [low, high] = std::minmax_element (c.values.begin(), c.values.end());

        // The bin width doubles until the range fits maxBins. For loudness from -30 to 15 at 1 LU,
        // that is 46 bins, so the width becomes 2, giving 7 − (−15) + 1 = 23 bins.
        while ((std::floor (*high / c.binWidth) - std::floor (*low / c.binWidth)) + 1 > maxBins)
            c.binWidth *= 2;

        // The first edge is the multiple of the width at or below the lowest value: −15 × 2 = −30
        // in the example above.
        const auto first = std::floor (*low / c.binWidth) * c.binWidth;
        const auto bins = (int) (std::floor (*high / c.binWidth) - std::floor (*low / c.binWidth)) + 1;
        s << "<svg viewBox=\"0 0 320 120\" role=\"img\" aria-label=\"" << escape (c.title) << "\">" << bars (c, first, bins)
          << "<line class=\"axis\" x1=\"10\" y1=\"100.5\" x2=\"310\" y2=\"100.5\"/>"
          << "<text x=\"10\" y=\"115\">" << html::number (first, 1) << "</text>"
          << "<text x=\"310\" y=\"115\" text-anchor=\"end\">" << html::number (first + bins * c.binWidth, 1) << " " << c.unit << "</text>"
          << "</svg></div>\n";
        return s;
    }

    juce::String charts (const CatalogueSummary& summary)
    {
        const auto analysis = summary.isAnalysis();
        // These are the starting bin widths; histogram() may widen each by doubling.
        Chart loudness { analysis ? "input loudness" : "output loudness", "LUFS", {}, 1.0 };
        Chart peak { analysis ? "input true peak" : "output true peak", "dBTP", {}, 0.5 };
        Chart range { analysis ? "input loudness range" : "loudness range change, out minus in", "LU", {}, 1.0 };

        for (const auto& [index, t] : summary.getTracks())
        {
            const auto& side = charted (t, analysis);
            // A render charts how much the loudness range changed, out minus in; an analysis
            // charts the input's range as it is.
            const auto change = analysis ? t.in.loudnessRangeLu : t.out.loudnessRangeLu - t.in.loudnessRangeLu;

            // A value goes into its chart only for a measured track and only when it is finite, so
            // each chart can hold a different number of tracks.
            for (auto [chart, value] : { std::pair { &loudness, side.integratedLufs }, std::pair { &peak, side.truePeakDbtp },
                                         std::pair { &range, change } })
                if (isMeasured (t) && std::isfinite (value))
                    chart->values.push_back (value);
        }

        return "<section class=\"distribution\">\n<h2>Distribution</h2>\n<div class=\"charts\">\n" + histogram (loudness) + histogram (peak)
             + histogram (range) + "</div>\n</section>\n";
    }

    // ---- the page
    juce::String head (const juce::String& title)
    {
        // The policy allows inline styles and only the script whose hash matches
        // catalogue::script. The script written at the end of formatCatalogueHtml must therefore
        // be that same string, or the browser blocks it. The JSON data block is typed
        // application/json and is not executed.
        return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
               "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'; script-src "
             + html::scriptHashSource (catalogue::script)
             + "\">\n<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" + escape (title) + "</title>\n<style>"
             + html::styleSheet() + catalogue::style + "</style>\n</head>\n<body>\n";
    }

    juce::String figure (const juce::String& value, const juce::String& label)
    {
        return "<li><b>" + value + "</b>" + label + "</li>";
    }

    int needingAListen (const CatalogueSummary& summary)
    {
        // Counts the tracks with at least one reason, matching the rows that sort first as needing
        // a listen.
        return (int) std::count_if (summary.getTracks().begin(), summary.getTracks().end(),
                                    [] (const auto& entry) { return ! listenReasons (entry.second).isEmpty(); });
    }

    juce::String overview (const CatalogueSummary& summary, size_t albums)
    {
        auto counts = summary.countByStatus();
        juce::String s = "<section class=\"overview-section\">\n<ul class=\"overview\">";
        s << figure (juce::String (summary.getRunTracks()), "tracks") << figure (juce::String (albums), "albums")
          << figure (juce::String (summary.measuredSeconds() / 60.0, 1), "minutes of audio")
          << figure (juce::String (counts[TrackStatus::failed]), "failed") << figure (juce::String (counts[TrackStatus::damaged]), "damaged")
          << figure (juce::String (counts[TrackStatus::skipped]), "skipped") << figure (juce::String (needingAListen (summary)), "need a listen")
          << "</ul>\n";

        // The missing-tracks text is escaped, as it is shown as page text.
        if (const auto missing = summary.missingTracks(); missing.isNotEmpty())
            s << "<p class=\"note warning\">" << escape (missing) << "</p>\n";

        return s + "</section>\n";
    }

    juce::String options (const CatalogueSummary& summary, const std::vector<const SummaryAlbum*>& albums)
    {
        juce::String s = "<div class=\"filters\"><label>status <select id=\"by-status\"><option value=\"\">all</option>"
                         "<option value=\"listen\">needs a listen</option>";

        // There is one option per status that countByStatus() reports, each valued by its name.
        for (const auto& [status, count] : summary.countByStatus())
            s << "<option value=\"" << toString (status) << "\">" << toString (status) << "</option>";

        s << "</select></label><label>album <select id=\"by-album\"><option value=\"\">all</option>";

        for (size_t i = 0; i < albums.size(); ++i)
            s << "<option value=\"" << (int) i << "\">" << escape (albums[i]->name) << "</option>";

        return s + "</select></label><label>search <input id=\"by-text\" type=\"search\"></label><span id=\"shown\"></span></div>\n";
    }

    juce::String rules()
    {
        // The wording is built from the same listen:: thresholds that listenReasons() tests, so it
        // follows them when they change. The share is shown as a rounded percentage: a share of
        // 0.5 reads 50 %.
        return "<p class=\"rules\">Tracks that need a listen come first: a failure, a damaged input (rendered as far as it decodes), "
               "the limiter acting deeper than "
             + juce::String (listen::heavyLimitingDb, 0) + " dB, or the loudness range falling under "
             + juce::String (juce::roundToInt (listen::rangeCollapseShare * 100)) + " % of the input's where the input's is over "
             + juce::String (listen::rangeCollapseFromLu, 0) + " LU. Click a column's heading to sort by it; the first "
             + juce::String (pageRows) + " rows show until you ask for every one.</p>\n";
    }

    juce::String table (const CatalogueSummary& summary, const std::vector<const SummaryAlbum*>& albums)
    {
        const char* headings[] { "needs a listen", "#", "status", "album", "input", "in LUFS", "out LUFS", "LRA in", "LRA out",
                                 summary.isAnalysis() ? "true peak in" : "true peak out", "leveler dB", "limiter dB", "warning" };
        juce::String s = "<section class=\"tracks\">\n<h2>Tracks</h2>\n" + rules() + options (summary, albums)
                       + "<table id=\"tracks\"><thead><tr>";

        // data-col names the JSON cell a column sorts on. The first heading, needs a listen, sorts
        // on cell 12, the reasons, and the rest shift down by one, so # is cell 0 and warning is
        // cell 11.
        for (int col = 0; col < 13; ++col)
            s << "<th data-col=\"" << (col == 0 ? 12 : col - 1) << "\">" << headings[col] << "</th>";

        return s + "<th>curve</th></tr></thead><tbody id=\"tracks-body\"></tbody></table>\n"
             + "<button id=\"more\" type=\"button\" hidden>show every track</button>\n" + tableData (summary, albums) + "</section>\n";
    }
} // namespace

// Collects each reason a track should be heard, in a fixed order. An empty result means the track
// needs no listen.
juce::StringArray listenReasons (const SummaryTrack& t)
{
    juce::StringArray reasons;

    if (t.status == TrackStatus::failed)
        reasons.add ("failed");

    if (t.status == TrackStatus::damaged)
        reasons.add ("damaged input");

    // The test is strict: a limiter reaching exactly heavyLimitingDb is not flagged.
    if (t.limiterReductionMaxDb > listen::heavyLimitingDb)
        reasons.add ("limiter " + juce::String (t.limiterReductionMaxDb, 1) + " dB");

    const auto in = t.in.loudnessRangeLu, out = t.out.loudnessRangeLu;

    // Flags a range that was wide to begin with and shrank below the given share of it. A NaN on
    // either side makes a comparison false, so it adds no reason.
    if (in > listen::rangeCollapseFromLu && out < listen::rangeCollapseShare * in)
        reasons.add ("range " + juce::String (in, 1) + " \xe2\x86\x92 " + juce::String (out, 1) + " LU");

    return reasons;
}

juce::String formatCatalogueHtml (const CatalogueSummary& summary)
{
    const auto albums = summary.albumsInOrder();
    // For example, "120 tracks rendered in 3 reports", with "report" when there is only one.
    const auto subject = juce::String (summary.getRunTracks()) + " tracks " + (summary.isAnalysis() ? "measured" : "rendered") + " in "
                       + juce::String (summary.getReports()) + (summary.getReports() == 1 ? " report" : " reports");
    // The script comes last in the body, after the table and its JSON data block have been
    // written.
    return head ("Catalogue loudness: " + subject) + "<header><h1>Catalogue loudness</h1><p class=\"made\">" + escape (subject)
         + "</p></header>\n" + overview (summary, albums.size()) + charts (summary) + table (summary, albums)
         + "<footer>ondrel-render " + ondrel::version::versionAndRevision
         + ". Loudness and loudness range per EBU R 128.</footer>\n<script>" + catalogue::script + "</script>\n</body>\n</html>\n";
}

} // namespace ondrel::render
