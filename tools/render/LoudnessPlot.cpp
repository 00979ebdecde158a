/*
 * Draws a fixed-size picture of a finished render, with a short-term loudness panel above a
 * limiter gain-reduction panel, and encodes any image as PNG. drawLoudnessPlot loads the fonts and
 * picks each panel's value range from the result's data. It then builds an Axes that maps time and
 * value to pixels and passes it to drawGrid, loudnessPath and drawIntegrated, which all share that
 * one mapping. Both panels run from zero to the render's duration, so a moment in time falls at
 * the same x in each.
 */
#include "LoudnessPlot.h"

#include "Report.h"

#include <OndrelData.h>

#include <algorithm>
#include <cmath>

namespace ondrel::render
{

namespace
{
    // The image's size in pixels; the gain-reduction panel takes whatever height is left below the
    // loudness panel, less 36 pixels of margin.
    constexpr int width = 1400;
    constexpr int height = 860;

    namespace Palette
    {
        const juce::Colour background { 0xff121315 };
        const juce::Colour panel { 0xff1c1d20 };
        const juce::Colour panelEdgeHigh { 0xff34363b };
        const juce::Colour panelEdgeLow { 0xff08090a };
        const juce::Colour plotArea { 0xff151618 };
        const juce::Colour grid { 0xff2a2c30 };
        const juce::Colour gridStrong { 0xff3a3d42 };
        const juce::Colour text { 0xffe6dfcc };
        const juce::Colour textDim { 0xff8f8a7e };
        const juce::Colour input { 0xff6f9cc8 };
        const juce::Colour output { 0xffffa733 };
        const juce::Colour reduction { 0xffe2493a };
    } // namespace Palette

    // Each Fonts object builds both typefaces from the embedded font data; drawLoudnessPlot makes
    // one per image and passes it down to every helper that draws text.
    struct Fonts
    {
        juce::Typeface::Ptr regular = juce::Typeface::createSystemTypefaceFor (OndrelData::IBMPlexMonoRegular_ttf,
                                                                               static_cast<size_t> (OndrelData::IBMPlexMonoRegular_ttfSize));
        juce::Typeface::Ptr bold = juce::Typeface::createSystemTypefaceFor (OndrelData::IBMPlexMonoSemiBold_ttf,
                                                                            static_cast<size_t> (OndrelData::IBMPlexMonoSemiBold_ttfSize));

        juce::Font plain (float h) const { return juce::Font (regular).withHeight (h); }
        juce::Font heavy (float h) const { return juce::Font (bold).withHeight (h); }
    };

    /** A tick spacing of 1, 2 or 5 times a power of ten giving at most maxTicks ticks. */
    double niceStep (double span, int maxTicks)
    {
        // Example: span 185 s with 14 ticks gives raw 13.2 and magnitude 10, so 1×10 is too small
        // and the loop returns 2×10 = 20. The max guards against zero or negative maxTicks. Spans
        // come from drawLoudnessPlot, which keeps them at least 0.1 s.
        const auto raw = span / std::max (1, maxTicks);
        const auto magnitude = std::pow (10.0, std::floor (std::log10 (raw)));

        for (auto m : { 1.0, 2.0, 5.0, 10.0 })
            if (m * magnitude >= raw)
                return m * magnitude;

        return 10.0 * magnitude;
    }

    juce::String timeLabel (double seconds, double step)
    {
        // Above ten minutes, or with steps of a minute or more, times show as minutes:seconds, so
        // 754.4 s rounds to 754 and prints "12:34". Otherwise a step below one second gets one
        // decimal, so 2.5 prints "2.5".
        if (step >= 60.0 || seconds >= 600.0)
        {
            const auto total = juce::roundToInt (seconds);
            return juce::String (total / 60) + ":" + juce::String (total % 60).paddedLeft ('0', 2);
        }

        return juce::String (seconds, step < 1.0 ? 1 : 0);
    }

    // The dark edge is drawn one pixel lower first and the light edge on top of it, so only the
    // bottom row of the dark edge stays visible and the panel looks raised.
    void drawPanel (juce::Graphics& g, juce::Rectangle<float> r)
    {
        g.setColour (Palette::panel);
        g.fillRoundedRectangle (r, 6.0f);
        g.setColour (Palette::panelEdgeLow);
        g.drawRoundedRectangle (r.translated (0.0f, 1.0f), 6.0f, 1.0f);
        g.setColour (Palette::panelEdgeHigh);
        g.drawRoundedRectangle (r, 6.0f, 1.0f);
    }

    // The value axis is flipped, so larger values sit higher. jmap does not clamp, so values
    // outside t0..t1 or y0..y1 land outside the area; callers clamp or clip.
    struct Axes
    {
        juce::Rectangle<float> area;
        double t0, t1, y0, y1; // y0 at the bottom, y1 at the top

        float x (double t) const { return juce::jmap (static_cast<float> (t), static_cast<float> (t0), static_cast<float> (t1), area.getX(), area.getRight()); }
        float y (double v) const { return juce::jmap (static_cast<float> (v), static_cast<float> (y0), static_cast<float> (y1), area.getBottom(), area.getY()); }
    };

    void drawGrid (juce::Graphics& g, const Fonts& fonts, const Axes& a, double yStep, const juce::String& unit,
                   bool timeLabels)
    {
        g.setColour (Palette::plotArea);
        g.fillRect (a.area);

        g.setFont (fonts.plain (13.0f));

        // Starts at the first multiple of yStep at or above y0. The 1e-9 tolerance keeps the top
        // line at y1 even when repeated addition leaves v a hair above it. The zero line gets the
        // stronger colour.
        for (auto v = std::ceil (a.y0 / yStep) * yStep; v <= a.y1 + 1.0e-9; v += yStep)
        {
            const auto y = a.y (v);
            g.setColour (std::abs (v) < 1.0e-9 ? Palette::gridStrong : Palette::grid);
            g.drawHorizontalLine (juce::roundToInt (y), a.area.getX(), a.area.getRight());
            g.setColour (Palette::textDim);
            g.drawText (yStep < 1.0 ? juce::String (v, 1) : juce::String (juce::roundToInt (v)), juce::Rectangle<float> (a.area.getX() - 58.0f, y - 8.0f, 50.0f, 16.0f),
                        juce::Justification::centredRight);
        }

        g.setColour (Palette::textDim);
        g.drawText (unit, juce::Rectangle<float> (a.area.getX() - 70.0f, a.area.getY() - 24.0f, 62.0f, 16.0f),
                    juce::Justification::centredRight);

        // Ticks always start at time zero, which matches t0 in both panels.
        const auto tStep = niceStep (a.t1 - a.t0, 14);

        for (auto t = 0.0; t <= a.t1 + 1.0e-9; t += tStep)
        {
            const auto x = a.x (t);
            g.setColour (Palette::grid);
            g.drawVerticalLine (juce::roundToInt (x), a.area.getY(), a.area.getBottom());

            if (timeLabels)
            {
                g.setColour (Palette::textDim);
                g.drawText (timeLabel (t, tStep), juce::Rectangle<float> (x - 40.0f, a.area.getBottom() + 4.0f, 80.0f, 16.0f),
                            juce::Justification::centred);
            }
        }

        g.setColour (Palette::gridStrong);
        g.drawRect (a.area, 1.0f);
    }

    // Non-finite values, such as a window with no measurable level, end the current subpath, so
    // the trace shows a gap instead of a line bridging it.
    juce::Path loudnessPath (const std::vector<float>& values, const Axes& a)
    {
        juce::Path p;
        auto drawing = false;

        for (size_t i = 0; i < values.size(); ++i)
        {
            const auto v = values[i];

            if (! std::isfinite (v))
            {
                drawing = false;
                continue;
            }

            // Value i is placed at (i + 1) hops, at the end of its hop, not at its start; values
            // are clamped into the panel's range.
            const auto x = a.x (static_cast<double> (i + 1) * LoudnessMeter::hopSeconds);
            const auto y = a.y (juce::jlimit (a.y0, a.y1, static_cast<double> (v)));

            if (drawing)
                p.lineTo (x, y);
            else
                p.startNewSubPath (x, y);

            drawing = true;
        }

        return p;
    }

    void drawLegendEntry (juce::Graphics& g, const Fonts& fonts, juce::Point<float> at, juce::Colour colour,
                          const juce::String& label, bool dashed, float& widthUsed)
    {
        g.setColour (colour);

        if (dashed)
        {
            const float dashes[] { 5.0f, 4.0f };
            g.drawDashedLine ({ at.x, at.y, at.x + 26.0f, at.y }, dashes, 2, 1.5f);
        }
        else
        {
            g.drawLine (at.x, at.y, at.x + 26.0f, at.y, 3.0f);
        }

        g.setColour (Palette::text);
        g.setFont (fonts.plain (13.0f));
        const auto textWidth = static_cast<float> (fonts.plain (13.0f).getStringWidth (label));
        g.drawText (label, juce::Rectangle<float> (at.x + 34.0f, at.y - 8.0f, textWidth + 4.0f, 16.0f),
                    juce::Justification::centredLeft);
        // Covers the 26-pixel sample, the 8-pixel gap, the label and 24 pixels of spacing; the
        // caller adds it to x to place the next entry.
        widthUsed = 34.0f + textWidth + 24.0f;
    }

    void drawIntegrated (juce::Graphics& g, const Fonts& fonts, const Axes& a, double lufs, juce::Colour colour,
                         const juce::String& label, float labelOffset)
    {
        // Nothing is drawn for a missing level or one outside the panel's range, since its line
        // would fall outside the plot area.
        if (! std::isfinite (lufs) || lufs < a.y0 || lufs > a.y1)
            return;

        const auto y = a.y (lufs);
        const float dashes[] { 6.0f, 5.0f };
        g.setColour (colour.withAlpha (0.8f));
        g.drawDashedLine ({ a.area.getX(), y, a.area.getRight(), y }, dashes, 2, 1.2f);

        g.setFont (fonts.plain (12.0f));
        const auto text = label + " " + formatDecibels (lufs) + " LUFS";
        const auto w = static_cast<float> (fonts.plain (12.0f).getStringWidth (text)) + 10.0f;
        // The label box is right-aligned. The input's offset of 3 puts its label just below its
        // line. The output's offset of -19 puts its 16-pixel box above its line.
        const juce::Rectangle<float> box (a.area.getRight() - w - 6.0f, y + labelOffset, w, 16.0f);
        g.setColour (Palette::plotArea.withAlpha (0.85f));
        g.fillRect (box);
        g.setColour (colour);
        g.drawText (text, box, juce::Justification::centred);
    }
} // namespace

juce::Image drawLoudnessPlot (const RenderResult& r, const juce::String& title)
{
    // RGB with no alpha channel, cleared before drawing; the background fill then covers all of
    // it.
    juce::Image image (juce::Image::RGB, width, height, true);
    juce::Graphics g (image);
    const Fonts fonts;

    g.fillAll (Palette::background);

    // At least 0.1 s, so a zero-length render still gives a nonzero time span for niceStep and the
    // axis mapping.
    const auto duration = std::max (0.1, static_cast<double> (r.lengthInSamples) / r.sampleRate);
    const auto t1 = duration;

    // Title block
    g.setColour (Palette::text);
    g.setFont (fonts.heavy (22.0f));
    g.drawText (title, juce::Rectangle<int> (32, 18, width - 64, 28), juce::Justification::centredLeft);

    juce::String subtitle;
    subtitle << juce::String (r.sampleRate, 0) << " Hz " << (r.numChannels == 1 ? "mono" : "stereo")
             << "  |  " << juce::String (duration, 1) << " s  |  power " << (r.powerOn ? "on" : "off")
             << "  |  integrated " << formatDecibels (r.input.integratedLufs) << " -> "
             << formatDecibels (r.output.integratedLufs) << " LUFS"
             << "  |  true peak " << formatDecibels (r.input.truePeakDbtp) << " -> "
             << formatDecibels (r.output.truePeakDbtp) << " dBTP";
    g.setColour (Palette::textDim);
    g.setFont (fonts.plain (14.0f));
    g.drawText (subtitle, juce::Rectangle<int> (32, 48, width - 64, 20), juce::Justification::centredLeft);

    // Loudness panel
    const juce::Rectangle<float> loudPanel (20.0f, 84.0f, static_cast<float> (width) - 40.0f, 500.0f);
    drawPanel (g, loudPanel);

    auto finiteRange = [] (const std::vector<float>& v, float& lo, float& hi) {
        for (auto x : v)
            if (std::isfinite (x))
            {
                lo = std::min (lo, x);
                hi = std::max (hi, x);
            }
    };

    // Starting lo at 0 and hi at -70 keeps the range at least 0 down to -70 before clamping. With
    // no finite values at all, the steps below give -90..-66.
    auto lo = 0.0f, hi = -70.0f;
    finiteRange (r.inputShortTerm, lo, hi);
    finiteRange (r.outputShortTerm, lo, hi);

    // Top rounds up to a multiple of 6 dB with 3 dB headroom, never above 0. Bottom rounds down
    // with a 3 dB margin from a floor of -70, then the span is held between 24 and 72 dB. Example:
    // data from -30 to -8 gives top 0 and bottom -36.
    auto top = std::min (0.0, std::ceil ((hi + 3.0) / 6.0) * 6.0);
    auto bottom = std::floor ((std::max (lo, -70.0f) - 3.0) / 6.0) * 6.0;
    bottom = juce::jlimit (top - 72.0, top - 24.0, bottom);

    const Axes loud { loudPanel.reduced (0.0f, 0.0f).withTrimmedLeft (72.0f).withTrimmedRight (22.0f).withTrimmedTop (56.0f).withTrimmedBottom (30.0f),
                      0.0, t1, bottom, top };

    g.setColour (Palette::text);
    g.setFont (fonts.heavy (15.0f));
    g.drawText ("SHORT-TERM LOUDNESS  (3 s window)", juce::Rectangle<float> (loud.area.getX(), loudPanel.getY() + 10.0f, 420.0f, 20.0f),
                juce::Justification::centredLeft);

    auto legendX = loud.area.getRight() - 560.0f;
    float used = 0.0f;
    const auto legendY = loudPanel.getY() + 20.0f;
    drawLegendEntry (g, fonts, { legendX, legendY }, Palette::input, "input", false, used);
    legendX += used;
    drawLegendEntry (g, fonts, { legendX, legendY }, Palette::output, "output", false, used);
    legendX += used;
    drawLegendEntry (g, fonts, { legendX, legendY }, Palette::textDim, "integrated loudness", true, used);

    // Spans over 48 dB get 12 dB grid lines and the rest get 6 dB, so each panel shows at most
    // about six lines.
    drawGrid (g, fonts, loud, (top - bottom) > 48.0 ? 12.0 : 6.0, "LUFS", true);

    {
        juce::Graphics::ScopedSaveState save (g);
        // The clip keeps clamped traces and the 6-pixel glow from spilling over the grid labels
        // and panel edges.
        g.reduceClipRegion (loud.area.toNearestInt());

        g.setColour (Palette::input);
        g.strokePath (loudnessPath (r.inputShortTerm, loud), juce::PathStrokeType (1.8f, juce::PathStrokeType::curved));

        // a soft glow under the output trace, like a lit lamp
        const auto outputPath = loudnessPath (r.outputShortTerm, loud);
        g.setColour (Palette::output.withAlpha (0.18f));
        g.strokePath (outputPath, juce::PathStrokeType (6.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        g.setColour (Palette::output);
        g.strokePath (outputPath, juce::PathStrokeType (2.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

        drawIntegrated (g, fonts, loud, r.input.integratedLufs, Palette::input, "input", 3.0f);
        drawIntegrated (g, fonts, loud, r.output.integratedLufs, Palette::output, "output", -19.0f);
    }

    // Gain reduction panel
    const juce::Rectangle<float> grPanel (20.0f, loudPanel.getBottom() + 16.0f, static_cast<float> (width) - 40.0f,
                                          static_cast<float> (height) - loudPanel.getBottom() - 36.0f);
    drawPanel (g, grPanel);

    // Picks the first scale whose 95% covers the deepest reduction. Example: 4.5 dB passes 3
    // (2.85) and stops at 6 (5.7). Reduction is a positive number of dB, drawn downward from zero.
    auto deepest = 1.0;

    for (auto s : { 1.0, 2.0, 3.0, 6.0, 12.0, 24.0, 48.0, 100.0 })
    {
        deepest = s;

        if (r.maxLimiterReductionDb <= s * 0.95)
            break;
    }

    const Axes gr { grPanel.withTrimmedLeft (72.0f).withTrimmedRight (22.0f).withTrimmedTop (46.0f).withTrimmedBottom (44.0f),
                    0.0, t1, -deepest, 0.0 };

    g.setColour (Palette::text);
    g.setFont (fonts.heavy (15.0f));
    g.drawText ("LIMITER GAIN REDUCTION", juce::Rectangle<float> (gr.area.getX(), grPanel.getY() + 10.0f, 300.0f, 20.0f),
                juce::Justification::centredLeft);
    g.setColour (Palette::textDim);
    g.setFont (fonts.plain (13.0f));
    g.drawText ("deepest " + formatDecibels (r.maxLimiterReductionDb) + " dB  |  leveler gain at end "
                    + formatDecibels (r.levelerGainDb, true) + " dB",
                juce::Rectangle<float> (gr.area.getRight() - 520.0f, grPanel.getY() + 10.0f, 520.0f, 20.0f),
                juce::Justification::centredRight);

    // Half-dB lines for a 1 dB scale and 1 dB lines for 2 or 3 dB. Larger scales get quarters, so
    // 6 dB gives 1.5 and 12 dB gives 3.
    const auto grStep = deepest <= 3.0 ? (deepest <= 1.0 ? 0.5 : 1.0) : deepest / 4.0;
    drawGrid (g, fonts, gr, grStep, "dB", true);

    g.setColour (Palette::textDim);
    g.setFont (fonts.plain (13.0f));
    g.drawText ("time (s)", juce::Rectangle<float> (gr.area.getCentreX() - 60.0f, gr.area.getBottom() + 20.0f, 120.0f, 16.0f),
                juce::Justification::centred);

    // deepest reduction per pixel column, so long renders stay readable
    const auto columns = juce::roundToInt (gr.area.getWidth());
    std::vector<float> perColumn (static_cast<size_t> (columns), 0.0f);
    constexpr auto hop = LoudnessMeter::hopSeconds;

    for (size_t k = 0; k < r.limiterReductionPerHop.size(); ++k)
    {
        const auto start = static_cast<double> (k) * hop;
        const auto c0 = juce::jlimit (0, columns - 1, static_cast<int> (std::floor (gr.x (start) - gr.area.getX())));
        const auto c1 = juce::jlimit (0, columns - 1, static_cast<int> (std::floor (gr.x (start + hop) - gr.area.getX())));

        for (auto c = c0; c <= c1; ++c)
            perColumn[static_cast<size_t> (c)] = std::max (perColumn[static_cast<size_t> (c)], r.limiterReductionPerHop[k]);
    }

    juce::Path fill, edge;
    // The fill runs from the zero line at the left edge through each column's centre and back to
    // zero at the right edge, enclosing the area under the curve. The edge path is the same curve
    // without those closing sides.
    fill.startNewSubPath (gr.area.getX(), gr.y (0.0));

    for (auto c = 0; c < columns; ++c)
    {
        const auto x = gr.area.getX() + static_cast<float> (c) + 0.5f;
        // Values past the scale are cut at deepest, so the curve stays inside the panel.
        const auto y = gr.y (-std::min (static_cast<double> (perColumn[static_cast<size_t> (c)]), deepest));
        fill.lineTo (x, y);

        if (c == 0)
            edge.startNewSubPath (x, y);
        else
            edge.lineTo (x, y);
    }

    fill.lineTo (gr.area.getRight(), gr.y (0.0));
    fill.closeSubPath();

    {
        juce::Graphics::ScopedSaveState save (g);
        g.reduceClipRegion (gr.area.toNearestInt());
        // A vertical gradient, faint near zero dB and stronger toward the deepest reduction.
        g.setGradientFill (juce::ColourGradient (Palette::reduction.withAlpha (0.15f), 0.0f, gr.area.getY(),
                                                 Palette::reduction.withAlpha (0.6f), 0.0f, gr.area.getBottom(), false));
        g.fillPath (fill);
        g.setColour (Palette::reduction);
        g.strokePath (edge, juce::PathStrokeType (1.5f));
    }

    return image;
}

// Returns whether the PNG encoder managed to write to the stream; the stream belongs to the
// caller.
bool writePng (const juce::Image& image, juce::OutputStream& stream)
{
    juce::PNGImageFormat png;
    return png.writeImageToStream (image, stream);
}

} // namespace ondrel::render
