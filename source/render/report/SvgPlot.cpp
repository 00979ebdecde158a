/*
 * Builds the loudness picture as inline SVG text from the same plot layout the PNG uses: three
 * panels for short-term loudness, leveler gain and limiter gain reduction. Each panel is drawn as
 * a framed plot area with its grid, tick labels and unit, followed by its series clipped to that
 * area. The viewBox starts below the PNG's title block, so the layout's coordinates are used
 * unchanged and the title simply falls outside the view. Series are thinned to one or two points
 * per pixel column before becoming path data. Each clip path id is derived from the caller's id,
 * so several plots can share one page.
 */
#include "render/report/SvgPlot.h"

#include "render/report/Figures.h"
#include "render/report/HtmlText.h"
#include "render/report/PlotLayout.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace ondrel::render::plot
{

namespace
{
    using html::escape;
    using html::number;

    constexpr float titleBlock = 70.0f; // the PNG's title, left out: the page has its own headings

    /** The points of one pixel column of a line, as few as keep its look: one (their
        mean) where they lie within a pixel of each other, else the highest and the lowest
        in the order they come.
    */
    void addColumn (Polyline::const_iterator begin, Polyline::const_iterator end, Polyline& thinned)
    {
        // Compares y only: top is the first point with the smallest y, bottom the last with the
        // largest; in SVG, y grows downward.
        const auto [top, bottom] = std::minmax_element (begin, end, [] (auto a, auto b) { return a.y < b.y; });

        // A spread of a pixel or more keeps both extremes, written in the order they occur in the
        // line so the path never runs backward, e.g. y 10.0 then 14.5 keeps both.
        if (bottom->y - top->y >= 1.0f)
        {
            thinned.push_back (top < bottom ? *top : *bottom);
            thinned.push_back (top < bottom ? *bottom : *top);
            return;
        }

        juce::Point<float> sum;

        for (auto p = begin; p != end; ++p)
            sum += *p;

        // The range is never empty here, because thinToColumns always advances end at least once,
        // so the mean divides by one or more.
        thinned.push_back (sum / static_cast<float> (std::distance (begin, end)));
    }

    /** A line thinned to the picture's pixel columns (its first and last points kept), so
        that a long track's curves stay small in the page; the PNG draws every point.
    */
    Polyline thinToColumns (const Polyline& line)
    {
        // One or two points have nothing between their ends to thin.
        if (line.size() <= 2)
            return line;

        Polyline thinned { line.front() };
        auto columnOf = [] (juce::Point<float> p) { return std::floor (p.x); };
        const auto last = std::prev (line.end());

        // Groups runs of consecutive interior points that share a column, e.g. x 0.0, 3.2, 3.7,
        // 4.1, 9.0 keeps 0.0, one entry for column 3 from 3.2 and 3.7, 4.1 for column 4, then 9.0.
        for (auto start = std::next (line.begin()); start != last;)
        {
            auto end = start;

            // Stopping at last keeps the final point out of every group, so it is added unthinned
            // below.
            while (end != last && columnOf (*end) == columnOf (*start))
                ++end;

            addColumn (start, end, thinned);
            start = end;
        }

        thinned.push_back (line.back());
        return thinned;
    }

    std::vector<Polyline> thinToColumns (const std::vector<Polyline>& lines)
    {
        std::vector<Polyline> thinned;

        for (const auto& l : lines)
            thinned.push_back (thinToColumns (l));

        return thinned;
    }

    juce::String point (juce::Point<float> p)
    {
        return number (p.x) + "," + number (p.y);
    }

    /** Path data of lines: M x,y L x,y ... for each. */
    juce::String pathData (const std::vector<Polyline>& lines)
    {
        juce::String d;

        for (const auto& line : lines)
            for (size_t i = 0; i < line.size(); ++i)
                d << (i == 0 ? "M" : "L") << point (line[i]) << " ";

        // Drops the single trailing space left after the last point.
        return d.trimEnd();
    }

    juce::String rect (juce::Rectangle<float> r, const juce::String& cls, float radius = 0.0f)
    {
        return "<rect class=\"" + cls + "\" x=\"" + number (r.getX()) + "\" y=\"" + number (r.getY()) + "\" width=\""
             + number (r.getWidth()) + "\" height=\"" + number (r.getHeight()) + "\""
             + (radius > 0.0f ? " rx=\"" + number (radius) + "\"" : juce::String()) + "/>\n";
    }

    juce::String line (float x1, float y1, float x2, float y2, const juce::String& cls)
    {
        return "<line class=\"" + cls + "\" x1=\"" + number (x1) + "\" y1=\"" + number (y1) + "\" x2=\"" + number (x2)
             + "\" y2=\"" + number (y2) + "\"/>\n";
    }

    /** Text with its anchor ("start", "middle", "end") at x and its middle at y. */
    juce::String text (float x, float y, const juce::String& content, const juce::String& cls, const char* anchor = "start")
    {
        // Only the content goes through escape; the class and anchor are written as given.
        return "<text class=\"" + cls + "\" x=\"" + number (x) + "\" y=\"" + number (y) + "\" text-anchor=\"" + anchor
             + "\" dominant-baseline=\"central\">" + escape (content) + "</text>\n";
    }

    juce::String series (const std::vector<Polyline>& lines, const juce::String& cls, const juce::String& clip)
    {
        // No lines means no empty path element at all.
        if (lines.empty())
            return {};

        return "<path class=\"series " + cls + "\" clip-path=\"url(#" + clip + ")\" d=\"" + pathData (lines) + "\"/>\n";
    }

    juce::String clipPath (const juce::String& id, const Axes& a)
    {
        // trimEnd strips the newline rect adds, so the clip path stays on one line.
        return "<clipPath id=\"" + id + "\">" + rect (a.area, "clip").trimEnd() + "</clipPath>\n";
    }

    juce::String valueText (double v, double step, bool signedValues, int k)
    {
        // Only positive ticks get a "+", because negative values already carry their minus; steps
        // under 1 show one decimal, e.g. step 0.5 with k 3 gives "+1.5", while step 6 with k -2
        // gives "-12".
        return (signedValues && k > 0 ? "+" : "") + (step < 1.0 ? juce::String (v, 1) : juce::String (juce::roundToInt (v)));
    }

    /** The panel, its heading, the plot area with its value and time grid and the unit. */
    juce::String panel (juce::Rectangle<float> box, const Axes& a, double timeStep, const juce::String& name,
                        const juce::String& figures, const juce::String& unit, bool signedValues)
    {
        auto svg = rect (box, "panel", 6.0f);
        const auto headingY = box.getY() + 20.0f;
        svg << text (a.area.getX(), headingY, name, "heading") << text (a.area.getRight(), headingY, figures, "axis", "end");
        svg << rect (a.area, "area");

        const auto ticks = valueTicks (a);

        // The tick range is inclusive at both ends; tick k stands for the value k times valueStep.
        for (auto k = ticks.first; k <= ticks.last; ++k)
        {
            // Rounding to a whole pixel keeps the one-pixel grid lines sharp; tick 0 gets the
            // extra "zero" class.
            const auto y = static_cast<float> (juce::roundToInt (a.y (k * a.valueStep)));
            svg << line (a.area.getX(), y, a.area.getRight(), y, k == 0 ? "grid zero" : "grid")
                << text (a.area.getX() - 8.0f, y, valueText (k * a.valueStep, a.valueStep, signedValues, k), "axis", "end");
        }

        // Time grid lines start at time 0 and count up by timeStep; their labels are drawn by
        // timeLabels and only in the limiter panel.
        for (auto k = 0; k < timeTickCount (a, timeStep); ++k)
        {
            const auto x = static_cast<float> (juce::roundToInt (a.x (k * timeStep)));
            svg << line (x, a.area.getY(), x, a.area.getBottom(), "grid");
        }

        // The unit sits eight pixels left of the area and sixteen above it, level with the column
        // of value labels.
        return svg << text (a.area.getX() - 8.0f, a.area.getY() - 16.0f, unit, "axis", "end");
    }

    juce::String lineLabel (const Axes& a, const LineLabel& label, const juce::String& cls)
    {
        const auto box = label.box;
        // the box is laid out for the panel's typeface; the page's font is fitted to it
        const auto fitted = text (box.getCentreX(), box.getCentreY(), label.text, "label-text " + cls, "middle")
                                .replace ("<text ", "<text textLength=\"" + number (box.getWidth() - 6.0f) + "\" lengthAdjust=\"spacingAndGlyphs\" ");
        // The leader runs from the area's right edge at the label's line height to the middle of
        // the box's left side.
        return line (a.area.getRight(), label.lineY, box.getX(), box.getCentreY(), "leader " + cls) + rect (box, "label " + cls, 3.0f) + fitted;
    }

    juce::String integrated (const Axes& a, const std::vector<LineLabel>& labels)
    {
        juce::String svg;

        for (const auto& label : labels)
        {
            // Anything not coloured as input is styled as output.
            const auto cls = label.colour == Palette::input ? "input" : "output";

            // The integrated-loudness line is drawn only when its value lies within the axes, but
            // its label is always drawn.
            if (label.value >= a.bottom && label.value <= a.top)
                svg << line (a.area.getX(), label.lineY, a.area.getRight(), label.lineY, juce::String ("integrated ") + cls);

            svg << lineLabel (a, label, cls);
        }

        return svg;
    }

    juce::String legend (juce::Rectangle<float> box, const Axes& a)
    {
        juce::String svg;
        // The legend starts 560 px left of the area's right edge.
        auto x = a.area.getRight() - 560.0f;
        const auto y = box.getY() + 20.0f;

        for (const auto& [cls, name] : { std::pair { "input", "input" }, { "output", "output" }, { "integrated dim", "integrated loudness" } })
        {
            svg << line (x, y, x + 26.0f, y, juce::String ("legend ") + cls) << text (x + 34.0f, y, name, "axis legend-text");
            // Advances by an estimated 8 px per character, plus the swatch and gaps, e.g. "input"
            // moves on by 34 + 40 + 24 = 98.
            x += 34.0f + 8.0f * static_cast<float> (juce::String (name).length()) + 24.0f;
        }

        return svg;
    }

    juce::String notApplied (const Axes& a, const juce::String& why)
    {
        // The note box is sized at about 9 px per character plus 24 px, 26 px high, centred in the
        // plot area.
        const auto box = a.area.withSizeKeepingCentre (9.0f * static_cast<float> (why.length()) + 24.0f, 26.0f);
        return rect (box, "area") + text (box.getCentreX(), box.getCentreY(), why, "note", "middle");
    }

    juce::String levelerFill (const std::vector<Polyline>& lines, const Axes& a, const juce::String& clip)
    {
        if (lines.empty())
            return {};

        juce::String points;

        for (const auto& l : lines)
            for (const auto& p : l)
                points << point (p) << " ";

        // All lines' points are joined into one polygon, which is then closed down to the 0 dB
        // line at the last point's x and back at the time of one hop.
        points << number (lines.back().back().x) << "," << number (a.y (0.0)) << " " << number (a.x (hopSeconds)) << ","
               << number (a.y (0.0));
        return "<polygon class=\"fill leveler\" clip-path=\"url(#" + clip + ")\" points=\"" + points + "\"/>\n";
    }

    juce::String limiterFill (const Polyline& edge, const Axes& a, const juce::String& clip)
    {
        // The fill starts and ends on the 0 dB line at the area's left and right edges, so the
        // shape covers everything between no reduction and the edge.
        juce::String points = number (a.area.getX()) + "," + number (a.y (0.0)) + " ";

        for (const auto& p : edge)
            points << point (p) << " ";

        points << number (a.area.getRight()) << "," << number (a.y (0.0));
        return "<polygon class=\"fill reduction\" clip-path=\"url(#" + clip + ")\" points=\"" + points + "\"/>\n";
    }

    juce::String timeLabels (const Axes& a, double step)
    {
        juce::String svg;

        for (auto k = 0; k < timeTickCount (a, step); ++k)
            svg << text (a.x (k * step), a.area.getBottom() + 12.0f, formatTime (k * step, step), "axis", "middle");

        // Steps under about a second show tenths, so the axis title names the m:ss.s format;
        // otherwise it names m:ss.
        return svg << text (a.area.getCentreX(), a.area.getBottom() + 30.0f, step < 0.999 ? "time (m:ss.s)" : "time (m:ss)", "axis",
                            "middle");
    }
} // namespace

namespace
{
    juce::String loudnessPanel (const RenderResult& r, const Layout& layout, const juce::String& id)
    {
        const auto& a = layout.loudness;
        // The loudness panel has no heading figures and unsigned value labels.
        auto svg = panel (layout.loudnessPanel, a, layout.timeStep, "SHORT-TERM LOUDNESS  (3 s window)", {}, "LUFS", false);
        svg << legend (layout.loudnessPanel, a) << clipPath (id + "-loudness", a);
        svg << series (thinToColumns (hopLines (r.inputShortTerm, a, 1.0)), "input", id + "-loudness");
        svg << series (thinToColumns (hopLines (r.outputShortTerm, a, 1.0)), "output", id + "-loudness");
        // The frame is drawn after the series so its edge stays on top; the integrated lines and
        // their labels are drawn after it.
        return svg << rect (a.area, "frame") << integrated (a, layout.integrated);
    }

    juce::String levelerPanel (const RenderResult& r, bool applied, const Layout& layout, const juce::String& id)
    {
        const auto& a = layout.leveler;
        juce::String figures;

        // The gain range in the heading appears only when gain was applied and there is at least
        // one hop.
        if (applied && ! r.levelerGainPerHop.empty())
        {
            const auto [lo, hi] = std::minmax_element (r.levelerGainPerHop.begin(), r.levelerGainPerHop.end());
            figures = "from " + formatDecibels (*lo, true) + " to " + formatDecibels (*hi, true) + " dB";
        }

        auto svg = panel (layout.levelerPanel, a, layout.timeStep, "LEVELER GAIN", figures, "dB", true) + clipPath (id + "-leveler", a);

        if (applied)
        {
            const auto lines = thinToColumns (hopLines (r.levelerGainPerHop, a, 1.0));
            svg << levelerFill (lines, a, id + "-leveler") << series (lines, "leveler", id + "-leveler");
        }
        else
        {
            // With power on but nothing applied, the run was analyse-only, hence "measured only".
            svg << notApplied (a, r.powerOn ? "measured only: nothing applied" : "power off: not applied");
        }

        svg << rect (a.area, "frame");

        // End labels come from the layout and are drawn whether or not gain was applied.
        for (const auto& label : layout.levelerEnd)
            svg << lineLabel (a, label, "leveler");

        return svg;
    }

    juce::String limiterPanel (const RenderResult& r, bool applied, const Layout& layout, const juce::String& id)
    {
        const auto& a = layout.limiter;
        const auto figures = applied ? "deepest " + formatDecibels (r.maxLimiterReductionDb) + " dB" : juce::String();
        auto svg = panel (layout.limiterPanel, a, layout.timeStep, "LIMITER GAIN REDUCTION", figures, "dB", false)
                 + clipPath (id + "-limiter", a);

        if (applied)
        {
            const auto edge = reductionEdge (r, a);
            svg << limiterFill (edge, a, id + "-limiter") << series ({ edge }, "reduction", id + "-limiter");
        }
        else
        {
            svg << notApplied (a, r.powerOn ? "measured only: nothing applied" : "power off: not applied");
        }

        // Only this panel gets time labels under its area.
        return svg << rect (a.area, "frame") << timeLabels (a, layout.timeStep);
    }
} // namespace

juce::String drawSvgPlot (const RenderResult& r, bool analyseOnly, const juce::String& id)
{
    // The Fonts object exists only so layoutPlot can measure text; the SVG uses the page's own
    // fonts.
    const Fonts fonts;
    const auto layout = layoutPlot (r, fonts);
    // Leveler and limiter are shown as applied only when power is on and the run did more than
    // analyse.
    const auto applied = r.powerOn && ! analyseOnly;
    // The viewBox skips titleBlock at the top and shrinks its height by the same amount, so the
    // bottom edge matches the PNG's.
    const auto height = static_cast<float> (imageHeight) - titleBlock;

    juce::String svg;
    svg << "<svg class=\"plot\" viewBox=\"0 " << number (titleBlock) << " " << imageWidth << " "
        << number (height) << "\" role=\"img\" aria-label=\"short-term loudness in and out, leveler gain and limiter gain reduction over time\">\n"
        << loudnessPanel (r, layout, id) << levelerPanel (r, applied, layout, id) << limiterPanel (r, applied, layout, id) << "</svg>\n";
    return svg;
}

juce::String svgPaletteProperties()
{
    juce::String css;

    for (const auto& [name, colour] : { std::pair { "background", Palette::background }, { "panel", Palette::panel }, { "panel-edge", Palette::panelEdgeHigh }, { "area", Palette::plotArea }, { "grid", Palette::grid }, { "grid-strong", Palette::gridStrong }, { "text", Palette::text }, { "text-dim", Palette::textDim }, { "input", Palette::input }, { "output", Palette::output }, { "leveler", Palette::leveler }, { "reduction", Palette::reduction } })
        css << "--" << name << ":#" << colour.toDisplayString (false).toLowerCase() << ";";

    return css;
}

} // namespace ondrel::render::plot
