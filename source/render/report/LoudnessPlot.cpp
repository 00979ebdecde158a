/*
 * Draws the loudness report as one image and encodes it as PNG. drawLoudnessPlot fills the
 * background, draws the title block and then three stacked panels, loudness, leveler and limiter,
 * each positioned and scaled by the Layout that layoutPlot computes from the same RenderResult
 * first. Each panel is drawn back to front: panel body, heading, grid, curves clipped to the plot
 * area, then frame and labels on top. writePng encodes the finished image, and plotOutput wraps
 * drawing and encoding as an ExtraOutput that runs with a render's result and an output stream.
 */
#include "render/report/LoudnessPlot.h"

#include "render/report/PlotLayout.h"
#include "render/report/Figures.h"
#include "engine/Maths.h"

#include <algorithm>
#include <cmath>

namespace ondrel::render
{

using namespace plot;

namespace
{
    // One dash pattern for the integrated-loudness lines and their legend sample, so the legend
    // matches the lines.
    constexpr float integratedDashes[] { 6.0f, 5.0f };

    juce::String subtitle (const RenderResult& r)
    {
        // Track length in seconds, shown to a tenth of a second under one minute and to whole
        // seconds from one minute on.
        const auto duration = static_cast<double> (r.lengthInSamples) / r.sampleRate;
        juce::String text;
        // Any channel count other than 1 is labelled stereo.
        text << juce::String (r.sampleRate, 0) << " Hz " << (r.numChannels == 1 ? "mono" : "stereo")
             << "  |  " << formatTime (duration, duration < 60.0 ? 0.1 : 1.0) << "  |  power " << (r.powerOn ? "on" : "off");

        // When loudnessNote returns text it takes the place of the integrated figures; the
        // true-peak figures follow either way.
        if (const auto note = loudnessNote (r); note.isNotEmpty())
            text << "  |  " << note;
        else
            text << "  |  integrated " << formatDecibels (r.input.integratedLufs) << " -> "
                 << formatDecibels (r.output.integratedLufs) << " LUFS";

        return text << "  |  true peak " << formatDecibels (r.input.truePeakDbtp) << " -> "
                    << formatDecibels (r.output.truePeakDbtp) << " dBTP";
    }

    void drawTitle (juce::Graphics& g, const Fonts& fonts, const RenderResult& r, const juce::String& title)
    {
        g.setColour (Palette::text);
        g.setFont (fonts.heavy (TextSize::title));
        g.drawText (title, juce::Rectangle<int> (32, 18, imageWidth - 64, 28), juce::Justification::centredLeft);
        g.setColour (Palette::textDim);
        g.setFont (fonts.plain (TextSize::subtitle));
        g.drawText (subtitle (r), juce::Rectangle<int> (32, 48, imageWidth - 64, 20), juce::Justification::centredLeft);
    }

    void drawPanel (juce::Graphics& g, juce::Rectangle<float> r)
    {
        g.setColour (Palette::panel);
        g.fillRoundedRectangle (r, 6.0f);
        g.setColour (Palette::panelEdgeLow);
        // The darker edge, drawn one pixel lower before the lighter edge on the panel itself,
        // leaves a thin dark line under the panel's bottom edge.
        g.drawRoundedRectangle (r.translated (0.0f, 1.0f), 6.0f, 1.0f);
        g.setColour (Palette::panelEdgeHigh);
        g.drawRoundedRectangle (r, 6.0f, 1.0f);
    }

    /** The panel's name top left and a line of figures top right, over the plot area. */
    void drawHeading (juce::Graphics& g, const Fonts& fonts, juce::Rectangle<float> panel, const Axes& a,
                      const juce::String& name, const juce::String& figures)
    {
        // One row across the plot area's width, 10 pixels below the panel top: the name is
        // left-justified and the figures right-justified within it.
        const juce::Rectangle<float> line (a.area.getX(), panel.getY() + 10.0f, a.area.getWidth(), 20.0f);
        g.setColour (Palette::text);
        g.setFont (fonts.heavy (TextSize::heading));
        g.drawText (name, line, juce::Justification::centredLeft);
        g.setColour (Palette::textDim);
        g.setFont (fonts.plain (TextSize::axis));
        g.drawText (figures, line, juce::Justification::centredRight);
    }

    juce::String valueText (double v, double step)
    {
        // Steps under 1, such as the limiter's 0.5 dB step, need one decimal; larger steps are
        // whole numbers.
        return step < 1.0 ? juce::String (v, 1) : juce::String (juce::roundToInt (v));
    }

    /** The plot area, a line and a label at every value step, zero stronger, and the unit. */
    void drawValueGrid (juce::Graphics& g, const Fonts& fonts, const Axes& a, const juce::String& unit, bool signedValues)
    {
        g.setColour (Palette::plotArea);
        g.fillRect (a.area);
        g.setFont (fonts.plain (TextSize::axis));

        const auto ticks = valueTicks (a);

        // ticks.first and ticks.last are tick indices, not values; k * valueStep gives the value,
        // so k == 0 is the zero line and gets the stronger colour.
        for (auto k = ticks.first; k <= ticks.last; ++k)
        {
            const auto v = k * a.valueStep;
            // The line's y is rounded to a whole pixel so a one-pixel horizontal line stays sharp.
            const auto y = juce::roundToInt (a.y (v));
            g.setColour (k == 0 ? Palette::gridStrong : Palette::grid);
            g.drawHorizontalLine (y, a.area.getX(), a.area.getRight());
            g.setColour (Palette::textDim);
            // With signedValues only positive labels gain a plus sign; negative labels carry their
            // own minus and zero gets neither.
            g.drawText ((signedValues && k > 0 ? "+" : "") + valueText (v, a.valueStep),
                        juce::Rectangle<float> (a.area.getX() - 58.0f, static_cast<float> (y) - 8.0f, 50.0f, 16.0f),
                        juce::Justification::centredRight);
        }

        // The unit stands above the column of value labels, left of the plot area's top corner.
        g.drawText (unit, juce::Rectangle<float> (a.area.getX() - 70.0f, a.area.getY() - 24.0f, 62.0f, 16.0f),
                    juce::Justification::centredRight);
    }

    void drawTimeGrid (juce::Graphics& g, const Axes& a, double step)
    {
        g.setColour (Palette::grid);

        // timeTickCount counts the tick at 0 and any tick landing on the track's end, so both get
        // grid lines.
        for (auto k = 0; k < timeTickCount (a, step); ++k)
            g.drawVerticalLine (juce::roundToInt (a.x (k * step)), a.area.getY(), a.area.getBottom());
    }

    void drawFrame (juce::Graphics& g, const Axes& a)
    {
        g.setColour (Palette::gridStrong);
        g.drawRect (a.area, 1.0f);
    }

    void drawTimeLabels (juce::Graphics& g, const Fonts& fonts, const Axes& a, double step)
    {
        g.setColour (Palette::textDim);
        g.setFont (fonts.plain (TextSize::axis));

        for (auto k = 0; k < timeTickCount (a, step); ++k)
            g.drawText (formatTime (k * step, step), juce::Rectangle<float> (a.x (k * step) - 40.0f, a.area.getBottom() + 4.0f, 80.0f, 16.0f),
                        juce::Justification::centred);

        // The 0.999 threshold matches formatTime's, so the caption names the format the tick
        // labels actually use.
        g.drawText (step < 0.999 ? "time (m:ss.s)" : "time (m:ss)",
                    juce::Rectangle<float> (a.area.getCentreX() - 80.0f, a.area.getBottom() + 22.0f, 160.0f, 16.0f),
                    juce::Justification::centred);
    }

    /** The curve of one value per hop (see hopLines()) as a path. */
    juce::Path hopPath (const std::vector<float>& values, const Axes& a, double offset)
    {
        juce::Path p;

        // Each polyline from hopLines becomes its own subpath, so a gap left by non-finite values
        // stays a gap in the stroke.
        for (const auto& line : hopLines (values, a, offset))
        {
            p.startNewSubPath (line.front());

            for (size_t i = 1; i < line.size(); ++i)
                p.lineTo (line[i]);
        }

        return p;
    }

    void drawLoudnessCurves (juce::Graphics& g, const RenderResult& r, const Axes& a)
    {
        juce::Graphics::ScopedSaveState save (g);
        // Clipping to the plot area keeps the wide output stroke off the frame and the value
        // labels.
        g.reduceClipRegion (a.area.toNearestInt());

        // short-term loudness is measured at the end of each hop
        g.setColour (Palette::input);
        // An offset of 1.0 places the value of hop i at (i + 1) * hopSeconds, the end of that hop.
        g.strokePath (hopPath (r.inputShortTerm, a, 1.0), juce::PathStrokeType (1.8f, juce::PathStrokeType::curved));

        // a soft glow under the output trace, like a lit lamp
        const auto outputPath = hopPath (r.outputShortTerm, a, 1.0);
        // The output path is stroked twice, a wide faint stroke first and the narrow full-colour
        // stroke over it.
        g.setColour (Palette::output.withAlpha (0.18f));
        g.strokePath (outputPath, juce::PathStrokeType (6.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        g.setColour (Palette::output);
        g.strokePath (outputPath, juce::PathStrokeType (2.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    /** A label in the column right of the plot area, led out from its line's end. */
    void drawLineLabel (juce::Graphics& g, const Fonts& fonts, const Axes& a, const LineLabel& label)
    {
        g.setColour (label.colour.withAlpha (0.8f));
        g.drawLine ({ a.area.getRight(), label.lineY, label.box.getX(), label.box.getCentreY() }, 1.2f);
        g.setColour (Palette::plotArea);
        g.fillRoundedRectangle (label.box, 3.0f);
        g.setColour (label.colour);
        g.drawRoundedRectangle (label.box, 3.0f, 1.0f);
        g.setFont (fonts.plain (TextSize::lineLabel));
        g.drawText (label.text, label.box, juce::Justification::centred);
    }

    /** Dashed lines across the plot area, each with its label beside it. */
    void drawIntegrated (juce::Graphics& g, const Fonts& fonts, const Axes& a, const std::vector<LineLabel>& labels)
    {
        for (const auto& label : labels)
        {
            g.setColour (label.colour.withAlpha (0.8f));

            // The dashed line appears only while the value lies within the axis range; the label
            // is drawn regardless, its leader going to the lineY that lineLabel clamped to the
            // area's edge.
            if (label.value >= a.bottom && label.value <= a.top)
                g.drawDashedLine ({ a.area.getX(), label.lineY, a.area.getRight(), label.lineY }, integratedDashes, 2, 1.2f);

            drawLineLabel (g, fonts, a, label);
        }
    }

    /** A short sample of a line, solid or dashed, and its name; returns the width used. */
    float drawLegendEntry (juce::Graphics& g, const Fonts& fonts, juce::Point<float> at, juce::Colour colour,
                           const juce::String& name, bool dashed)
    {
        g.setColour (colour);

        if (dashed)
            g.drawDashedLine ({ at.x, at.y, at.x + 26.0f, at.y }, integratedDashes, 2, 1.5f);
        else
            g.drawLine (at.x, at.y, at.x + 26.0f, at.y, 3.0f);

        const auto font = fonts.plain (TextSize::axis);
        const auto textWidth = font.getStringWidthFloat (name);
        g.setColour (Palette::text);
        g.setFont (font);
        g.drawText (name, juce::Rectangle<float> (at.x + 34.0f, at.y - 8.0f, textWidth + 4.0f, 16.0f),
                    juce::Justification::centredLeft);
        // The returned width covers the 26-pixel sample, the 8 pixels before the name, the name
        // itself and a 24-pixel gap before the next entry.
        return 34.0f + textWidth + 24.0f;
    }

    void drawLegend (juce::Graphics& g, const Fonts& fonts, juce::Rectangle<float> panel, const Axes& a)
    {
        // The legend begins a fixed 560 pixels left of the plot area's right edge, and each entry
        // moves the next one right by the width it returned.
        juce::Point<float> at { a.area.getRight() - 560.0f, panel.getY() + 20.0f };
        at.x += drawLegendEntry (g, fonts, at, Palette::input, "input", false);
        at.x += drawLegendEntry (g, fonts, at, Palette::output, "output", false);
        drawLegendEntry (g, fonts, at, Palette::textDim, "integrated loudness", true);
    }

    void drawLoudnessPanel (juce::Graphics& g, const Fonts& fonts, const RenderResult& r, const Layout& layout)
    {
        const auto& a = layout.loudness;
        drawPanel (g, layout.loudnessPanel);
        drawHeading (g, fonts, layout.loudnessPanel, a, "SHORT-TERM LOUDNESS  (3 s window)", {});
        drawLegend (g, fonts, layout.loudnessPanel, a);
        drawValueGrid (g, fonts, a, "LUFS", false);
        drawTimeGrid (g, a, layout.timeStep);
        // Curves come after the grids and before the frame, so the frame's edge is drawn over any
        // curve touching it.
        drawLoudnessCurves (g, r, a);
        drawFrame (g, a);
        // Integrated lines and their labels come last so they lie over the curves and the frame.
        drawIntegrated (g, fonts, a, layout.integrated);
    }

    /** Said over the plot area where a curve would only show what did not happen. */
    void drawNotApplied (juce::Graphics& g, const Fonts& fonts, const Axes& a)
    {
        const juce::String text ("power off: not applied");
        const auto font = fonts.plain (TextSize::heading);
        // The box is centred in the plot area, 24 pixels wider than the text, and filled with the
        // plot colour so grid lines do not run through the text.
        const auto box = a.area.withSizeKeepingCentre (font.getStringWidthFloat (text) + 24.0f, 26.0f);
        g.setColour (Palette::plotArea);
        g.fillRect (box);
        g.setColour (Palette::textDim);
        g.setFont (font);
        g.drawText (text, box, juce::Justification::centred);
    }

    juce::String levelerFigures (const RenderResult& r)
    {
        // No figures with the power off or an empty gain history; otherwise the smallest and the
        // largest per-hop gain.
        if (! r.powerOn || r.levelerGainPerHop.empty())
            return {};

        const auto [lo, hi] = std::minmax_element (r.levelerGainPerHop.begin(), r.levelerGainPerHop.end());
        return "from " + formatDecibels (*lo, true) + " to " + formatDecibels (*hi, true) + " dB";
    }

    void drawLevelerGain (juce::Graphics& g, const RenderResult& r, const Axes& a)
    {
        juce::Graphics::ScopedSaveState save (g);
        g.reduceClipRegion (a.area.toNearestInt());

        // the gain holds from the end of one hop's last block to the next
        const auto line = hopPath (r.levelerGainPerHop, a, 1.0);
        auto fill = line;
        // The fill follows the curve, drops to the 0 dB line below its last point and returns
        // along 0 dB to the end of the first hop, where hop 0's point lies, so the area between
        // gain and 0 dB is shaded above and below the line.
        fill.lineTo (line.getCurrentPosition().withY (a.y (0.0)));
        fill.lineTo (a.x (hopSeconds), a.y (0.0));
        fill.closeSubPath();

        g.setColour (Palette::leveler.withAlpha (0.16f));
        g.fillPath (fill);
        g.setColour (Palette::leveler);
        g.strokePath (line, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    void drawLevelerPanel (juce::Graphics& g, const Fonts& fonts, const RenderResult& r, const Layout& layout)
    {
        const auto& a = layout.leveler;
        drawPanel (g, layout.levelerPanel);
        drawHeading (g, fonts, layout.levelerPanel, a, "LEVELER GAIN", levelerFigures (r));
        drawValueGrid (g, fonts, a, "dB", true);
        drawTimeGrid (g, a, layout.timeStep);

        // With the power off the notice replaces the curve; with the power on and no history the
        // area stays empty.
        if (! r.powerOn)
            drawNotApplied (g, fonts, a);
        else if (! r.levelerGainPerHop.empty())
            drawLevelerGain (g, r, a);

        drawFrame (g, a);

        for (const auto& label : layout.levelerEnd)
            drawLineLabel (g, fonts, a, label);
    }

    void drawLimiterReduction (juce::Graphics& g, const RenderResult& r, const Axes& a)
    {
        const auto points = reductionEdge (r, a);
        juce::Path fill, edge;
        // The fill starts at the left edge on the 0 dB line, runs through every column's point and
        // returns along 0 dB at the right edge, so the shaded region hangs down from the top of
        // the area.
        fill.startNewSubPath (a.area.getX(), a.y (0.0));

        for (size_t c = 0; c < points.size(); ++c)
        {
            fill.lineTo (points[c]);

            // The edge path holds only the column points, so the stroke traces the reduction
            // without the closing lines on 0 dB.
            if (c == 0)
                edge.startNewSubPath (points[c]);
            else
                edge.lineTo (points[c]);
        }

        fill.lineTo (a.area.getRight(), a.y (0.0));
        fill.closeSubPath();

        juce::Graphics::ScopedSaveState save (g);
        g.reduceClipRegion (a.area.toNearestInt());
        // The gradient is faint at the top of the area and densest at the bottom, where the
        // reduction is deepest.
        g.setGradientFill (juce::ColourGradient (Palette::reduction.withAlpha (0.15f), 0.0f, a.area.getY(),
                                                 Palette::reduction.withAlpha (0.6f), 0.0f, a.area.getBottom(), false));
        g.fillPath (fill);
        g.setColour (Palette::reduction);
        g.strokePath (edge, juce::PathStrokeType (1.5f));
    }

    void drawLimiterPanel (juce::Graphics& g, const Fonts& fonts, const RenderResult& r, const Layout& layout)
    {
        const auto& a = layout.limiter;
        drawPanel (g, layout.limiterPanel);
        drawHeading (g, fonts, layout.limiterPanel, a, "LIMITER GAIN REDUCTION",
                     r.powerOn ? "deepest " + formatDecibels (r.maxLimiterReductionDb) + " dB" : juce::String());
        drawValueGrid (g, fonts, a, "dB", false);
        drawTimeGrid (g, a, layout.timeStep);

        if (r.powerOn)
            drawLimiterReduction (g, r, a);
        else
            drawNotApplied (g, fonts, a);

        drawFrame (g, a);
        // Only the bottom panel carries time labels; the panels above share its time step and grid
        // positions.
        drawTimeLabels (g, fonts, a, layout.timeStep);
    }
} // namespace

juce::Image drawLoudnessPlot (const RenderResult& r, const juce::String& title)
{
    // The image is created cleared and then fully covered by the background fill.
    juce::Image image (juce::Image::RGB, imageWidth, imageHeight, true);
    juce::Graphics g (image);
    const Fonts fonts;
    // The layout is computed once and shared by all three panels, so they use the same time axis
    // and time step.
    const auto layout = layoutPlot (r, fonts);

    g.fillAll (Palette::background);
    drawTitle (g, fonts, r, title);
    drawLoudnessPanel (g, fonts, r, layout);
    drawLevelerPanel (g, fonts, r, layout);
    drawLimiterPanel (g, fonts, r, layout);
    return image;
}

bool writePng (const juce::Image& image, juce::OutputStream& stream)
{
    juce::PNGImageFormat png;
    return png.writeImageToStream (image, stream);
}

ExtraOutput plotOutput (const juce::File& file, const juce::String& name, const juce::String& title)
{
    // The title is captured by copy; the returned function draws the plot from the render's result
    // and reports whether the PNG reached the stream.
    return { file, "plot", name, [title] (const RenderResult& r, juce::OutputStream& stream) {
                return writePng (drawLoudnessPlot (r, title), stream);
            } };
}

} // namespace ondrel::render
