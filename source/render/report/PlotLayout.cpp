/*
 * Works out where everything in the loudness plot goes and how values map to pixels. layoutPlot
 * stacks three full-width panels down the image, cuts a plot area out of each, chooses each value
 * axis from the render's data and one time-tick step for all three, and places the integrated and
 * leveler line labels in the column right of the plot areas. Axes::x and Axes::y map seconds and
 * values into a plot area, and hopLines, reductionEdge, valueTicks and timeTickCount turn the
 * per-hop data and the axes into the points and ticks the drawing code strokes.
 */
#include "render/report/PlotLayout.h"

#include "render/report/Figures.h"
#include "engine/Maths.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>

namespace ondrel::render::plot
{

namespace
{
    namespace Margin
    {
        constexpr float outer = 20.0f;        // around the panels
        constexpr float panelGap = 14.0f;     // between panels
        constexpr float valueAxis = 72.0f;    // left of the plot areas, for the value labels
        constexpr float labelColumn = 164.0f; // right of the plot areas, for the line labels
        constexpr float labelGap = 10.0f;     // between a plot area and its line labels
        constexpr float heading = 42.0f;      // above a plot area, for the panel's heading
        constexpr float legend = 56.0f;       // above the loudness area: heading and legend
        constexpr float below = 14.0f;        // below a plot area without time labels
        constexpr float timeAxis = 44.0f;     // below the plot area with the time labels

    } // namespace Margin

    namespace PanelHeight
    {
        constexpr float loudness = 440.0f;
        constexpr float leveler = 170.0f;
    } // namespace PanelHeight

    constexpr float firstPanelTop = 84.0f; // below the title block

    struct Range
    {
        // Starts inverted so isEmpty holds until a finite value is included; NaN and infinities
        // never widen it.
        float lo = HUGE_VALF, hi = -HUGE_VALF;

        void include (double v)
        {
            if (std::isfinite (v))
            {
                lo = std::min (lo, static_cast<float> (v));
                hi = std::max (hi, static_cast<float> (v));
            }
        }

        bool isEmpty() const { return lo > hi; }
    };

    Axes loudnessAxes (const RenderResult& r, juce::Rectangle<float> area, double duration)
    {
        Range range;

        for (const auto* curve : { &r.inputShortTerm, &r.outputShortTerm })
            for (auto v : *curve)
                range.include (v);

        range.include (r.input.integratedLufs);
        range.include (r.output.integratedLufs);

        if (range.isEmpty())
            range = { -60.0f, 0.0f };

        // whole 6 dB steps with some air, 24 to 72 dB tall, no higher than 0 LUFS
        const auto top = std::min (0.0, maths::ceil ((range.hi + 3.0) / 6.0) * 6.0);
        // The lowest value is floored at −70 before padding. Example: lo −40 gives floor(−43 / 6)
        // * 6 = −48, within top −72 to top −24 for top 0; lo −90 becomes −70, then −78, which
        // jlimit raises to −72.
        const auto bottom = juce::jlimit (top - 72.0, top - 24.0, std::floor ((std::max (range.lo, -70.0f) - 3.0) / 6.0) * 6.0);
        // With top 0 and bottom −48 the height is exactly 48, not over it, so the step is 6;
        // taller axes use 12.
        return { area, duration, bottom, top, (top - bottom) > 48.0 ? 12.0 : 6.0 };
    }

    Axes levelerAxes (const RenderResult& r, juce::Rectangle<float> area, double duration)
    {
        // The range starts at 0 to 0 rather than empty, so the axis always includes 0 dB; with the
        // power off it stays there and the fallback below gives −6 to +6.
        Range range { 0.0f, 0.0f };

        if (r.powerOn)
            for (auto v : r.levelerGainPerHop)
                range.include (v);

        // whole 6 dB steps around the gain and 0 dB, at least 12 dB tall
        auto bottom = std::floor (range.lo / 6.0) * 6.0;
        auto top = maths::ceil (range.hi / 6.0) * 6.0;

        // Example: gains between −10 and 0 give −12 to 0, 12 dB tall, which is kept; all-zero
        // gains give 0 to 0 and are widened.
        if (top - bottom < 12.0) // within 6 dB of 0 dB
        {
            bottom = -6.0;
            top = 6.0;
        }

        return { area, duration, bottom, top, (top - bottom) > 30.0 ? 12.0 : 6.0 };
    }

    Axes limiterAxes (const RenderResult& r, juce::Rectangle<float> area, double duration)
    {
        auto deepest = 1.0;

        // The first scale whose 95 % is not exceeded wins, and the power off stops at 1. Example:
        // a deepest reduction of 2.9 dB exceeds 2.85, so the axis goes to −6; anything above 95 dB
        // ends the loop on 100.
        for (auto s : { 1.0, 2.0, 3.0, 6.0, 12.0, 24.0, 48.0, 100.0 })
        {
            deepest = s;

            if (! r.powerOn || r.maxLimiterReductionDb <= s * 0.95)
                break;
        }

        // Example: depth 1 gives 0.5 dB steps, 2 and 3 give 1 dB, 6 gives 1.5, 24 gives 6 and 100
        // gives 25.
        const auto step = deepest <= 3.0 ? (deepest <= 1.0 ? 0.5 : 1.0) : deepest / 4.0;
        return { area, duration, -deepest, 0.0, step };
    }

    juce::Rectangle<float> plotArea (juce::Rectangle<float> panel, float top, float bottom)
    {
        return panel.withTrimmedLeft (Margin::valueAxis)
            .withTrimmedRight (Margin::labelColumn)
            .withTrimmedTop (top)
            .withTrimmedBottom (bottom);
    }

    LineLabel lineLabel (const juce::String& text, juce::Colour colour, double value, const Axes& a, const Fonts& fonts)
    {
        LineLabel label;
        label.text = text;
        label.colour = colour;
        label.value = value;
        // A value outside the axis is clamped so the label's leader meets the plot area at its top
        // or bottom edge.
        label.lineY = a.y (juce::jlimit (a.bottom, a.top, value));
        label.box.setSize (fonts.plain (TextSize::lineLabel).getStringWidthFloat (text) + 10.0f, lineLabelHeight);
        return label;
    }

    juce::Rectangle<float> labelColumn (const Axes& a)
    {
        // The column starts labelGap right of the plot area and ends labelGap before the reserved
        // labelColumn width, leaving 144 pixels for the boxes.
        return a.area.withX (a.area.getRight() + Margin::labelGap).withRight (a.area.getRight() + Margin::labelColumn - Margin::labelGap);
    }

    std::vector<LineLabel> integratedLabels (const RenderResult& r, const Axes& a, const Fonts& fonts)
    {
        std::vector<LineLabel> labels;

        for (const auto& [name, lufs, colour] : { std::tuple { "input", r.input.integratedLufs, Palette::input },
                                                  std::tuple { "output", r.output.integratedLufs, Palette::output } })
            if (std::isfinite (lufs))
                labels.push_back (lineLabel (juce::String (name) + " " + formatDecibels (lufs) + " LUFS", colour, lufs, a, fonts));

        placeLabels (labels, labelColumn (a));
        return labels;
    }

    std::vector<LineLabel> levelerEndLabel (const RenderResult& r, const Axes& a, const Fonts& fonts)
    {
        if (! r.powerOn || r.levelerGainPerHop.empty())
            return {};

        const auto gain = static_cast<double> (r.levelerGainDb);
        std::vector<LineLabel> labels { lineLabel ("at end " + formatDecibels (gain, true) + " dB", Palette::leveler, gain, a, fonts) };
        placeLabels (labels, labelColumn (a));
        return labels;
    }
} // namespace

float Axes::x (double seconds) const
{
    // Seconds from 0 to the duration span the area's left to right edge linearly.
    return juce::jmap (static_cast<float> (seconds), 0.0f, static_cast<float> (duration), area.getX(), area.getRight());
}

float Axes::y (double value) const
{
    // The value axis is inverted: bottom maps to the area's bottom pixel row and top to its top.
    return juce::jmap (static_cast<float> (value), static_cast<float> (bottom), static_cast<float> (top), area.getBottom(), area.getY());
}

double timeTickStep (double duration)
{
    constexpr std::array<double, 19> steps { 0.1, 0.2, 0.5, 1.0, 2.0, 5.0, 10.0, 15.0, 30.0,
                                             60.0, 120.0, 300.0, 600.0, 900.0, 1800.0,
                                             3600.0, 7200.0, 4 * 3600.0, 12 * 3600.0 };

    for (auto step : steps)
        if (duration / step <= maxTimeTicks + 1.0e-9)
            return step;

    return steps.back();
}

juce::String formatTime (double seconds, double step)
{
    const auto withTenths = step < 0.999;
    // Example: 75.26 s with a 0.5 s step gives 753 tenths, 75 whole seconds and "1:15.3"; negative
    // times show as zero.
    const auto units = std::llround (std::max (0.0, seconds) * (withTenths ? 10.0 : 1.0));
    const auto whole = withTenths ? units / 10 : units;
    const auto hours = whole / 3600, minutes = (whole / 60) % 60, secs = whole % 60;

    auto twoDigits = [] (long long v) { return juce::String (v).paddedLeft ('0', 2); };
    // Hours appear only from one hour on, then minutes get two digits, e.g. 3725 s with a 60 s
    // step reads "1:02:05".
    auto text = hours > 0 ? juce::String (hours) + ":" + twoDigits (minutes) : juce::String (minutes);
    text << ":" << twoDigits (secs);

    if (withTenths)
        text << "." << juce::String (units % 10);

    return text;
}

void placeLabels (std::vector<LineLabel>& labels, juce::Rectangle<float> column)
{
    // Sorted top to bottom by their lines; the stable sort keeps input before output when both
    // lines share a y.
    std::stable_sort (labels.begin(), labels.end(), [] (const auto& a, const auto& b) { return a.lineY < b.lineY; });
    const auto pitch = lineLabelHeight + lineLabelGap;

    // centred on their lines, pushed down past the label above, then back up into the column
    for (size_t i = 0; i < labels.size(); ++i)
    {
        // First pass: each box is centred on its line but not above the column, then pushed down
        // to sit at least one pitch below the box before it.
        auto y = std::max (column.getY(), labels[i].lineY - lineLabelHeight / 2.0f);

        if (i > 0)
            y = std::max (y, labels[i - 1].box.getY() + pitch);

        labels[i].box.setPosition (column.getX(), y);
    }

    auto limit = column.getBottom();

    // Second pass, from the bottom: a box that ran past the column's bottom is pulled up, and
    // every box above then keeps lineLabelGap clear of the one below.
    for (auto i = labels.size(); i-- > 0;)
    {
        auto& box = labels[i].box;
        box.setY (std::min (box.getY(), limit - lineLabelHeight));
        limit = box.getY() - lineLabelGap;
    }
}

Layout layoutPlot (const RenderResult& r, const Fonts& fonts)
{
    // The duration is held at 0.1 s or more so Axes::x never maps over a zero-length span.
    const auto duration = std::max (0.1, static_cast<double> (r.lengthInSamples) / r.sampleRate);
    const auto panelWidth = static_cast<float> (imageWidth) - 2.0f * Margin::outer;

    Layout layout;
    layout.loudnessPanel = { Margin::outer, firstPanelTop, panelWidth, PanelHeight::loudness };
    layout.levelerPanel = { Margin::outer, layout.loudnessPanel.getBottom() + Margin::panelGap, panelWidth, PanelHeight::leveler };
    const auto limiterTop = layout.levelerPanel.getBottom() + Margin::panelGap;
    // The limiter panel takes whatever height is left down to the outer margin.
    layout.limiterPanel = { Margin::outer, limiterTop, panelWidth, static_cast<float> (imageHeight) - Margin::outer - limiterTop };

    layout.loudness = loudnessAxes (r, plotArea (layout.loudnessPanel, Margin::legend, Margin::below), duration);
    layout.leveler = levelerAxes (r, plotArea (layout.levelerPanel, Margin::heading, Margin::below), duration);
    layout.limiter = limiterAxes (r, plotArea (layout.limiterPanel, Margin::heading, Margin::timeAxis), duration);
    layout.timeStep = timeTickStep (duration);
    layout.integrated = integratedLabels (r, layout.loudness, fonts);
    layout.levelerEnd = levelerEndLabel (r, layout.leveler, fonts);
    return layout;
}

std::vector<Polyline> hopLines (const std::vector<float>& values, const Axes& a, double offset)
{
    std::vector<Polyline> lines;
    auto drawing = false;

    for (size_t i = 0; i < values.size(); ++i)
    {
        const auto v = values[i];

        // A non-finite value ends the current polyline; the next finite value starts a new one.
        if (! std::isfinite (v))
        {
            drawing = false;
            continue;
        }

        if (! drawing)
            lines.emplace_back();

        // Values are clamped into the axis so points never leave the plot area vertically.
        lines.back().push_back ({ a.x ((static_cast<double> (i) + offset) * hopSeconds),
                                  a.y (juce::jlimit (a.bottom, a.top, static_cast<double> (v))) });
        drawing = true;
    }

    return lines;
}

namespace
{
    std::vector<float> reductionPerColumn (const RenderResult& r, const Axes& a)
    {
        // One entry per whole pixel column of the plot area, at least one for an area narrower
        // than half a pixel.
        const auto columns = std::max (1, juce::roundToInt (a.area.getWidth()));
        std::vector<float> perColumn (static_cast<size_t> (columns), 0.0f);

        for (size_t k = 0; k < r.limiterReductionPerHop.size(); ++k)
        {
            const auto start = static_cast<double> (k) * hopSeconds;
            // A hop marks every column from where it starts to where it ends, clamped into the
            // area, and each column keeps the deepest reduction among the hops that touch it.
            const auto c0 = juce::jlimit (0, columns - 1, static_cast<int> (std::floor (a.x (start) - a.area.getX())));
            const auto c1 = juce::jlimit (0, columns - 1, static_cast<int> (std::floor (a.x (start + hopSeconds) - a.area.getX())));

            for (auto c = c0; c <= c1; ++c)
                perColumn[static_cast<size_t> (c)] = std::max (perColumn[static_cast<size_t> (c)], r.limiterReductionPerHop[k]);
        }

        return perColumn;
    }
} // namespace

Polyline reductionEdge (const RenderResult& r, const Axes& a)
{
    const auto perColumn = reductionPerColumn (r, a);
    Polyline edge;

    for (size_t c = 0; c < perColumn.size(); ++c)
        edge.push_back ({ a.area.getX() + static_cast<float> (c) + 0.5f, a.y (-std::min (static_cast<double> (perColumn[c]), -a.bottom)) });

    return edge;
}

ValueTicks valueTicks (const Axes& a)
{
    // The tolerance admits axis ends that are exact multiples of the step despite rounding, e.g.
    // bottom −48 and step 12 give indices −4 to 0.
    return { static_cast<int> (maths::ceil (a.bottom / a.valueStep - 1.0e-9)), static_cast<int> (std::floor (a.top / a.valueStep + 1.0e-9)) };
}

int timeTickCount (const Axes& a, double step)
{
    auto count = 0;

    // Counts ticks at 0, step, 2·step and on up to the duration, e.g. 10 s with a 2 s step gives 6
    // ticks.
    while (count * step <= a.duration + 1.0e-9)
        ++count;

    return count;
}

} // namespace ondrel::render::plot
