/*
 * Draws a saved master's loudness history as two stacked plots sharing one time axis. The upper
 * plot shows the short-term loudness of the song and of the master, with dashed
 * integrated-loudness marks. The lower plot shows the leveler's gain, with the limiter's reduction
 * filled down from 0 dB. show copies what it needs from a SavedMaster and clear empties it. paint
 * picks a time step from the width, splits the height between the plots, and each plot builds its
 * own Axes from its data's range. A non-empty note is drawn instead of the plots.
 */
#include "LoudnessGraph.h"

#include "DeskLook.h"

#include <cmath>

namespace ondrel::desk
{

namespace
{
    constexpr float valueColumn = 40.0f;   // left of the plot areas: the value labels
    constexpr float labelColumn = 58.0f;   // right of the plot areas: the integrated loudness
    constexpr float headingHeight = 22.0f; // above each plot area: its name and legend
    constexpr float timeRow = 18.0f;       // below the lower plot area: the time labels
    constexpr float panelGap = 10.0f;
    // The loudness plot gets 64 % of the height left after the headings, the gap and the time row;
    // the gain plot gets the rest.
    constexpr float loudnessShare = 0.64f;   // of the height the two plot areas share
    constexpr float tickSpacing = 64.0f;     // at least, in pixels, between time labels
    constexpr float labelHeight = 16.0f;     // a line's label in the right column
    constexpr float dashes[] { 5.0f, 4.0f }; // integrated loudness

    /** A time span across a rectangle and a value range up it. */
    struct Axes
    {
        juce::Rectangle<float> area;
        double seconds = 1.0;
        double bottom = 0.0, top = 1.0, step = 1.0;

        // Linear and unclamped: t = 0 maps to the left edge and t = seconds to the right edge.
        float x (double t) const { return area.getX() + area.getWidth() * static_cast<float> (t / seconds); }

        float y (double v) const
        {
            // Values are clamped into [bottom, top] first, so off-scale values sit on the edge.
            // With bottom −36 and top 0, v = −9 gives a share of 0.75, three quarters of the way
            // up.
            const auto share = (juce::jlimit (bottom, top, v) - bottom) / (top - bottom);
            return area.getBottom() - area.getHeight() * static_cast<float> (share);
        }
    };

    struct Range
    {
        // Starts inverted (lo > hi), so a range that received no finite value can be detected.
        double lo = HUGE_VAL, hi = -HUGE_VAL;

        void include (double v)
        {
            if (std::isfinite (v))
            {
                lo = std::min (lo, v);
                hi = std::max (hi, v);
            }
        }
    };

    // floorTo(−13, 6) is −18 and ceilTo(−13, 6) is −12.
    double floorTo (double v, double step) { return std::floor (v / step) * step; }
    double ceilTo (double v, double step) { return std::ceil (v / step) * step; }

    Axes loudnessAxes (const LoudnessHistory& h, const Loudness& in, const Loudness& out,
                       juce::Rectangle<float> area)
    {
        Range r;

        for (const auto* curve : { &h.input, &h.master })
            for (auto v : *curve)
                r.include (v);

        r.include (in.integratedLufs);
        r.include (out.integratedLufs);

        // No finite value at all falls back to −60 to 0 LUFS.
        if (r.lo > r.hi)
            r = { -60.0, 0.0 };

        // whole 6 dB steps with some air, 24 to 72 dB tall, no higher than 0 LUFS
        const auto top = std::min (0.0, ceilTo (r.hi + 3.0, 6.0));
        const auto bottom = juce::jlimit (top - 72.0, top - 24.0, floorTo (std::max (r.lo, -70.0) - 3.0, 6.0));
        return { area, h.seconds, bottom, top, top - bottom > 48.0 ? 12.0 : 6.0 };
    }

    Axes gainAxes (const LoudnessHistory& h, juce::Rectangle<float> area)
    {
        Range r;
        // 0 dB is always in range, and reductions are negated because they are drawn downward from
        // it.
        r.include (0.0);

        for (auto v : h.levelerGainDb)
            r.include (v);

        for (auto v : h.limiterReductionDb)
            r.include (-v);

        // whole 6 dB steps around the gains and 0 dB, at least 12 dB tall
        auto top = ceilTo (r.hi, 6.0);
        auto bottom = floorTo (r.lo, 6.0);

        // A flat history, 0 to 0, becomes +6 to −6. A range of −2 to +1 already rounds to −6 to +6
        // and is left alone.
        if (top - bottom < 12.0)
        {
            top = std::max (top, 6.0);
            bottom = std::min (bottom, top - 12.0);
        }

        return { area, h.seconds, bottom, top, top - bottom > 30.0 ? 12.0 : 6.0 };
    }

    juce::Font graphFont (bool heavy = false)
    {
        return DeskLook::monospace (LoudnessGraph::textHeight, heavy);
    }

    /** A legend entry: a sample of the line (or of the fill) and its name. */
    struct Legend
    {
        juce::Colour colour;
        juce::String name;
        enum class Style
        {
            line,
            dashed,
            fill
        } style = Style::line;
    };

    void drawLegendSample (juce::Graphics& g, const Legend& entry, juce::Rectangle<float> sample)
    {
        g.setColour (entry.colour);
        const juce::Line<float> line (sample.getX(), sample.getCentreY(), sample.getRight(), sample.getCentreY());

        if (entry.style == Legend::Style::fill)
            g.fillRect (sample.withSizeKeepingCentre (sample.getWidth(), 8.0f));
        else if (entry.style == Legend::Style::dashed)
            g.drawDashedLine (line, dashes, 2, 1.5f);
        else
            g.drawLine (line, 2.5f);
    }

    /** The area's name on the left of its heading row, the legend on the right. */
    void drawHeading (juce::Graphics& g, juce::Rectangle<float> row, const juce::String& name, const std::vector<Legend>& legend)
    {
        g.setFont (graphFont (true));
        g.setColour (DeskLook::text);
        g.drawText (name, row, juce::Justification::centredLeft);
        g.setFont (graphFont());

        // Entries are laid out from the right edge inward, so walking them in reverse leaves the
        // first entry leftmost.
        for (auto entry = legend.rbegin(); entry != legend.rend(); ++entry)
        {
            const auto width = g.getCurrentFont().getStringWidthFloat (entry->name) + 2.0f;
            g.setColour (DeskLook::dim);
            g.drawText (entry->name, row.removeFromRight (width), juce::Justification::centredRight);
            row.removeFromRight (5.0f);
            drawLegendSample (g, *entry, row.removeFromRight (18.0f));
            row.removeFromRight (14.0f);
        }
    }

    /** The plot area, a line and a label at every value step (zero stronger), a line at every time step. */
    void drawGrid (juce::Graphics& g, const Axes& a, double timeStep, bool signedValues)
    {
        g.setColour (DeskLook::background);
        g.fillRect (a.area);
        g.setFont (graphFont());

        // k starts at the first multiple of step at or above bottom; the 1e−9 tolerances keep
        // rounding from dropping the end lines. Positive labels get a "+" only on signed axes.
        for (auto k = static_cast<int> (std::ceil (a.bottom / a.step - 1.0e-9)); k * a.step <= a.top + 1.0e-9; ++k)
        {
            // Rounded to a whole pixel because the line is drawn at an integer y.
            const auto y = static_cast<float> (juce::roundToInt (a.y (k * a.step)));
            g.setColour (k == 0 ? DeskLook::edge.brighter (0.35f) : DeskLook::edge);
            g.drawHorizontalLine (static_cast<int> (y), a.area.getX(), a.area.getRight());
            g.setColour (DeskLook::dim);
            g.drawText ((signedValues && k > 0 ? "+" : "") + juce::String (juce::roundToInt (k * a.step)),
                        juce::Rectangle<float> (a.area.getX() - valueColumn, y - labelHeight / 2.0f, valueColumn - 6.0f, labelHeight),
                        juce::Justification::centredRight);
        }

        g.setColour (DeskLook::edge);

        // Only interior time lines are drawn; the two ends are covered by the frame.
        for (auto k = 1; k * timeStep < a.seconds - 1.0e-9; ++k)
            g.drawVerticalLine (juce::roundToInt (a.x (k * timeStep)), a.area.getY(), a.area.getBottom());

        g.drawRect (a.area);
    }

    void drawTimeLabels (juce::Graphics& g, const Axes& a, double step)
    {
        g.setColour (DeskLook::dim);
        g.setFont (graphFont());

        // The last label is drawn only when the end falls on a step. A label's box is pulled left
        // so it cannot run past the right label column.
        for (auto k = 0; k * step <= a.seconds + 1.0e-9; ++k)
        {
            const auto x = a.x (k * step);
            const auto text = formatTime (k * step, step);
            const auto width = g.getCurrentFont().getStringWidthFloat (text) + 4.0f;
            const auto box = juce::Rectangle<float> (x - width / 2.0f, a.area.getBottom() + 3.0f, width, timeRow - 3.0f);
            g.drawText (text, box.withX (juce::jmin (box.getX(), a.area.getRight() + labelColumn - width)), juce::Justification::centred);
        }
    }

    /** One point per hop, at the end of the hop it measures; gaps where a value is not finite. */
    juce::Path hopPath (const std::vector<float>& values, const Axes& a, double hop)
    {
        juce::Path p;
        auto drawing = false;

        for (size_t i = 0; i < values.size(); ++i)
        {
            // Hop i is drawn at (i + 1)·hop, capped at the span. With 0.1 s hops, the first value
            // sits at 0.1 s.
            const auto t = std::min (a.seconds, static_cast<double> (i + 1) * hop);

            // A non-finite value ends the current subpath; the next finite value starts a new one.
            if (! std::isfinite (values[i]))
                drawing = false;
            else if (drawing)
                p.lineTo (a.x (t), a.y (values[i]));
            else
                p.startNewSubPath (a.x (t), a.y (values[i]));

            drawing = drawing || std::isfinite (values[i]);
        }

        return p;
    }

    void strokeCurve (juce::Graphics& g, const Axes& a, const juce::Path& path, juce::Colour colour, float thickness)
    {
        // Clipping keeps the stroke's thickness inside the plot area; the saved state restores the
        // clip afterwards.
        juce::Graphics::ScopedSaveState save (g);
        g.reduceClipRegion (a.area.toNearestInt());
        g.setColour (colour);
        g.strokePath (path, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    /** A dashed line across the area at each integrated loudness, its value in the right column (the two apart). */
    void drawIntegrated (juce::Graphics& g, const Axes& a, double inputLufs, double masterLufs)
    {
        struct Mark
        {
            double lufs;
            juce::Colour colour;
            float labelY = 0.0f;
        };

        std::vector<Mark> marks;

        for (const auto& mark : { Mark { masterLufs, DeskLook::accent }, Mark { inputLufs, DeskLook::dry } })
            if (std::isfinite (mark.lufs))
                marks.push_back (mark);

        // Sorted from loudest down, so labels are placed top to bottom, each at least labelHeight
        // + 2 below the previous one. Marks at y 50 and 54 get labels at 42 and 60.
        std::sort (marks.begin(), marks.end(), [] (const Mark& x, const Mark& y) { return x.lufs > y.lufs; });
        auto below = a.area.getY();

        for (auto& mark : marks)
        {
            mark.labelY = juce::jlimit (below, a.area.getBottom() - labelHeight, a.y (mark.lufs) - labelHeight / 2.0f);
            below = mark.labelY + labelHeight + 2.0f;
        }

        g.setFont (graphFont());

        for (const auto& mark : marks)
        {
            const auto y = a.y (mark.lufs);
            g.setColour (mark.colour.withAlpha (0.85f));
            g.drawDashedLine ({ a.area.getX(), y, a.area.getRight(), y }, dashes, 2, 1.2f);
            // A short leader runs from the line's right end to its label, which may have been
            // pushed away from it.
            g.drawLine (a.area.getRight(), y, a.area.getRight() + 6.0f, mark.labelY + labelHeight / 2.0f, 1.0f);
            g.setColour (mark.colour);
            g.drawText (formatDecibels (mark.lufs), juce::Rectangle<float> (a.area.getRight() + 8.0f, mark.labelY, labelColumn - 8.0f, labelHeight),
                        juce::Justification::centredLeft);
        }
    }

    /** The limiter's deepest reduction under each pixel column, filled down from 0 dB. */
    void drawLimiter (juce::Graphics& g, const Axes& a, const std::vector<float>& reduction, double hop)
    {
        const auto columns = std::max (1, juce::roundToInt (a.area.getWidth()));
        std::vector<float> deepest (static_cast<size_t> (columns), 0.0f);

        for (size_t k = 0; k < reduction.size(); ++k)
        {
            // Each hop covers the columns from its start to its end, so a hop narrower than a
            // pixel still marks one column, and each column keeps the deepest reduction.
            const auto first = juce::jlimit (0, columns - 1, static_cast<int> (a.x (static_cast<double> (k) * hop) - a.area.getX()));
            const auto last = juce::jlimit (0, columns - 1, static_cast<int> (a.x (static_cast<double> (k + 1) * hop) - a.area.getX()));

            for (auto c = first; c <= last; ++c)
                deepest[static_cast<size_t> (c)] = std::max (deepest[static_cast<size_t> (c)], reduction[k]);
        }

        juce::Path fill;
        // The outline runs along the 0 dB line, through each column's centre at −deepest, and back
        // to 0 dB at the right edge.
        fill.startNewSubPath (a.area.getX(), a.y (0.0));

        for (size_t c = 0; c < deepest.size(); ++c)
            fill.lineTo (a.area.getX() + static_cast<float> (c) + 0.5f, a.y (-deepest[c]));

        fill.lineTo (a.area.getRight(), a.y (0.0));
        fill.closeSubPath();

        juce::Graphics::ScopedSaveState save (g);
        g.reduceClipRegion (a.area.toNearestInt());
        g.setColour (DeskLook::reduction.withAlpha (0.55f));
        g.fillPath (fill);
    }

    juce::Rectangle<float> plotArea (juce::Rectangle<float> panel)
    {
        return panel.withTrimmedLeft (valueColumn).withTrimmedRight (labelColumn).withTrimmedTop (headingHeight);
    }
} // namespace

LoudnessGraph::LoudnessGraph()
{
    // Not opaque, because the rounded corners leave the parent visible.
    setOpaque (false);
}

void LoudnessGraph::show (const SavedMaster& saved)
{
    history = saved.history;
    input = saved.input;
    master = saved.master;
    note = saved.loudnessNote;
    // hasMaster is set even when the history is empty, so the panel still draws its axes.
    hasMaster = true;
    repaint();
}

void LoudnessGraph::clear()
{
    history = {};
    note = {};
    hasMaster = false;
    repaint();
}

void LoudnessGraph::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (DeskLook::panel);
    g.fillRoundedRectangle (bounds, 6.0f);
    g.setColour (DeskLook::edge);
    g.drawRoundedRectangle (bounds.reduced (0.5f), 6.0f, 1.0f);

    if (! hasMaster)
        return;

    if (note.isNotEmpty())
    {
        g.setColour (DeskLook::dim);
        g.setFont (DeskLook::monospace (13.0f, true));
        g.drawText (note, bounds, juce::Justification::centred);
        return;
    }

    auto inner = bounds.reduced (10.0f, 6.0f);
    // Room for one label per 64 px of plot width, at least one; an inner width of 700 gives 9.
    const auto maxTicks = juce::jmax (1, static_cast<int> ((inner.getWidth() - valueColumn - labelColumn) / tickSpacing));
    const auto step = timeTickStep (history.seconds, maxTicks);
    // The height left after both headings, the gap and the time row. The loudness part takes its
    // heading plus 64 % of it, and the gain part takes everything below.
    const auto shared = inner.getHeight() - 2.0f * headingHeight - panelGap - timeRow;
    paintLoudness (g, inner.removeFromTop (headingHeight + shared * loudnessShare), step);
    inner.removeFromTop (panelGap);
    paintGain (g, inner, step);
}

void LoudnessGraph::paintLoudness (juce::Graphics& g, juce::Rectangle<float> panel, double step)
{
    const auto a = loudnessAxes (history, input, master, plotArea (panel));
    drawHeading (g, panel.withHeight (headingHeight).withTrimmedLeft (4.0f), "SHORT-TERM LOUDNESS (LUFS)",
                 { { DeskLook::dry, "song" }, { DeskLook::accent, "master" }, { DeskLook::dim, "integrated", Legend::Style::dashed } });
    drawGrid (g, a, step, false);
    strokeCurve (g, a, hopPath (history.input, a, history.hopSeconds), DeskLook::dry, 1.6f);
    strokeCurve (g, a, hopPath (history.master, a, history.hopSeconds), DeskLook::accent, 2.0f);
    drawIntegrated (g, a, input.integratedLufs, master.integratedLufs);
}

void LoudnessGraph::paintGain (juce::Graphics& g, juce::Rectangle<float> panel, double step)
{
    // The time row is trimmed from the gain plot's bottom, because drawTimeLabels writes into it.
    const auto a = gainAxes (history, plotArea (panel).withTrimmedBottom (timeRow));
    drawHeading (g, panel.withHeight (headingHeight).withTrimmedLeft (4.0f), "GAIN (dB)",
                 { { DeskLook::leveler, "leveler" }, { DeskLook::reduction, "limiter", Legend::Style::fill } });
    drawGrid (g, a, step, true);
    // The limiter fill is drawn first so the leveler curve stays on top of it.
    drawLimiter (g, a, history.limiterReductionDb, history.hopSeconds);
    strokeCurve (g, a, hopPath (history.levelerGainDb, a, history.hopSeconds), DeskLook::leveler, 1.8f);
    drawTimeLabels (g, a, step);
}

} // namespace ondrel::desk
