// The page's SVG picture in-process: a long track's curves thinned to the picture's
// pixel columns, keeping their highs and lows.

#include "render/report/PlotLayout.h"
#include "render/report/SvgPlot.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ondrel::render;

namespace
{

/** A six-minute render with a slow swell, a fast wobble and one sudden step in each curve. */
RenderResult sixMinutes()
{
    RenderResult r;
    r.sampleRate = 48000.0;
    r.numChannels = 2;
    // 360 s × 48000 = 17,280,000 samples.
    r.lengthInSamples = static_cast<juce::int64> (360.0 * r.sampleRate);
    r.input.integratedLufs = -18.0;
    r.output.integratedLufs = -10.0;

    // 3600 values cover the 360 seconds, far more than the picture has pixel columns.
    for (auto k = 0; k < 3600; ++k)
    {
        const auto swell = 6.0f * std::sin (static_cast<float> (k) * 0.003f), wobble = 1.5f * std::sin (static_cast<float> (k) * 1.7f);
        // Values 1800 to 1802 drop by 20 dB; this three-point dip is the narrowest feature, and
        // thinning must keep its low.
        const auto step = k >= 1800 && k < 1803 ? -20.0f : 0.0f;
        r.inputShortTerm.push_back (-18.0f + swell + wobble + step);
        r.outputShortTerm.push_back (-10.0f + 0.3f * swell + wobble + step);
        r.levelerGainPerHop.push_back (8.0f - swell + step / 4.0f);
        // A 3 dB reduction on every 50th value, zero otherwise.
        r.limiterReductionPerHop.push_back (k % 50 == 0 ? 3.0f : 0.0f);
    }

    r.levelerGainDb = r.levelerGainPerHop.back();
    r.maxLimiterReductionDb = 3.0f;
    return r;
}

/** The points of the path of one series. */
std::vector<juce::Point<float>> pathPoints (const juce::String& svg, const juce::String& series)
{
    // Takes the d attribute that follows this series' class marker, so the class must come before
    // d in the markup.
    const auto d = svg.fromFirstOccurrenceOf ("class=\"series " + series + "\"", false, false)
                       .fromFirstOccurrenceOf ("d=\"", false, false)
                       .upToFirstOccurrenceOf ("\"", false, false);
    std::vector<juce::Point<float>> points;

    for (const auto& token : juce::StringArray::fromTokens (d, " ", {}))
    {
        // Drops each token's leading command letter and parses "x,y".
        const auto xy = token.substring (1);
        points.push_back ({ xy.upToFirstOccurrenceOf (",", false, false).getFloatValue(), xy.fromFirstOccurrenceOf (",", false, false).getFloatValue() });
    }

    return points;
}

TEST (SvgPlot, LongCurvesAreThinnedToThePixelColumnsKeepingHighsAndLows)
{
    const auto r = sixMinutes();
    const auto svg = plot::drawSvgPlot (r, false, "t1");
    const auto layout = plot::layoutPlot (r, {});

    for (const auto& [series, values, axes] : { std::tuple { "input", &r.inputShortTerm, &layout.loudness },
                                                std::tuple { "output", &r.outputShortTerm, &layout.loudness },
                                                std::tuple { "leveler", &r.levelerGainPerHop, &layout.leveler } })
    {
        SCOPED_TRACE (series);
        // The unthinned polyline of the same values, the baseline the drawn path is measured
        // against.
        const auto all = plot::hopLines (*values, *axes, 1.0).front();
        const auto drawn = pathPoints (svg, series);
        // At most two points per pixel column of the plot area, plus two.
        EXPECT_LE (drawn.size(), static_cast<size_t> (2.0f * axes->area.getWidth()) + 2) << "at most two points per pixel column";
        EXPECT_LT (drawn.size(), all.size() * 2 / 3);

        auto byY = [] (auto a, auto b) { return a.y < b.y; };
        // SVG y grows downward, so the smallest y is the highest value and the largest y includes
        // the step's low.
        EXPECT_NEAR (std::min_element (drawn.begin(), drawn.end(), byY)->y, std::min_element (all.begin(), all.end(), byY)->y, 0.01f);
        EXPECT_NEAR (std::max_element (drawn.begin(), drawn.end(), byY)->y, std::max_element (all.begin(), all.end(), byY)->y, 0.01f) << "the step stays";
        // The first and last points keep the curve's start and end.
        EXPECT_NEAR (drawn.front().x, all.front().x, 0.01f);
        EXPECT_NEAR (drawn.back().x, all.back().x, 0.01f);
    }
}

} // namespace
