/*
 * Gathers the plot's shared look in one place: named colours, a pair of fonts built from embedded
 * typeface data, and the text heights the drawing code asks those fonts for.
 */
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <OndrelData.h>

namespace ondrel::render::plot
{

/** The front panel's colours. */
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
    const juce::Colour leveler { 0xff8cc084 };
    const juce::Colour reduction { 0xffe2493a };
} // namespace Palette

/** The front panel's typeface, IBM Plex Mono. */
struct Fonts
{
    // Both typefaces are created from the embedded font data each time a Fonts is constructed. The
    // plot code takes a Fonts by const reference rather than making its own.
    juce::Typeface::Ptr regular = juce::Typeface::createSystemTypefaceFor (OndrelData::IBMPlexMonoRegular_ttf,
                                                                           static_cast<size_t> (OndrelData::IBMPlexMonoRegular_ttfSize));
    juce::Typeface::Ptr bold = juce::Typeface::createSystemTypefaceFor (OndrelData::IBMPlexMonoSemiBold_ttf,
                                                                        static_cast<size_t> (OndrelData::IBMPlexMonoSemiBold_ttfSize));

    // Each call returns a new Font at height h, usually one of the TextSize values below. Plain
    // uses the regular face and heavy uses the semibold face.
    juce::Font plain (float h) const { return juce::Font (regular).withHeight (h); }
    juce::Font heavy (float h) const { return juce::Font (bold).withHeight (h); }
};

namespace TextSize
{
    // These are the heights given to Fonts::plain and Fonts::heavy. The lineLabel height of 12 is
    // below the label box height lineLabelHeight (18) in PlotLayout.
    constexpr float title = 22.0f;
    constexpr float subtitle = 14.0f;
    constexpr float heading = 15.0f;
    constexpr float axis = 13.0f;
    constexpr float lineLabel = 12.0f;
} // namespace TextSize

} // namespace ondrel::render::plot
