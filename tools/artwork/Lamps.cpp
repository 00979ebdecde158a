// The lamp column on the background, and the lamp and glow pictures.

#include "Artwork.h"

namespace ondrel::artwork
{
using namespace PanelGeometry;

void BackgroundPainter::paintLampColumn (juce::Graphics& g)
{
    // An engraved frame around the lamps and their labels, with a rule under the ON row.
    juce::Path frame;
    frame.addRoundedRectangle (px (kLampFrame), pxLen (4.0f));
    g.setColour (juce::Colours::black.withAlpha (0.16f));
    g.fillPath (frame);
    paintEngraved (g, frame, 1.6f);

    juce::Path rule;
    const auto ruleY = pxLen (kLampFrameRuleY);
    // The rule runs from 8 points inside the frame's left edge to 8 points inside its right edge.
    // Only its x values go through px; its y comes from pxLen, which scales by the horizontal
    // ratio.
    rule.startNewSubPath (px (juce::Point<float> (kLampFrame.getX() + 8.0f, 0.0f)).x, ruleY);
    rule.lineTo (px (juce::Point<float> (kLampFrame.getRight() - 8.0f, 0.0f)).x, ruleY);
    paintEngraved (g, rule, 1.2f);

    // A chromed mounting ring for each lamp.
    for (auto top : kLampRowTops)
    {
        // The lamp is 11 points tall, so its centre sits 5.5 points below the row top. The
        // 16-point ring therefore shows 2.5 points of chrome all round the lamp.
        const auto centre = px (juce::Point<float> (kLampCentreX, top + 5.5f));
        const auto outer = juce::Rectangle<float> (pxLen (16.0f), pxLen (16.0f)).withCentre (centre);

        juce::Path ring;
        ring.addEllipse (outer);
        // The shadow is drawn first so the ring covers all of it but the part pushed 1 pixel right
        // and 2 pixels down.
        drawShadow (g, ring, juce::Colours::black.withAlpha (0.7f), 4, { 1, 2 });

        // The gradient runs diagonally from the ring's top-left corner to its bottom-right corner,
        // light to dark. A lighter stop at 0.7 gives a second reflection on the lower right.
        juce::ColourGradient chrome (juce::Colour (0xffb5b7ba), outer.getX(), outer.getY(),
                                     juce::Colour (0xff1a1b1d), outer.getRight(), outer.getBottom(), false);
        chrome.addColour (0.45, juce::Colour (0xff55585c));
        chrome.addColour (0.7, juce::Colour (0xff8a8d91));
        g.setGradientFill (chrome);
        g.fillEllipse (outer);

        // The hole is 1.6 points smaller on every side, leaving a 1.6-point chrome band. It is
        // shaded dark at its top and lighter at its bottom, as a recess would be.
        const auto hole = outer.reduced (pxLen (1.6f));
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff050506), hole.getCentreX(), hole.getY(),
                                                 juce::Colour (0xff2a2b2e), hole.getCentreX(), hole.getBottom(), false));
        g.fillEllipse (hole);
    }
}

namespace
{
    // This is the centre of the lamp picture, in its own pixels. At 11 points and 4 pixels per
    // point the picture is 44 pixels wide, so all radii below are in those pixels.
    constexpr juce::Point<float> lampCentre { 22.0f, 22.0f };

    // Returns the square bounding a circle around lampCentre. For example, radius 21.6 gives a box
    // 43.2 wide running from 0.4 to 43.6.
    juce::Rectangle<float> lampCircle (float radius)
    {
        return juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (lampCentre);
    }

    /** Neutral grey bezel, so turning the hue leaves it alone, and the dark seat of the lens. */
    void paintBezel (juce::Graphics& g)
    {
        // The light end of the gradient is at the upper left, at (8, 6). The seat's radius of 16.8
        // leaves a 4.8-pixel bezel ring, and the lens's radius of 14.6 leaves 2.2 pixels of seat
        // around it.
        juce::ColourGradient bezel (juce::Colour (0xff6a6a6a), 8.0f, 6.0f, juce::Colour (0xff0c0c0c), 36.0f, 40.0f, false);
        bezel.addColour (0.5, juce::Colour (0xff2c2c2c));
        g.setGradientFill (bezel);
        g.fillEllipse (lampCircle (21.6f));

        g.setColour (juce::Colours::black.withAlpha (0.8f));
        g.drawEllipse (lampCircle (21.2f), 0.8f);

        juce::ColourGradient seat (juce::Colour (0xff050505), 22.0f, 8.0f, juce::Colour (0xff3a3a3a), 22.0f, 38.0f, false);
        g.setGradientFill (seat);
        g.fillEllipse (lampCircle (16.8f));
    }

    void paintLitLens (juce::Graphics& g, juce::Rectangle<float> lens)
    {
        // The radial gradient is centred 1.5 pixels left of and 2 above the lamp's centre, with a
        // radius of 15.5. The lens's edge therefore stops short of the deepest red on its
        // upper-left side.
        juce::ColourGradient glow (juce::Colour (0xfffff2e4), 20.5f, 20.0f, juce::Colour (0xff9e0a04), 20.5f + 15.5f, 20.0f, true);
        glow.addColour (0.22, juce::Colour (0xffffb49a));
        glow.addColour (0.52, juce::Colour (0xffff4a2a));
        glow.addColour (0.82, juce::Colour (0xffe8200f));
        g.setGradientFill (glow);
        g.fillEllipse (lens);

        g.setColour (juce::Colour (0x55ff3a20));
        // This stroke spans radii 15.2 to 16.6, just outside the lens and over the seat, as light
        // spilling from the lens.
        g.drawEllipse (lampCircle (15.9f), 1.4f);
    }

    void paintUnlitLens (juce::Graphics& g, juce::Rectangle<float> lens)
    {
        // The gradient is offset up and to the left like the lit lens, but in dark reds only.
        juce::ColourGradient dark (juce::Colour (0xff43160d), 19.0f, 18.0f, juce::Colour (0xff0e0403), 19.0f + 17.0f, 18.0f, true);
        dark.addColour (0.55, juce::Colour (0xff250b06));
        g.setGradientFill (dark);
        g.fillEllipse (lens);

        // Faint reflection of the room on the lower rim of the lens.
        g.setGradientFill (juce::ColourGradient (juce::Colours::transparentWhite, 22.0f, 26.0f,
                                                 juce::Colours::white.withAlpha (0.10f), 22.0f, 36.0f, false));
        g.fillEllipse (lens.reduced (1.5f));
    }

    /** The highlight at the upper left of the lens. */
    void paintHighlight (juce::Graphics& g, bool lit)
    {
        // The spot sits up and to the left of the lens centre at (22, 22). The lit lamp gets a
        // stronger spot (0.9 against 0.55) and a brighter pinpoint.
        const auto spot = juce::Rectangle<float> (9.5f, 6.5f).withCentre ({ 16.5f, 15.0f });
        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (lit ? 0.9f : 0.55f), spot.getCentreX() - 0.5f, spot.getCentreY() - 0.5f,
                                                 juce::Colours::transparentWhite, spot.getRight(), spot.getCentreY(), true));
        g.fillEllipse (spot);
        g.setColour (juce::Colours::white.withAlpha (lit ? 0.95f : 0.7f));
        g.fillEllipse (juce::Rectangle<float> (2.6f, 2.0f).withCentre ({ 15.6f, 14.3f }));
    }
} // namespace

/** A lamp of 11 points at 4 pixels per point: bezel, lens, highlight. */
juce::Image renderLamp (bool lit)
{
    juce::Image image (juce::Image::ARGB, kLampPictureSize, kLampPictureSize, true);
    juce::Graphics g (image);
    // The order of drawing matters: bezel, then lens, then the lens outline, with the highlight
    // last so it covers the outline.
    paintBezel (g);

    const auto lens = lampCircle (14.6f);

    if (lit)
        paintLitLens (g, lens);
    else
        paintUnlitLens (g, lens);

    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.drawEllipse (lens, 0.9f);
    paintHighlight (g, lit);
    return image;
}

/** The halo around a lit lamp: 31 points at 4 pixels per point, clear inside the lamp's rim. */
juce::Image renderGlow()
{
    constexpr int size = kGlowPictureSize;
    juce::Image image (juce::Image::ARGB, size, size, true);
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
    const auto centre = static_cast<float> (size) * 0.5f;
    const auto rim = 22.0f;

    for (int y = 0; y < size; ++y)
    {
        for (int x = 0; x < size; ++x)
        {
            // r is the distance from the pixel's centre (hence the + 0.5) to the picture's centre.
            const auto r = std::hypot (static_cast<float> (x) + 0.5f - centre, static_cast<float> (y) + 0.5f - centre);
            // opening is 0 below r 18.5 and 1 beyond r 22.5, so the glow stays clear over the
            // lamp.
            const auto opening = smoothstep (rim - 3.5f, rim + 0.5f, r);
            // ring is a bump peaking at 0.75 at r 23, and halo decays from 0.42 at the rim. At r
            // 23, where fade is 1, the alpha is 0.75 + 0.42 × e^(−1/11) ≈ 1.13, which jlimit
            // clamps to 1.
            const auto ring = 0.75f * std::exp (-std::pow ((r - rim - 1.0f) / 4.0f, 2.0f));
            const auto halo = 0.42f * std::exp (-(r - rim) / 11.0f);
            // fade falls from 1 at 16 pixels inside the picture's half-width to 0 at 1 pixel
            // inside it, so the square's edges stay clear.
            const auto fade = 1.0f - smoothstep (centre - 16.0f, centre - 1.0f, r);
            const auto alpha = juce::jlimit (0.0f, 1.0f, opening * fade * (ring + halo));
            // Because the edges are reversed, heat is 1 at or inside the rim and 0 from r 36
            // outward. Green therefore goes from 0.32 to 0.10 and blue from 0.17 to 0.05, which
            // makes the glow more orange near the lamp and redder farther out.
            const auto heat = smoothstep (rim + 14.0f, rim, r);

            const auto colour = juce::Colour::fromFloatRGBA (1.0f, 0.10f + 0.22f * heat, 0.05f + 0.12f * heat, alpha);
            // The BitmapData is write-only, so every pixel is written, including an explicit
            // transparentBlack where alpha is 0.
            data.setPixelColour (x, y, alpha > 0.0f ? colour : juce::Colours::transparentBlack);
        }
    }

    return image;
}

} // namespace ondrel::artwork
