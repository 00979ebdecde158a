#pragma once

#include "render/report/PlotStyle.h"
#include "render/core/Renderer.h"

#include <vector>

namespace ondrel::render::plot
{

constexpr int imageWidth = 1400;
constexpr int imageHeight = 944;

/** A time span across a rectangle and a value range up it (bottom below top). */
struct Axes
{
    juce::Rectangle<float> area;
    double duration = 1.0;
    double bottom = 0.0, top = 1.0;
    double valueStep = 1.0;

    float x (double seconds) const;
    float y (double value) const;
};

/** Seconds between time ticks: a step of the clock (0.1 s to 1 h) that gives
    at most maxTimeTicks intervals over the duration.
*/
double timeTickStep (double duration);
constexpr int maxTimeTicks = 14;

/** A time of the axis as m:ss (h:mm:ss from an hour on), with tenths when the step is below a second. */
juce::String formatTime (double seconds, double step);

/** The label of a horizontal line, set in the column to the right of the plot area. */
struct LineLabel
{
    juce::String text;
    juce::Colour colour;
    double value = 0.0;
    float lineY = 0.0f;
    juce::Rectangle<float> box;
};

/** Sets the labels' boxes in the column beside their lines: as near to their
    line's height as the column allows, never overlapping one another, and in
    the order of the lines (the higher line's label above). Labels of lines at
    the same height keep the order they came in.
*/
void placeLabels (std::vector<LineLabel>&, juce::Rectangle<float> column);
constexpr float lineLabelHeight = 18.0f;
constexpr float lineLabelGap = 4.0f;

/** Where everything of the plot goes. */
struct Layout
{
    juce::Rectangle<float> loudnessPanel, levelerPanel, limiterPanel;
    Axes loudness, leveler, limiter; // the same time span and width, one above the other
    double timeStep = 1.0;
    std::vector<LineLabel> integrated; // the input's and output's integrated loudness, where measured
    std::vector<LineLabel> levelerEnd; // the leveler's gain at the end, when it was applied
};

Layout layoutPlot (const RenderResult&, const Fonts&);

/** Seconds between the points of every curve. */
constexpr double hopSeconds = LoudnessMeter::hopSeconds;

using Polyline = std::vector<juce::Point<float>>;

/** A curve of one value per hop, each at `offset` hops into its hop and held within
    the axes' range; a value that is not finite ends a line, the next one starts another.
*/
std::vector<Polyline> hopLines (const std::vector<float>& values, const Axes&, double offset);

/** The limiter's gain reduction as one point per pixel column of the plot area:
    the deepest reduction under the column, so long renders stay readable.
*/
Polyline reductionEdge (const RenderResult&, const Axes&);

/** The value steps on an axis: lines at k * valueStep for k from first to last. */
struct ValueTicks
{
    int first = 0, last = -1;
};

ValueTicks valueTicks (const Axes&);

/** The time ticks: at k * step for k from 0 to the returned count minus one. */
int timeTickCount (const Axes&, double step);

} // namespace ondrel::render::plot
