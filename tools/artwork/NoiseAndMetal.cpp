// Brushed metal, wooden cheeks, panel edges, screws and the vignette.

#include "Artwork.h"

namespace ondrel::artwork
{
using namespace PanelGeometry;

namespace
{
    /** Smooth lattice noise in 0..1, from a seeded table. */
    class ValueNoise
    {
    public:
        // Fills the 256 x 256 table from a Random seeded with the given value, so the same seed
        // always gives the same noise.
        explicit ValueNoise (juce::int64 seed)
        {
            juce::Random random (seed);

            for (auto& v : table)
                v = random.nextFloat();
        }

        float at (float x, float y) const
        {
            // Bilinear blend of the four lattice values around (x, y), eased by smoothstep. For
            // example, at (2.25, 7.5) the corners run from (2, 7) to (3, 8), and the fractions
            // passed to smoothstep are 0.25 and 0.5.
            const auto fx = std::floor (x), fy = std::floor (y);
            const auto ix = static_cast<int> (fx), iy = static_cast<int> (fy);
            const auto tx = smoothstep (0.0f, 1.0f, x - fx), ty = smoothstep (0.0f, 1.0f, y - fy);

            const auto a = mix (lattice (ix, iy), lattice (ix + 1, iy), tx);
            const auto b = mix (lattice (ix, iy + 1), lattice (ix + 1, iy + 1), tx);
            return mix (a, b, ty);
        }

        /** Four octaves, roughly 0..1. */
        float fbm (float x, float y) const
        {
            // Amplitudes 0.5, 0.25, 0.125 and 0.0625 add to 0.9375 in norm; dividing by it keeps
            // the sum in the 0..1 range of at().
            auto sum = 0.0f, amplitude = 0.5f, norm = 0.0f;

            for (int octave = 0; octave < 4; ++octave)
            {
                sum += amplitude * at (x, y);
                norm += amplitude;
                // Each octave scales the coordinates by 2.03 and shifts them, so lattice points of
                // successive octaves do not fall on one another.
                x = x * 2.03f + 17.1f;
                y = y * 2.03f + 5.3f;
                amplitude *= 0.5f;
            }

            return sum / norm;
        }

    private:
        static constexpr int size = 256;
        // Masking with size - 1 wraps every coordinate, negative ones included, into the table,
        // which needs size to stay a power of two; the index is y * 256 + x.
        float lattice (int x, int y) const { return table[static_cast<size_t> ((y & (size - 1)) * size + (x & (size - 1)))]; }

        std::vector<float> table = std::vector<float> (size * size);
    };

    /** A single-channel float field with the blurs used to make streaks. */
    struct Field
    {
        // Row-major storage: value (x, y) sits at y * width + x, and at() checks no bounds.
        Field (int w, int h) : width (w),
                               height (h),
                               values (static_cast<size_t> (w * h)) {}

        float& at (int x, int y) { return values[static_cast<size_t> (y * width + x)]; }
        float at (int x, int y) const { return values[static_cast<size_t> (y * width + x)]; }

        void fillWithNoise (juce::Random& random)
        {
            // Three uniform draws minus 1.5 give values in -1.5..1.5 with mean zero and a bell
            // shape. Each cell takes three draws from random, in storage order.
            for (auto& v : values)
                v = random.nextFloat() + random.nextFloat() + random.nextFloat() - 1.5f;
        }

        /** Box blur along rows (horizontal) or columns, edges clamped. */
        void boxBlur (int radius, bool horizontal)
        {
            const auto length = horizontal ? width : height;
            const auto lines = horizontal ? height : width;
            // Each row or column is copied into line, so the running sum reads only unblurred
            // values while out is filled.
            std::vector<float> line (static_cast<size_t> (length)), out (static_cast<size_t> (length));

            for (int l = 0; l < lines; ++l)
            {
                for (int i = 0; i < length; ++i)
                    line[static_cast<size_t> (i)] = horizontal ? at (i, l) : at (l, i);

                // Reads past either end repeat the first or last value, so the window stays full
                // at the edges.
                auto sample = [&] (int i) { return line[static_cast<size_t> (juce::jlimit (0, length - 1, i))]; };
                auto sum = 0.0f;

                // Primes the window centred on index 0; radius 2 sums the clamped indices -2..2,
                // which is three copies of line[0] plus line[1] and line[2].
                for (int i = -radius; i <= radius; ++i)
                    sum += sample (i);

                for (int i = 0; i < length; ++i)
                {
                    out[static_cast<size_t> (i)] = sum / static_cast<float> (2 * radius + 1);
                    // Slides the window one step by adding the value entering at i + radius + 1
                    // and dropping the one leaving at i - radius, so each output costs the same
                    // whatever the radius.
                    sum += sample (i + radius + 1) - sample (i - radius);
                }

                for (int i = 0; i < length; ++i)
                    (horizontal ? at (i, l) : at (l, i)) = out[static_cast<size_t> (i)];
            }
        }

        /** Scales the field to zero mean and unit deviation. */
        void normalise()
        {
            // Sums are kept in double so rounding over a whole image does not skew the mean.
            double sum = 0.0, sumSquares = 0.0;

            for (auto v : values)
            {
                sum += v;
                sumSquares += static_cast<double> (v) * v;
            }

            const auto mean = sum / static_cast<double> (values.size());
            // The variance is the mean of squares minus the squared mean. The 1e-12 floor keeps a
            // constant field from dividing by zero, and such a field comes out all zeros.
            const auto deviation = std::sqrt (juce::jmax (1.0e-12, sumSquares / static_cast<double> (values.size()) - mean * mean));

            for (auto& v : values)
                v = static_cast<float> ((v - mean) / deviation);
        }

        int width, height;
        std::vector<float> values;
    };

    RGB metal (float fx, float fy, float longS, float shortS, float grainS, float rowS, const ValueNoise& cloud)
    {
        // Light from above, a broad sheen left of centre that brings the brushing out.
        const auto sheen = std::exp (-std::pow ((fx - 0.40f) / 0.23f, 2.0f)) * (1.0f - 0.45f * fy);
        // The sheen peaks at fx 0.40, falls to about 0.37 at 0.17 or 0.63, and weakens by up to
        // 45% toward the bottom. At fx 0.40, fy 0 it is 1, so contrast is 2.6.
        const auto base = mix (0.205f, 0.150f, fy) + 0.050f * sheen;
        const auto contrast = 1.0f + 1.6f * sheen;
        const auto blotch = (cloud.fbm (fx * 6.0f, fy * 2.0f) - 0.5f) * 0.020f;

        // The streak fields arrive at unit deviation, so each coefficient is the brightness swing
        // of one deviation; the grain alone is left out of the sheen's contrast.
        const auto v = base + blotch + contrast * (0.0105f * longS + 0.0075f * shortS + 0.0060f * rowS)
                     + 0.0042f * grainS;
        // Slightly less red and more blue than grey gives the metal a cool cast.
        return { v * 0.96f, v * 0.985f, v * 1.04f };
    }

    RGB wood (float x, float y, float offset, const ValueNoise& noise, float pore)
    {
        // x runs from the cheek's outer edge (0) inward; the grain runs vertically.
        const auto warp = 22.0f * noise.at (y * 0.0035f + offset, 0.5f + offset)
                        + 6.0f * noise.at (y * 0.014f + offset, 3.3f);
        // u is x shifted sideways by noise that varies slowly down y, so the vertical rings bend.
        const auto u = x + warp;

        // Two interleaved sets of growth rings with a wandering spacing, so the stripes never repeat.
        const auto ring = u * 0.075f + 2.8f * noise.fbm (x * 0.012f + offset, y * 0.0016f);
        const auto ring2 = u * 0.19f + 1.7f * noise.fbm (x * 0.02f + 40.0f + offset, y * 0.003f);
        // Each ring value becomes a 0..1 wave. At 0.075 per pixel, ring gives a stripe about every
        // 13 px and ring2 about every 5 px, before the fbm terms shift them.
        const auto band = 0.5f + 0.5f * std::sin (ring * juce::MathConstants<float>::twoPi);
        const auto band2 = 0.5f + 0.5f * std::sin (ring2 * juce::MathConstants<float>::twoPi);
        // High powers squeeze each wave into narrow peaks, thin dark lines on a lighter ground.
        const auto late = 0.75f * std::pow (band, 6.0f) + 0.35f * std::pow (band2, 8.0f);
        const auto figure = noise.fbm (x * 0.03f + 9.0f + offset, y * 0.004f + offset) - 0.5f;
        const auto flame = noise.fbm (x * 0.05f + offset, y * 0.02f + 3.0f) - 0.5f;

        const RGB light { 0.46f, 0.255f, 0.125f };
        const RGB dark { 0.15f, 0.070f, 0.034f };
        // A mix factor of 0 gives light and 1 gives dark; the clamp keeps the figure and flame
        // terms from overshooting either colour.
        auto c = mixRGB (light, dark, juce::jlimit (0.0f, 1.0f, 0.34f + 0.62f * late + 0.7f * figure + 0.25f * flame));
        // pores is normalised, so a pore one deviation out moves the brightness by 13%.
        c = c * (1.0f + 0.13f * pore);

        // Rounded outer edge, a lit bevel on the inner edge, light from above, satin sheen.
        const auto width = pxLen (kCheekWidth);
        const auto outer = smoothstep (0.0f, 9.0f, x);
        // innerBevel rises over width-7..width-3 and falls over width-3..width-1, a bump peaking 3
        // px inside the inner edge. outer darkens the first 9 px to as little as 45%.
        const auto innerBevel = smoothstep (width - 7.0f, width - 3.0f, x) * (1.0f - smoothstep (width - 3.0f, width - 1.0f, x));
        const auto innerDrop = smoothstep (width - 2.5f, width, x);
        const auto sheen = std::exp (-std::pow ((x - width * 0.38f) / (width * 0.22f), 2.0f));
        // vertical runs from 1.10 at the top to 0.82 at the bottom of the image.
        const auto vertical = mix (1.10f, 0.82f, y / static_cast<float> (kBackgroundHeight));

        c = c * (vertical * (0.45f + 0.55f * outer) * (1.0f - 0.55f * innerDrop));
        // The warm additive highlight fades toward the bottom, so the cheeks, like the metal, look
        // lit from above.
        return c + RGB { 0.07f, 0.05f, 0.035f } * (innerBevel + 0.55f * sheen * (1.0f - y / static_cast<float> (kBackgroundHeight)));
    }

    /** The panel before anything is printed or machined on it: brushed metal between
        wooden cheeks, its streaks, grain, row shades and pores drawn from one random
        sequence in a fixed order.
    */
    struct Surface
    {
        // Draws come from the caller's random in a fixed order: long streaks, short streaks,
        // grain, row shades, pores. Reordering or adding a draw changes every pattern after it.
        Surface (int w, int h, juce::Random& random) : width (w),
                                                       height (h)
        {
            // Brushing: long streaks, shorter streaks, and a fine grain, all along the rows.
            longStreaks.fillWithNoise (random);
            shortStreaks.fillWithNoise (random);
            grain.fillWithNoise (random);

            // Two box-blur passes give a smoother, tent-shaped kernel. All blurs are horizontal,
            // so streaks run along rows; long streaks average 181 px and short ones 21 px.
            for (int pass = 0; pass < 2; ++pass)
            {
                longStreaks.boxBlur (90, true);
                shortStreaks.boxBlur (10, true);
            }

            // Normalising after blurring restores the unit deviation the blurs removed, so
            // metal()'s coefficients hold whatever the radius.
            grain.boxBlur (1, true);
            longStreaks.normalise();
            shortStreaks.normalise();
            grain.normalise();

            // One shade per row, so each row of brushing sits slightly lighter or darker than its
            // neighbours.
            for (auto& v : rowShade)
                v = random.nextFloat() - 0.5f;

            pores.fillWithNoise (random);
            // Pores are blurred down the columns, matching the cheeks' vertical grain.
            pores.boxBlur (22, false);
            pores.boxBlur (22, false);
            pores.normalise();
        }

        RGB at (int x, int y) const
        {
            const auto fy = static_cast<float> (y) / static_cast<float> (height);
            // fx is the pixel centre, so cheekPx divides pixels by their middle.
            const auto fx = static_cast<float> (x) + 0.5f;

            if (fx < cheekPx)
                return wood (fx, static_cast<float> (y), 0.0f, woodNoise, pores.at (x, y));

            // The right cheek is mirrored, with x measured from the right edge, and its offset of
            // 37 gives it different grain from the left.
            if (fx > static_cast<float> (width) - cheekPx)
                return wood (static_cast<float> (width) - fx, static_cast<float> (y), 37.0f, woodNoise, pores.at (x, y));

            // Metal takes x as a 0..1 fraction of the width rather than the pixel centre.
            return metal (static_cast<float> (x) / static_cast<float> (width), fy, longStreaks.at (x, y), shortStreaks.at (x, y),
                          grain.at (x, y), rowShade[static_cast<size_t> (y)], cloud);
        }

        const int width, height;
        const float cheekPx = pxLen (kCheekWidth);
        // These fields are built after width and height because of declaration order; moving them
        // above would size them from uninitialised values.
        Field longStreaks { width, height }, shortStreaks { width, height }, grain { width, height };
        std::vector<float> rowShade = std::vector<float> (static_cast<size_t> (height));
        // Fixed seeds, so the clouding and the wood noise do not depend on the caller's random
        // sequence.
        const ValueNoise cloud { 0x0a11 };
        const ValueNoise woodNoise { 0x3a1e };
        Field pores { width, height };
    };

    void paintScrew (juce::Graphics& g, juce::Point<float> centre, float radius, float angle)
    {
        const auto head = juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre);

        // Countersink in the panel, then the head's shadow.
        g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.75f), centre.x, centre.y,
                                                 juce::Colours::transparentBlack, centre.x, centre.y - radius * 1.55f, true));
        // The countersink gradient runs from the centre out to 1.55 radius, the same as the head
        // expanded by 0.55 radius, so it fades out exactly at the ellipse edge.
        g.fillEllipse (head.expanded (radius * 0.55f));

        juce::Path headPath;
        headPath.addEllipse (head);
        drawShadow (g, headPath, juce::Colours::black.withAlpha (0.8f), 5, { 2, 3 });

        // Domed steel head, lit from the upper left.
        juce::ColourGradient steel (juce::Colour (0xffd9dadc), head.getX() + radius * 0.45f, head.getY() + radius * 0.35f,
                                    juce::Colour (0xff1f2124), head.getRight() - radius * 0.1f, head.getBottom(), true);
        // The radial gradient's centre lies up and to the left of the head's centre, with its
        // outer colour at the lower right, so the bright spot sits at the upper left.
        steel.addColour (0.25, juce::Colour (0xffa9abae));
        steel.addColour (0.6, juce::Colour (0xff595c60));
        g.setGradientFill (steel);
        g.fillEllipse (head);

        // A dark rim just inside the edge and a faint light ring 2 px in outline the dome.
        g.setColour (juce::Colours::black.withAlpha (0.7f));
        g.drawEllipse (head.reduced (0.5f), 1.2f);
        g.setColour (juce::Colours::white.withAlpha (0.25f));
        g.drawEllipse (head.reduced (2.0f), 0.8f);

        // Cross recess.
        juce::Path cross;
        const auto armLength = radius * 1.25f, armWidth = radius * 0.26f;
        // Both arms are centred on the origin, so the rotation below turns the cross about its
        // middle before it is moved to centre.
        cross.addRoundedRectangle (-armLength * 0.5f, -armWidth * 0.5f, armLength, armWidth, armWidth * 0.4f);
        cross.addRoundedRectangle (-armWidth * 0.5f, -armLength * 0.5f, armWidth, armLength, armWidth * 0.4f);
        // Non-zero winding fills the square where the arms overlap; even-odd would leave it
        // hollow.
        cross.setUsingNonZeroWinding (true);
        const auto place = juce::AffineTransform::rotation (angle).translated (centre);

        g.setColour (juce::Colours::white.withAlpha (0.35f));
        // The light copy is drawn first, offset down and to the right, and the dark cross over it,
        // leaving a bright lip on the lower right of the recess.
        g.fillPath (cross, place.translated (0.8f, 1.0f));
        g.setColour (juce::Colour (0xff101113));
        g.fillPath (cross, place);
    }
} // namespace

//==============================================================================
juce::Image BackgroundPainter::render()
{
    // Not cleared, since paintTextures writes every pixel. The painters then draw over it in
    // order, and the vignette comes last so it darkens everything beneath it.
    juce::Image image (juce::Image::RGB, kBackgroundWidth, kBackgroundHeight, false);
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

void BackgroundPainter::paintTextures (juce::Image& image)
{
    // A fixed seed makes every render identical.
    juce::Random random (0x0d4e1);
    const Surface surface (kBackgroundWidth, kBackgroundHeight, random);
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < kBackgroundHeight; ++y)
    {
        auto* line = data.getLinePointer (y);

        for (int x = 0; x < kBackgroundWidth; ++x)
        {
            const auto c = surface.at (x, y);
            // Stepping by pixelStride follows the image's own pixel layout.
            auto* pixel = reinterpret_cast<juce::PixelRGB*> (line + x * data.pixelStride);
            pixel->setARGB (255, toByte (c.r), toByte (c.g), toByte (c.b));
        }
    }
}

void BackgroundPainter::paintPanelEdges (juce::Graphics& g)
{
    // top is the metal between the cheeks at full height, converted from panel units by px.
    const auto top = px (juce::Rectangle<float> (kCheekWidth, 0.0f, static_cast<float> (kWidth) - 2.0f * kCheekWidth, static_cast<float> (kHeight)));

    // The cheeks stand proud of the panel: a dark seam and a shadow on the metal.
    for (auto side : { 0, 1 })
    {
        const auto seamX = side == 0 ? top.getX() : top.getRight();
        const auto inward = side == 0 ? 1.0f : -1.0f;
        const auto shadowWidth = pxLen (9.0f);

        // A 9-unit shadow fades from 62% black at the seam toward the middle; inward flips its
        // direction for the right cheek.
        g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.62f), seamX, 0.0f,
                                                 juce::Colours::transparentBlack, seamX + inward * shadowWidth, 0.0f, false));
        g.fillRect (juce::Rectangle<float> (side == 0 ? seamX : seamX - shadowWidth, 0.0f, shadowWidth, static_cast<float> (kBackgroundHeight)));

        g.setColour (juce::Colours::black.withAlpha (0.85f));
        g.fillRect (juce::Rectangle<float> (seamX - 1.5f, 0.0f, 3.0f, static_cast<float> (kBackgroundHeight)));
    }

    // Folded top and bottom edges of the panel.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.16f), 0.0f, 0.0f,
                                             juce::Colours::transparentWhite, 0.0f, 5.0f, false));
    // A 5 px highlight along the top and a 7 px shadow along the bottom of the metal.
    g.fillRect (top.withHeight (5.0f));
    g.setGradientFill (juce::ColourGradient (juce::Colours::transparentBlack, 0.0f, top.getBottom() - 7.0f,
                                             juce::Colours::black.withAlpha (0.6f), 0.0f, top.getBottom(), false));
    g.fillRect (top.withTop (top.getBottom() - 7.0f));
}

void BackgroundPainter::paintScrews (juce::Graphics& g)
{
    const juce::Point<float> places[] = { { 47.0f, 16.0f }, { 667.0f, 16.0f }, { 47.0f, 344.0f }, { 667.0f, 344.0f } };
    // Each screw gets its own recess angle, so the four do not look copied.
    const float angles[] = { 0.35f, 1.12f, 0.78f, 0.12f };

    for (int i = 0; i < 4; ++i)
        paintScrew (g, px (places[i]), pxLen (5.6f), angles[i]);
}

void paintRivet (juce::Graphics& g, juce::Point<float> centre, float radius)
{
    const auto area = juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre);
    juce::Path path;
    path.addEllipse (area);
    drawShadow (g, path, juce::Colours::black.withAlpha (0.9f), 3, { 1, 2 });

    // Bright toward the upper left, like the screw heads.
    juce::ColourGradient steel (juce::Colour (0xffc9cacc), area.getX() + radius * 0.5f, area.getY() + radius * 0.4f,
                                juce::Colour (0xff2a2b2e), area.getRight(), area.getBottom(), true);
    g.setGradientFill (steel);
    g.fillEllipse (area);
}

void BackgroundPainter::paintVignette (juce::Graphics& g)
{
    // A radial gradient centred 45% across and 38% down, whose radius reaches the point (0, 1.05 x
    // height). It stays clear out to 55% of that radius, then darkens to 32% black.
    juce::ColourGradient vignette (juce::Colours::transparentBlack, static_cast<float> (kBackgroundWidth) * 0.45f, static_cast<float> (kBackgroundHeight) * 0.38f,
                                   juce::Colours::black.withAlpha (0.32f), 0.0f, static_cast<float> (kBackgroundHeight) * 1.05f, true);
    vignette.addColour (0.55, juce::Colours::transparentBlack);
    g.setGradientFill (vignette);
    g.fillAll();
}

} // namespace ondrel::artwork
