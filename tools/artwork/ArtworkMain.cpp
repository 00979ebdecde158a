// ondrel-artwork: renders the front-panel pictures of the editor.
//
//   ondrel-artwork <output-folder> [<fonts-folder>]
//
// Writes ondrel-bg-1427x719.png, paddle-simplenr-on-49x23.png, lamp-off-11.png,
// lamp-on-11.png and lamp-glow-31.png. The fonts folder (default: the output
// folder) must hold IBMPlexMono-Regular.ttf and IBMPlexMono-SemiBold.ttf.
// Every noise source is seeded, so the output is the same on every run.

#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <iostream>
#include <vector>

namespace
{
//==============================================================================
// Panel geometry, in editor points (the editor is 714 x 360).
constexpr int bgWidth = 1427;
constexpr int bgHeight = 719;
constexpr float editorWidth = 714.0f;
constexpr float editorHeight = 360.0f;
constexpr float cheekWidth = 30.0f;

const juce::Rectangle<float> wellArea { 304.0f, 258.0f, 106.0f, 32.0f };
const juce::Rectangle<float> nameplateArea { 74.0f, 22.0f, 566.0f, 38.0f };
const juce::Rectangle<float> lampFrameArea { 337.0f, 111.0f, 86.0f, 92.0f };
constexpr float lampCentreX = 357.5f;
constexpr float lampTops[] = { 128.0f, 158.0f, 176.0f };

const juce::String middleDot (juce::CharPointer_UTF8 ("\xc2\xb7"));
const juce::String minusSign (juce::CharPointer_UTF8 ("\xe2\x88\x92"));

//==============================================================================
float smoothstep (float edge0, float edge1, float x)
{
    const auto t = juce::jlimit (0.0f, 1.0f, (x - edge0) / (edge1 - edge0));
    return t * t * (3.0f - 2.0f * t);
}

float mix (float a, float b, float t) { return a + (b - a) * t; }

/** Smooth lattice noise in 0..1, from a seeded table. */
class ValueNoise
{
public:
    explicit ValueNoise (juce::int64 seed)
    {
        juce::Random random (seed);

        for (auto& v : table)
            v = random.nextFloat();
    }

    float at (float x, float y) const
    {
        const auto fx = std::floor (x), fy = std::floor (y);
        const auto ix = (int) fx, iy = (int) fy;
        const auto tx = smoothstep (0.0f, 1.0f, x - fx), ty = smoothstep (0.0f, 1.0f, y - fy);

        const auto a = mix (lattice (ix, iy), lattice (ix + 1, iy), tx);
        const auto b = mix (lattice (ix, iy + 1), lattice (ix + 1, iy + 1), tx);
        return mix (a, b, ty);
    }

    /** Four octaves, roughly 0..1. */
    float fbm (float x, float y) const
    {
        auto sum = 0.0f, amplitude = 0.5f, norm = 0.0f;

        for (int octave = 0; octave < 4; ++octave)
        {
            sum += amplitude * at (x, y);
            norm += amplitude;
            x = x * 2.03f + 17.1f;
            y = y * 2.03f + 5.3f;
            amplitude *= 0.5f;
        }

        return sum / norm;
    }

private:
    static constexpr int size = 256;
    float lattice (int x, int y) const { return table[(size_t) ((y & (size - 1)) * size + (x & (size - 1)))]; }

    std::vector<float> table = std::vector<float> (size * size);
};

/** A single-channel float field with the blurs used to make streaks. */
struct Field
{
    Field (int w, int h) : width (w), height (h), values ((size_t) (w * h)) {}

    float& at (int x, int y) { return values[(size_t) (y * width + x)]; }
    float at (int x, int y) const { return values[(size_t) (y * width + x)]; }

    void fillWithNoise (juce::Random& random)
    {
        for (auto& v : values)
            v = random.nextFloat() + random.nextFloat() + random.nextFloat() - 1.5f;
    }

    /** Box blur along rows (horizontal) or columns, edges clamped. */
    void boxBlur (int radius, bool horizontal)
    {
        const auto length = horizontal ? width : height;
        const auto lines = horizontal ? height : width;
        std::vector<float> line ((size_t) length), out ((size_t) length);

        for (int l = 0; l < lines; ++l)
        {
            for (int i = 0; i < length; ++i)
                line[(size_t) i] = horizontal ? at (i, l) : at (l, i);

            auto sample = [&] (int i) { return line[(size_t) juce::jlimit (0, length - 1, i)]; };
            auto sum = 0.0f;

            for (int i = -radius; i <= radius; ++i)
                sum += sample (i);

            for (int i = 0; i < length; ++i)
            {
                out[(size_t) i] = sum / (float) (2 * radius + 1);
                sum += sample (i + radius + 1) - sample (i - radius);
            }

            for (int i = 0; i < length; ++i)
                (horizontal ? at (i, l) : at (l, i)) = out[(size_t) i];
        }
    }

    /** Scales the field to zero mean and unit deviation. */
    void normalise()
    {
        double sum = 0.0, sumSquares = 0.0;

        for (auto v : values)
        {
            sum += v;
            sumSquares += (double) v * v;
        }

        const auto mean = sum / (double) values.size();
        const auto deviation = std::sqrt (juce::jmax (1.0e-12, sumSquares / (double) values.size() - mean * mean));

        for (auto& v : values)
            v = (float) ((v - mean) / deviation);
    }

    int width, height;
    std::vector<float> values;
};

struct RGB
{
    float r, g, b;
};

RGB operator* (RGB c, float k) { return { c.r * k, c.g * k, c.b * k }; }
RGB operator+ (RGB a, RGB b) { return { a.r + b.r, a.g + b.g, a.b + b.b }; }
RGB mixRGB (RGB a, RGB b, float t) { return { mix (a.r, b.r, t), mix (a.g, b.g, t), mix (a.b, b.b, t) }; }

juce::uint8 toByte (float v) { return (juce::uint8) juce::jlimit (0, 255, (int) std::lround (v * 255.0f)); }

//==============================================================================
struct Fonts
{
    juce::Typeface::Ptr regular, semiBold;
};

juce::Typeface::Ptr loadTypeface (const juce::File& file)
{
    juce::MemoryBlock data;

    if (! file.loadFileAsData (data) || data.getSize() == 0)
        return {};

    return juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
}

/** Text outline with its left end of the baseline at (0, 0), in points. */
juce::Path textPath (const juce::Typeface::Ptr& typeface, const juce::String& text, float height, float kerning)
{
    juce::Font font (typeface);
    font.setHeight (height);
    font.setExtraKerningFactor (kerning);

    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);

    juce::Path path;
    glyphs.createPath (path);
    return path;
}

/** Places a text outline horizontally (by its ink, with a justification) on a baseline. */
juce::Path placeText (juce::Path path, float x, float baseline, juce::Justification justification)
{
    const auto ink = path.getBounds();
    auto left = x - ink.getX();

    if (justification.testFlags (juce::Justification::horizontallyCentred))
        left = x - ink.getCentreX();
    else if (justification.testFlags (juce::Justification::right))
        left = x - ink.getRight();

    path.applyTransform (juce::AffineTransform::translation (left, baseline));
    return path;
}

/** A soft shadow of a path (already in pixels), blurred by radius pixels. */
void drawShadow (juce::Graphics& g, const juce::Path& path, juce::Colour colour, int radius, juce::Point<int> offset)
{
    juce::DropShadow (colour, radius, offset).drawForPath (g, path);
}

//==============================================================================
/** The background: base textures per pixel, then the printed and machined parts on top. */
class BackgroundPainter
{
public:
    explicit BackgroundPainter (const Fonts& f) : fonts (f) {}

    juce::Image render()
    {
        juce::Image image (juce::Image::RGB, bgWidth, bgHeight, false);
        paintTextures (image);

        juce::Graphics g (image);
        paintPanelEdges (g);
        paintNameplate (g);
        paintScrews (g);
        paintLampColumn (g);
        paintWell (g);
        paintLegends (g);
        paintVignette (g);
        return image;
    }

private:
    const Fonts& fonts;
    const juce::AffineTransform toPixels = juce::AffineTransform::scale ((float) bgWidth / editorWidth,
                                                                          (float) bgHeight / editorHeight);
    const float pixelsPerPoint = (float) bgWidth / editorWidth;

    juce::Rectangle<float> px (juce::Rectangle<float> r) const { return r.transformedBy (toPixels); }
    juce::Path px (juce::Path p) const { p.applyTransform (toPixels); return p; }
    juce::Point<float> px (juce::Point<float> p) const { return p.transformedBy (toPixels); }
    float pxLen (float points) const { return points * pixelsPerPoint; }

    //==============================================================================
    void paintTextures (juce::Image& image)
    {
        const auto w = bgWidth, h = bgHeight;
        juce::Random random (0x0d4e1);

        // Brushing: long streaks, shorter streaks, and a fine grain, all along the rows.
        Field longStreaks (w, h), shortStreaks (w, h), grain (w, h);
        longStreaks.fillWithNoise (random);
        shortStreaks.fillWithNoise (random);
        grain.fillWithNoise (random);

        for (int pass = 0; pass < 2; ++pass)
        {
            longStreaks.boxBlur (90, true);
            shortStreaks.boxBlur (10, true);
        }

        grain.boxBlur (1, true);
        longStreaks.normalise();
        shortStreaks.normalise();
        grain.normalise();

        std::vector<float> rowShade ((size_t) h);

        for (auto& v : rowShade)
            v = random.nextFloat() - 0.5f;

        const ValueNoise cloud (0x0a11);
        const ValueNoise woodNoise (0x3a1e);
        Field pores (w, h);
        pores.fillWithNoise (random);
        pores.boxBlur (22, false);
        pores.boxBlur (22, false);
        pores.normalise();

        const auto cheekPx = pxLen (cheekWidth);
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < h; ++y)
        {
            auto* line = data.getLinePointer (y);
            const auto fy = (float) y / (float) h;

            for (int x = 0; x < w; ++x)
            {
                const auto fx = (float) x + 0.5f;
                RGB c;

                if (fx < cheekPx)
                    c = wood (fx, (float) y, 0.0f, woodNoise, pores.at (x, y));
                else if (fx > (float) w - cheekPx)
                    c = wood ((float) w - fx, (float) y, 37.0f, woodNoise, pores.at (x, y));
                else
                    c = metal ((float) x / (float) w, fy, longStreaks.at (x, y), shortStreaks.at (x, y),
                               grain.at (x, y), rowShade[(size_t) y], cloud);

                auto* pixel = reinterpret_cast<juce::PixelRGB*> (line + x * data.pixelStride);
                pixel->setARGB (255, toByte (c.r), toByte (c.g), toByte (c.b));
            }
        }
    }

    static RGB metal (float fx, float fy, float longS, float shortS, float grainS, float rowS, const ValueNoise& cloud)
    {
        // Light from above, a broad sheen left of centre that brings the brushing out.
        const auto sheen = std::exp (-std::pow ((fx - 0.40f) / 0.23f, 2.0f)) * (1.0f - 0.45f * fy);
        const auto base = mix (0.205f, 0.150f, fy) + 0.050f * sheen;
        const auto contrast = 1.0f + 1.6f * sheen;
        const auto blotch = (cloud.fbm (fx * 6.0f, fy * 2.0f) - 0.5f) * 0.020f;

        const auto v = base + blotch + contrast * (0.0105f * longS + 0.0075f * shortS + 0.0060f * rowS)
                       + 0.0042f * grainS;
        return { v * 0.96f, v * 0.985f, v * 1.04f };
    }

    RGB wood (float x, float y, float offset, const ValueNoise& noise, float pore) const
    {
        // x runs from the cheek's outer edge (0) inward; the grain runs vertically.
        const auto warp = 22.0f * noise.at (y * 0.0035f + offset, 0.5f + offset)
                          + 6.0f * noise.at (y * 0.014f + offset, 3.3f);
        const auto u = x + warp;

        // Two interleaved sets of growth rings with a wandering spacing, so the stripes never repeat.
        const auto ring = u * 0.075f + 2.8f * noise.fbm (x * 0.012f + offset, y * 0.0016f);
        const auto ring2 = u * 0.19f + 1.7f * noise.fbm (x * 0.02f + 40.0f + offset, y * 0.003f);
        const auto band = 0.5f + 0.5f * std::sin (ring * juce::MathConstants<float>::twoPi);
        const auto band2 = 0.5f + 0.5f * std::sin (ring2 * juce::MathConstants<float>::twoPi);
        const auto late = 0.75f * std::pow (band, 6.0f) + 0.35f * std::pow (band2, 8.0f);
        const auto figure = noise.fbm (x * 0.03f + 9.0f + offset, y * 0.004f + offset) - 0.5f;
        const auto flame = noise.fbm (x * 0.05f + offset, y * 0.02f + 3.0f) - 0.5f;

        const RGB light { 0.46f, 0.255f, 0.125f };
        const RGB dark { 0.15f, 0.070f, 0.034f };
        auto c = mixRGB (light, dark, juce::jlimit (0.0f, 1.0f, 0.34f + 0.62f * late + 0.7f * figure + 0.25f * flame));
        c = c * (1.0f + 0.13f * pore);

        // Rounded outer edge, a lit bevel on the inner edge, light from above, satin sheen.
        const auto width = pxLen (cheekWidth);
        const auto outer = smoothstep (0.0f, 9.0f, x);
        const auto innerBevel = smoothstep (width - 7.0f, width - 3.0f, x) * (1.0f - smoothstep (width - 3.0f, width - 1.0f, x));
        const auto innerDrop = smoothstep (width - 2.5f, width, x);
        const auto sheen = std::exp (-std::pow ((x - width * 0.38f) / (width * 0.22f), 2.0f));
        const auto vertical = mix (1.10f, 0.82f, y / (float) bgHeight);

        c = c * (vertical * (0.45f + 0.55f * outer) * (1.0f - 0.55f * innerDrop));
        return c + RGB { 0.07f, 0.05f, 0.035f } * (innerBevel + 0.55f * sheen * (1.0f - y / (float) bgHeight));
    }

    //==============================================================================
    void paintPanelEdges (juce::Graphics& g)
    {
        const auto top = px (juce::Rectangle<float> (cheekWidth, 0.0f, editorWidth - 2.0f * cheekWidth, editorHeight));

        // The cheeks stand proud of the panel: a dark seam and a shadow on the metal.
        for (auto side : { 0, 1 })
        {
            const auto seamX = side == 0 ? top.getX() : top.getRight();
            const auto inward = side == 0 ? 1.0f : -1.0f;
            const auto shadowWidth = pxLen (9.0f);

            g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.62f), seamX, 0.0f,
                                                     juce::Colours::transparentBlack, seamX + inward * shadowWidth, 0.0f, false));
            g.fillRect (juce::Rectangle<float> (side == 0 ? seamX : seamX - shadowWidth, 0.0f, shadowWidth, (float) bgHeight));

            g.setColour (juce::Colours::black.withAlpha (0.85f));
            g.fillRect (juce::Rectangle<float> (seamX - 1.5f, 0.0f, 3.0f, (float) bgHeight));
        }

        // Folded top and bottom edges of the panel.
        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.16f), 0.0f, 0.0f,
                                                 juce::Colours::transparentWhite, 0.0f, 5.0f, false));
        g.fillRect (top.withHeight (5.0f));
        g.setGradientFill (juce::ColourGradient (juce::Colours::transparentBlack, 0.0f, top.getBottom() - 7.0f,
                                                 juce::Colours::black.withAlpha (0.6f), 0.0f, top.getBottom(), false));
        g.fillRect (top.withTop (top.getBottom() - 7.0f));
    }

    //==============================================================================
    void paintNameplate (juce::Graphics& g)
    {
        const auto plate = px (nameplateArea);
        const auto corner = pxLen (2.5f);

        juce::Path platePath;
        platePath.addRoundedRectangle (plate, corner);
        drawShadow (g, platePath, juce::Colours::black.withAlpha (0.75f), 9, { 0, 4 });

        // Black anodised strip with a faint brushing and bevelled edges.
        g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff1b1c1f), plate.getY(),
                                                           juce::Colour (0xff0c0d0f), plate.getBottom()));
        g.fillPath (platePath);

        {
            juce::Graphics::ScopedSaveState state (g);
            g.reduceClipRegion (platePath);
            juce::Random random (0x91a7e);

            for (auto y = plate.getY(); y < plate.getBottom(); y += 1.0f)
            {
                const auto start = plate.getX() + random.nextFloat() * plate.getWidth() * 0.5f;
                g.setColour (juce::Colours::white.withAlpha (0.012f + 0.018f * random.nextFloat()));
                g.fillRect (juce::Rectangle<float> (start, y, plate.getWidth() * (0.3f + 0.7f * random.nextFloat()), 1.0f));
            }

            g.setGradientFill (juce::ColourGradient::vertical (juce::Colours::white.withAlpha (0.07f), plate.getY(),
                                                               juce::Colours::transparentWhite, plate.getCentreY()));
            g.fillRect (plate.withHeight (plate.getHeight() * 0.5f));
        }

        g.setColour (juce::Colours::white.withAlpha (0.22f));
        g.drawLine (plate.getX() + corner, plate.getY() + 1.0f, plate.getRight() - corner, plate.getY() + 1.0f, 1.5f);
        g.setColour (juce::Colours::black.withAlpha (0.8f));
        g.drawRoundedRectangle (plate.reduced (0.5f), corner, 1.2f);
        g.setColour (juce::Colours::white.withAlpha (0.06f));
        g.drawLine (plate.getX() + corner, plate.getBottom() - 2.0f, plate.getRight() - corner, plate.getBottom() - 2.0f, 1.0f);

        // Rivets at both ends.
        for (auto x : { nameplateArea.getX() + 9.0f, nameplateArea.getRight() - 9.0f })
            paintRivet (g, px (juce::Point<float> (x, nameplateArea.getCentreY())), pxLen (2.3f));

        // Brand, signal icon, product words.
        const auto baseline = nameplateArea.getCentreY() + 4.3f;
        auto brand = textPath (fonts.semiBold, "HALCYRA", 13.0f, 0.42f);
        auto product = textPath (fonts.regular, "ZELVARIN  ONDREL  4.1", 11.0f, 0.30f);

        const auto iconWidth = 11.0f, gap = 13.0f;
        const auto total = brand.getBounds().getWidth() + product.getBounds().getWidth() + iconWidth + 2.0f * gap;
        const auto left = nameplateArea.getCentreX() - total * 0.5f;

        brand = placeText (brand, left, baseline, juce::Justification::left);
        const auto iconLeft = brand.getBounds().getRight() + gap;
        product = placeText (product, iconLeft + iconWidth + gap, baseline, juce::Justification::left);

        paintPrint (g, px (brand), juce::Colour (0xffebe6da));
        paintPrint (g, px (product), juce::Colour (0xffc9c4b8));
        paintSignalIcon (g, { iconLeft, baseline - 10.0f, iconWidth, 10.0f });
    }

    void paintSignalIcon (juce::Graphics& g, juce::Rectangle<float> area)
    {
        juce::Path bars;
        const auto barWidth = 2.0f, step = 3.0f;

        for (int i = 0; i < 4; ++i)
        {
            const auto height = area.getHeight() * (0.34f + 0.22f * (float) i);
            bars.addRoundedRectangle (area.getX() + (float) i * step, area.getBottom() - height, barWidth, height, 0.35f);
        }

        const auto pixels = px (bars);
        drawShadow (g, pixels, juce::Colour (0xffff7a18).withAlpha (0.55f), 7, {});
        g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xffffa640), pixels.getBounds().getY(),
                                                           juce::Colour (0xffe8650c), pixels.getBounds().getBottom()));
        g.fillPath (pixels);
    }

    /** Silk-screened print: ink with a hint of thickness. */
    static void paintPrint (juce::Graphics& g, const juce::Path& path, juce::Colour ink)
    {
        g.setColour (juce::Colours::black.withAlpha (0.45f));
        g.fillPath (path, juce::AffineTransform::translation (0.0f, 1.2f));
        g.setColour (ink);
        g.fillPath (path);
    }

    /** Engraved line: a dark cut with a lit lower lip. */
    static void paintEngraved (juce::Graphics& g, const juce::Path& path, float thickness)
    {
        g.setColour (juce::Colours::white.withAlpha (0.10f));
        g.strokePath (path, juce::PathStrokeType (thickness), juce::AffineTransform::translation (0.0f, 1.4f));
        g.setColour (juce::Colours::black.withAlpha (0.55f));
        g.strokePath (path, juce::PathStrokeType (thickness));
    }

    //==============================================================================
    void paintScrews (juce::Graphics& g)
    {
        const juce::Point<float> places[] = { { 47.0f, 16.0f }, { 667.0f, 16.0f }, { 47.0f, 344.0f }, { 667.0f, 344.0f } };
        const float angles[] = { 0.35f, 1.12f, 0.78f, 0.12f };

        for (int i = 0; i < 4; ++i)
            paintScrew (g, px (places[i]), pxLen (5.6f), angles[i]);
    }

    static void paintScrew (juce::Graphics& g, juce::Point<float> centre, float radius, float angle)
    {
        const auto head = juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre);

        // Countersink in the panel, then the head's shadow.
        g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.75f), centre.x, centre.y,
                                                 juce::Colours::transparentBlack, centre.x, centre.y - radius * 1.55f, true));
        g.fillEllipse (head.expanded (radius * 0.55f));

        juce::Path headPath;
        headPath.addEllipse (head);
        drawShadow (g, headPath, juce::Colours::black.withAlpha (0.8f), 5, { 2, 3 });

        // Domed steel head, lit from the upper left.
        juce::ColourGradient steel (juce::Colour (0xffd9dadc), head.getX() + radius * 0.45f, head.getY() + radius * 0.35f,
                                    juce::Colour (0xff1f2124), head.getRight() - radius * 0.1f, head.getBottom(), true);
        steel.addColour (0.25, juce::Colour (0xffa9abae));
        steel.addColour (0.6, juce::Colour (0xff595c60));
        g.setGradientFill (steel);
        g.fillEllipse (head);

        g.setColour (juce::Colours::black.withAlpha (0.7f));
        g.drawEllipse (head.reduced (0.5f), 1.2f);
        g.setColour (juce::Colours::white.withAlpha (0.25f));
        g.drawEllipse (head.reduced (2.0f), 0.8f);

        // Cross recess.
        juce::Path cross;
        const auto armLength = radius * 1.25f, armWidth = radius * 0.26f;
        cross.addRoundedRectangle (-armLength * 0.5f, -armWidth * 0.5f, armLength, armWidth, armWidth * 0.4f);
        cross.addRoundedRectangle (-armWidth * 0.5f, -armLength * 0.5f, armWidth, armLength, armWidth * 0.4f);
        cross.setUsingNonZeroWinding (true);
        const auto place = juce::AffineTransform::rotation (angle).translated (centre);

        g.setColour (juce::Colours::white.withAlpha (0.35f));
        g.fillPath (cross, place.translated (0.8f, 1.0f));
        g.setColour (juce::Colour (0xff101113));
        g.fillPath (cross, place);
    }

    static void paintRivet (juce::Graphics& g, juce::Point<float> centre, float radius)
    {
        const auto area = juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre);
        juce::Path path;
        path.addEllipse (area);
        drawShadow (g, path, juce::Colours::black.withAlpha (0.9f), 3, { 1, 2 });

        juce::ColourGradient steel (juce::Colour (0xffc9cacc), area.getX() + radius * 0.5f, area.getY() + radius * 0.4f,
                                    juce::Colour (0xff2a2b2e), area.getRight(), area.getBottom(), true);
        g.setGradientFill (steel);
        g.fillEllipse (area);
    }

    //==============================================================================
    void paintLampColumn (juce::Graphics& g)
    {
        // An engraved frame around the lamps and their labels, with a rule under the ON row.
        juce::Path frame;
        frame.addRoundedRectangle (px (lampFrameArea), pxLen (4.0f));
        g.setColour (juce::Colours::black.withAlpha (0.16f));
        g.fillPath (frame);
        paintEngraved (g, frame, 1.6f);

        juce::Path rule;
        const auto ruleY = pxLen (148.5f);
        rule.startNewSubPath (px (juce::Point<float> (lampFrameArea.getX() + 8.0f, 0.0f)).x, ruleY);
        rule.lineTo (px (juce::Point<float> (lampFrameArea.getRight() - 8.0f, 0.0f)).x, ruleY);
        paintEngraved (g, rule, 1.2f);

        // A chromed mounting ring for each lamp.
        for (auto top : lampTops)
        {
            const auto centre = px (juce::Point<float> (lampCentreX, top + 5.5f));
            const auto outer = juce::Rectangle<float> (pxLen (16.0f), pxLen (16.0f)).withCentre (centre);

            juce::Path ring;
            ring.addEllipse (outer);
            drawShadow (g, ring, juce::Colours::black.withAlpha (0.7f), 4, { 1, 2 });

            juce::ColourGradient chrome (juce::Colour (0xffb5b7ba), outer.getX(), outer.getY(),
                                         juce::Colour (0xff1a1b1d), outer.getRight(), outer.getBottom(), false);
            chrome.addColour (0.45, juce::Colour (0xff55585c));
            chrome.addColour (0.7, juce::Colour (0xff8a8d91));
            g.setGradientFill (chrome);
            g.fillEllipse (outer);

            const auto hole = outer.reduced (pxLen (1.6f));
            g.setGradientFill (juce::ColourGradient (juce::Colour (0xff050506), hole.getCentreX(), hole.getY(),
                                                     juce::Colour (0xff2a2b2e), hole.getCentreX(), hole.getBottom(), false));
            g.fillEllipse (hole);
        }
    }

    //==============================================================================
    void paintWell (juce::Graphics& g)
    {
        const auto well = px (wellArea);
        const auto bezel = well.expanded (pxLen (3.5f));

        // Raised escutcheon around the opening.
        juce::Path bezelPath;
        bezelPath.addRoundedRectangle (bezel, pxLen (3.0f));
        drawShadow (g, bezelPath, juce::Colours::black.withAlpha (0.7f), 8, { 0, 4 });

        juce::ColourGradient metal (juce::Colour (0xff5d6064), bezel.getX(), bezel.getY(),
                                    juce::Colour (0xff1c1d20), bezel.getX(), bezel.getBottom(), false);
        metal.addColour (0.15, juce::Colour (0xff3e4145));
        metal.addColour (0.85, juce::Colour (0xff2b2d30));
        g.setGradientFill (metal);
        g.fillPath (bezelPath);

        g.setColour (juce::Colours::white.withAlpha (0.28f));
        g.drawLine (bezel.getX() + 6.0f, bezel.getY() + 1.0f, bezel.getRight() - 6.0f, bezel.getY() + 1.0f, 1.4f);
        g.setColour (juce::Colours::black.withAlpha (0.8f));
        g.drawRoundedRectangle (bezel.reduced (0.5f), pxLen (3.0f), 1.2f);

        // The opening: near black, its upper wall in shadow, its lower lip catching light.
        g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff070708), well.getY(),
                                                           juce::Colour (0xff141517), well.getBottom()));
        g.fillRect (well);

        g.setGradientFill (juce::ColourGradient::vertical (juce::Colours::black.withAlpha (0.9f), well.getY(),
                                                           juce::Colours::transparentBlack, well.getY() + pxLen (5.0f)));
        g.fillRect (well.withHeight (pxLen (5.0f)));

        for (auto side : { 0, 1 })
        {
            const auto x = side == 0 ? well.getX() : well.getRight();
            const auto inward = side == 0 ? 1.0f : -1.0f;
            g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.7f), x, 0.0f,
                                                     juce::Colours::transparentBlack, x + inward * pxLen (3.0f), 0.0f, false));
            g.fillRect (juce::Rectangle<float> (side == 0 ? x : x - pxLen (3.0f), well.getY(), pxLen (3.0f), well.getHeight()));
        }

        g.setColour (juce::Colours::white.withAlpha (0.16f));
        g.drawLine (well.getX() + 2.0f, well.getBottom() - 1.0f, well.getRight() - 2.0f, well.getBottom() - 1.0f, 1.5f);
        g.setColour (juce::Colours::black);
        g.drawRect (well, 1.5f);

        // Legend over the switch.
        auto legend = placeText (textPath (fonts.semiBold, "POWER", 6.5f, 0.32f),
                                 wellArea.getCentreX(), wellArea.getY() - 9.0f, juce::Justification::horizontallyCentred);
        paintPrint (g, px (legend), juce::Colour (0xffbcb7aa));
    }

    //==============================================================================
    void paintLegends (juce::Graphics& g)
    {
        const auto baseline = 331.0f;
        const auto spacer = "  " + middleDot + "  ";
        const auto line = "STEREO LEVELER" + spacer + "TRUE-PEAK LIMITER " + minusSign + "0.3 dBFS" + spacer + "24-BIT DITHER";

        auto legend = placeText (textPath (fonts.regular, line, 7.0f, 0.24f), editorWidth * 0.5f, baseline,
                                 juce::Justification::horizontallyCentred);
        paintPrint (g, px (legend), juce::Colour (0xffb8b3a6));

        auto version = placeText (textPath (fonts.regular, "v3.0.0", 7.0f, 0.12f), 644.0f, baseline, juce::Justification::right);
        paintPrint (g, px (version), juce::Colour (0xff948e81));

        juce::Path rule;
        rule.startNewSubPath (px (juce::Point<float> (70.0f, 314.0f)));
        rule.lineTo (px (juce::Point<float> (644.0f, 314.0f)));
        paintEngraved (g, rule, 1.2f);

        juce::Path upper;
        upper.startNewSubPath (px (juce::Point<float> (70.0f, 78.0f)));
        upper.lineTo (px (juce::Point<float> (644.0f, 78.0f)));
        paintEngraved (g, upper, 1.2f);
    }

    void paintVignette (juce::Graphics& g)
    {
        juce::ColourGradient vignette (juce::Colours::transparentBlack, (float) bgWidth * 0.45f, (float) bgHeight * 0.38f,
                                       juce::Colours::black.withAlpha (0.32f), 0.0f, (float) bgHeight * 1.05f, true);
        vignette.addColour (0.55, juce::Colours::transparentBlack);
        g.setGradientFill (vignette);
        g.fillAll();
    }
};

//==============================================================================
/** The paddle, drawn in the 100 x 26 points it is shown at and stretched into 196 x 92 pixels. */
juce::Image renderPaddle()
{
    juce::Image image (juce::Image::ARGB, 196, 92, true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (196.0f / 100.0f, 92.0f / 26.0f));

    const juce::Rectangle<float> bar { 0.6f, 0.5f, 98.8f, 25.0f };
    const auto corner = 3.2f;

    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xe6303236), bar.getY(),
                                                       juce::Colour (0xdc0b0b0d), bar.getBottom()));
    g.fillRoundedRectangle (bar, corner);

    juce::ColourGradient body (juce::Colour (0xd81d1e21), 0.0f, bar.getY() + 5.0f,
                               juce::Colour (0xe4101113), 0.0f, bar.getBottom() - 3.0f, false);
    g.setGradientFill (body);
    g.fillRoundedRectangle (bar.reduced (0.8f, 0.0f).withTrimmedTop (4.0f).withTrimmedBottom (1.2f), corner - 0.8f);

    // Lit top edge and a soft reflection below it.
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colours::white.withAlpha (0.16f), bar.getY() + 1.0f,
                                                       juce::Colours::transparentWhite, bar.getY() + 6.0f));
    g.fillRoundedRectangle (bar.reduced (1.0f, 0.8f).withHeight (5.5f), corner - 1.0f);

    juce::Path topEdge;
    topEdge.startNewSubPath (bar.getX() + corner, bar.getY() + 0.55f);
    topEdge.lineTo (bar.getRight() - corner, bar.getY() + 0.55f);
    juce::ColourGradient edge (juce::Colour (0x40b8bcc2), bar.getX(), 0.0f, juce::Colour (0x40b8bcc2), bar.getRight(), 0.0f, false);
    edge.addColour (0.5, juce::Colour (0xd0d4d8dd));
    g.setGradientFill (edge);
    g.strokePath (topEdge, juce::PathStrokeType (0.55f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    g.setColour (juce::Colours::black.withAlpha (0.7f));
    g.drawRoundedRectangle (bar, corner, 0.35f);
    g.setColour (juce::Colours::white.withAlpha (0.05f));
    g.drawLine (bar.getX() + corner, bar.getBottom() - 0.9f, bar.getRight() - corner, bar.getBottom() - 0.9f, 0.3f);
    return image;
}

//==============================================================================
/** A lamp of 11 points at 4 pixels per point: bezel, lens, highlight. */
juce::Image renderLamp (bool lit)
{
    juce::Image image (juce::Image::ARGB, 44, 44, true);
    juce::Graphics g (image);
    const juce::Point<float> centre { 22.0f, 22.0f };
    const auto circle = [&] (float radius) { return juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre); };

    // Neutral grey bezel, so turning the hue leaves it alone.
    juce::ColourGradient bezel (juce::Colour (0xff6a6a6a), 8.0f, 6.0f, juce::Colour (0xff0c0c0c), 36.0f, 40.0f, false);
    bezel.addColour (0.5, juce::Colour (0xff2c2c2c));
    g.setGradientFill (bezel);
    g.fillEllipse (circle (21.6f));

    g.setColour (juce::Colours::black.withAlpha (0.8f));
    g.drawEllipse (circle (21.2f), 0.8f);

    juce::ColourGradient seat (juce::Colour (0xff050505), 22.0f, 8.0f, juce::Colour (0xff3a3a3a), 22.0f, 38.0f, false);
    g.setGradientFill (seat);
    g.fillEllipse (circle (16.8f));

    const auto lens = circle (14.6f);

    if (lit)
    {
        juce::ColourGradient glow (juce::Colour (0xfffff2e4), 20.5f, 20.0f, juce::Colour (0xff9e0a04), 20.5f + 15.5f, 20.0f, true);
        glow.addColour (0.22, juce::Colour (0xffffb49a));
        glow.addColour (0.52, juce::Colour (0xffff4a2a));
        glow.addColour (0.82, juce::Colour (0xffe8200f));
        g.setGradientFill (glow);
        g.fillEllipse (lens);

        g.setColour (juce::Colour (0x55ff3a20));
        g.drawEllipse (circle (15.9f), 1.4f);
    }
    else
    {
        juce::ColourGradient dark (juce::Colour (0xff43160d), 19.0f, 18.0f, juce::Colour (0xff0e0403), 19.0f + 17.0f, 18.0f, true);
        dark.addColour (0.55, juce::Colour (0xff250b06));
        g.setGradientFill (dark);
        g.fillEllipse (lens);

        // Faint reflection of the room on the lower rim of the lens.
        g.setGradientFill (juce::ColourGradient (juce::Colours::transparentWhite, 22.0f, 26.0f,
                                                 juce::Colours::white.withAlpha (0.10f), 22.0f, 36.0f, false));
        g.fillEllipse (lens.reduced (1.5f));
    }

    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.drawEllipse (lens, 0.9f);

    // Highlight at the upper left.
    const auto spot = juce::Rectangle<float> (9.5f, 6.5f).withCentre ({ 16.5f, 15.0f });
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (lit ? 0.9f : 0.55f), spot.getCentreX() - 0.5f, spot.getCentreY() - 0.5f,
                                             juce::Colours::transparentWhite, spot.getRight(), spot.getCentreY(), true));
    g.fillEllipse (spot);
    g.setColour (juce::Colours::white.withAlpha (lit ? 0.95f : 0.7f));
    g.fillEllipse (juce::Rectangle<float> (2.6f, 2.0f).withCentre ({ 15.6f, 14.3f }));
    return image;
}

/** The halo around a lit lamp: 31 points at 4 pixels per point, clear inside the lamp's rim. */
juce::Image renderGlow()
{
    constexpr int size = 124;
    juce::Image image (juce::Image::ARGB, size, size, true);
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
    const auto centre = (float) size * 0.5f;
    const auto rim = 22.0f;

    for (int y = 0; y < size; ++y)
    {
        for (int x = 0; x < size; ++x)
        {
            const auto r = std::hypot ((float) x + 0.5f - centre, (float) y + 0.5f - centre);
            const auto opening = smoothstep (rim - 3.5f, rim + 0.5f, r);
            const auto ring = 0.75f * std::exp (-std::pow ((r - rim - 1.0f) / 4.0f, 2.0f));
            const auto halo = 0.42f * std::exp (-(r - rim) / 11.0f);
            const auto fade = 1.0f - smoothstep (centre - 16.0f, centre - 1.0f, r);
            const auto alpha = juce::jlimit (0.0f, 1.0f, opening * fade * (ring + halo));
            const auto heat = smoothstep (rim + 14.0f, rim, r);

            const auto colour = juce::Colour::fromFloatRGBA (1.0f, 0.10f + 0.22f * heat, 0.05f + 0.12f * heat, alpha);
            data.setPixelColour (x, y, alpha > 0.0f ? colour : juce::Colours::transparentBlack);
        }
    }

    return image;
}

//==============================================================================
bool writePng (const juce::Image& image, const juce::File& file)
{
    juce::MemoryOutputStream out;
    juce::PNGImageFormat png;

    if (! png.writeImageToStream (image, out))
        return false;

    return file.replaceWithData (out.getData(), out.getDataSize());
}

int fail (const juce::String& message)
{
    std::cerr << "ondrel-artwork: " << message << std::endl;
    return 1;
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc < 2 || argc > 3)
    {
        std::cerr << "usage: ondrel-artwork <output-folder> [<fonts-folder>]" << std::endl;
        return 2;
    }

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto outFolder = cwd.getChildFile (juce::String::fromUTF8 (argv[1]));
    const auto fontFolder = argc > 2 ? cwd.getChildFile (juce::String::fromUTF8 (argv[2])) : outFolder;

    Fonts fonts { loadTypeface (fontFolder.getChildFile ("IBMPlexMono-Regular.ttf")),
                  loadTypeface (fontFolder.getChildFile ("IBMPlexMono-SemiBold.ttf")) };

    if (fonts.regular == nullptr || fonts.semiBold == nullptr)
        return fail ("cannot load IBMPlexMono-Regular.ttf and IBMPlexMono-SemiBold.ttf from " + fontFolder.getFullPathName());

    if (! outFolder.createDirectory())
        return fail ("cannot create " + outFolder.getFullPathName());

    const std::pair<const char*, juce::Image> pictures[] = {
        { "ondrel-bg-1427x719.png", BackgroundPainter (fonts).render() },
        { "paddle-simplenr-on-49x23.png", renderPaddle() },
        { "lamp-off-11.png", renderLamp (false) },
        { "lamp-on-11.png", renderLamp (true) },
        { "lamp-glow-31.png", renderGlow() },
    };

    for (const auto& [name, image] : pictures)
    {
        const auto file = outFolder.getChildFile (name);

        if (! writePng (image, file))
            return fail ("cannot write " + file.getFullPathName());

        std::cout << file.getFullPathName() << " (" << image.getWidth() << " x " << image.getHeight() << ")" << std::endl;
    }

    return 0;
}
