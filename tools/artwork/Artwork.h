#pragma once

// Shared pieces of the artwork tool: colour arithmetic, fonts and print, the mapping
// from panel points to background pixels, and the painters of each picture.

#include "editor/PanelGeometry.h"

#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <vector>

namespace ondrel::artwork
{
//==============================================================================
inline float smoothstep (float edge0, float edge1, float x)
{
    const auto t = juce::jlimit (0.0f, 1.0f, (x - edge0) / (edge1 - edge0));
    return t * t * (3.0f - 2.0f * t);
}

inline float mix (float a, float b, float t) { return a + (b - a) * t; }

struct RGB
{
    float r, g, b;
};

inline RGB operator* (RGB c, float k) { return { c.r * k, c.g * k, c.b * k }; }
inline RGB operator+ (RGB a, RGB b) { return { a.r + b.r, a.g + b.g, a.b + b.b }; }
inline RGB mixRGB (RGB a, RGB b, float t) { return { mix (a.r, b.r, t), mix (a.g, b.g, t), mix (a.b, b.b, t) }; }

inline juce::uint8 toByte (float v)
{
    return static_cast<juce::uint8> (juce::jlimit (0, 255, static_cast<int> (std::lround (v * 255.0f))));
}

//==============================================================================
// Panel points to background pixels.
inline const juce::AffineTransform toPixels =
    juce::AffineTransform::scale (static_cast<float> (PanelGeometry::kBackgroundWidth) / static_cast<float> (PanelGeometry::kWidth),
                                  static_cast<float> (PanelGeometry::kBackgroundHeight) / static_cast<float> (PanelGeometry::kHeight));
inline const float pixelsPerPoint = static_cast<float> (PanelGeometry::kBackgroundWidth) / static_cast<float> (PanelGeometry::kWidth);

inline juce::Rectangle<float> px (juce::Rectangle<float> r) { return r.transformedBy (toPixels); }
inline juce::Path px (juce::Path p)
{
    p.applyTransform (toPixels);
    return p;
}
inline juce::Point<float> px (juce::Point<float> p) { return p.transformedBy (toPixels); }
inline float pxLen (float points) { return points * pixelsPerPoint; }

//==============================================================================
struct Fonts
{
    juce::Typeface::Ptr regular, semiBold;
};

juce::Typeface::Ptr loadTypeface (const juce::File& file);

/** Text outline with its left end of the baseline at (0, 0), in points. */
juce::Path textPath (const juce::Typeface::Ptr& typeface, const juce::String& text, float height, float kerning);

/** Places a text outline horizontally (by its ink, with a justification) on a baseline. */
juce::Path placeText (juce::Path path, float x, float baseline, juce::Justification justification);

/** A soft shadow of a path (already in pixels), blurred by radius pixels. */
void drawShadow (juce::Graphics& g, const juce::Path& path, juce::Colour colour, int radius, juce::Point<int> offset);

/** Silk-screened print: ink with a hint of thickness. */
void paintPrint (juce::Graphics& g, const juce::Path& path, juce::Colour ink);

/** Engraved line: a dark cut with a lit lower lip. */
void paintEngraved (juce::Graphics& g, const juce::Path& path, float thickness);

/** A domed rivet, centre and radius in pixels. */
void paintRivet (juce::Graphics& g, juce::Point<float> centre, float radius);

//==============================================================================
/** The background: base textures per pixel, then the printed and machined parts on top. */
class BackgroundPainter
{
public:
    explicit BackgroundPainter (const Fonts& f) : fonts (f) {}

    juce::Image render();

private:
    const Fonts& fonts;

    // NoiseAndMetal.cpp
    void paintTextures (juce::Image& image);
    void paintPanelEdges (juce::Graphics& g);
    void paintScrews (juce::Graphics& g);
    void paintVignette (juce::Graphics& g);

    // NameplateAndLegends.cpp
    void paintNameplate (juce::Graphics& g);
    void paintNameplateStrip (juce::Graphics& g);
    void paintNameplateWords (juce::Graphics& g);
    void paintSignalIcon (juce::Graphics& g, juce::Rectangle<float> area);
    void paintLegends (juce::Graphics& g);

    // PaddleAndWell.cpp
    void paintWell (juce::Graphics& g);

    // Lamps.cpp
    void paintLampColumn (juce::Graphics& g);
};

/** The paddle picture (PaddleAndWell.cpp). */
juce::Image renderPaddle();

/** The unlit or lit lamp picture (Lamps.cpp). */
juce::Image renderLamp (bool lit);

/** The glow picture (Lamps.cpp). */
juce::Image renderGlow();

/** The square of the panel the application icon shows, at the background's resolution (Icon.cpp). */
juce::Image renderIconDetail (const Fonts& fonts);

/** The application icon at size x size pixels, rounded corners, from renderIconDetail() (Icon.cpp);
    up to kLargestDrawnIcon pixels, renderSmallIcon(). */
juce::Image renderIcon (const juce::Image& detail, int size);

/** The icon drawn for sizes where the shrunk panel would be a grey square: the lamp and the switch alone (Icon.cpp). */
juce::Image renderSmallIcon (int size);
constexpr int kLargestDrawnIcon = 32;
} // namespace ondrel::artwork
