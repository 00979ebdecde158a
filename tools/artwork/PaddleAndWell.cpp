// The paddle of the power switch and the well it sits in.

#include "Artwork.h"

namespace ondrel::artwork
{
using namespace PanelGeometry;

void BackgroundPainter::paintWell (juce::Graphics& g)
{
    const auto well = px (kWell);
    // The bezel extends 3.5 units beyond the opening on every side and is painted first, so the
    // opening covers its middle.
    const auto bezel = well.expanded (pxLen (3.5f));

    // Raised escutcheon around the opening.
    juce::Path bezelPath;
    bezelPath.addRoundedRectangle (bezel, pxLen (3.0f));
    // The shadow goes down before the fill, so only its part beyond the bezel stays visible.
    drawShadow (g, bezelPath, juce::Colours::black.withAlpha (0.7f), 8, { 0, 4 });

    juce::ColourGradient metal (juce::Colour (0xff5d6064), bezel.getX(), bezel.getY(),
                                juce::Colour (0xff1c1d20), bezel.getX(), bezel.getBottom(), false);
    metal.addColour (0.15, juce::Colour (0xff3e4145));
    metal.addColour (0.85, juce::Colour (0xff2b2d30));
    g.setGradientFill (metal);
    g.fillPath (bezelPath);

    g.setColour (juce::Colours::white.withAlpha (0.28f));
    // A light line along the top edge, kept 6 px clear of each end.
    g.drawLine (bezel.getX() + 6.0f, bezel.getY() + 1.0f, bezel.getRight() - 6.0f, bezel.getY() + 1.0f, 1.4f);
    g.setColour (juce::Colours::black.withAlpha (0.8f));
    g.drawRoundedRectangle (bezel.reduced (0.5f), pxLen (3.0f), 1.2f);

    // The opening: near black, its upper wall in shadow, its lower lip catching light.
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff070708), well.getY(),
                                                       juce::Colour (0xff141517), well.getBottom()));
    g.fillRect (well);

    // Shadow of the upper wall, 90% black fading out over 5 units.
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colours::black.withAlpha (0.9f), well.getY(),
                                                       juce::Colours::transparentBlack, well.getY() + pxLen (5.0f)));
    g.fillRect (well.withHeight (pxLen (5.0f)));

    for (auto side : { 0, 1 })
    {
        const auto x = side == 0 ? well.getX() : well.getRight();
        const auto inward = side == 0 ? 1.0f : -1.0f;
        // Each side wall darkens its outer 3 units; inward flips the gradient for the right wall.
        g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.7f), x, 0.0f,
                                                 juce::Colours::transparentBlack, x + inward * pxLen (3.0f), 0.0f, false));
        g.fillRect (juce::Rectangle<float> (side == 0 ? x : x - pxLen (3.0f), well.getY(), pxLen (3.0f), well.getHeight()));
    }

    g.setColour (juce::Colours::white.withAlpha (0.16f));
    // Light on the lower lip, then a black border drawn over every layer inside it.
    g.drawLine (well.getX() + 2.0f, well.getBottom() - 1.0f, well.getRight() - 2.0f, well.getBottom() - 1.0f, 1.5f);
    g.setColour (juce::Colours::black);
    g.drawRect (well, 1.5f);

    // Legend over the switch.
    auto legend = placeText (textPath (fonts.semiBold, "POWER", 6.5f, 0.32f),
                             kWell.getCentreX(), kWell.getY() - 9.0f, juce::Justification::horizontallyCentred);
    // The legend sits 9 units above the well and is centred on it, placed in panel units and
    // converted by px before printing.
    paintPrint (g, px (legend), juce::Colour (0xffbcb7aa));
}

/** The paddle, drawn in the 100 x 26 points it is shown at and stretched into 196 x 92 pixels. */
juce::Image renderPaddle()
{
    // Cleared to transparent, since only the rounded bar is painted and the rest must show
    // whatever lies behind it.
    juce::Image image (juce::Image::ARGB, kPaddlePictureWidth, kPaddlePictureHeight, true);
    juce::Graphics g (image);
    // Everything below is in paddle units; the transform stretches them to the picture's pixel
    // size, with separate factors for x and y.
    g.addTransform (juce::AffineTransform::scale (static_cast<float> (kPaddlePictureWidth) / static_cast<float> (kPaddleWidth),
                                                  static_cast<float> (kPaddlePictureHeight) / static_cast<float> (kPaddleHeight)));

    // The bar is inset from the paddle's edges so the outline stroke stays inside the image.
    const juce::Rectangle<float> bar { 0.6f, 0.5f, 98.8f, 25.0f };
    const auto corner = 3.2f;

    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xe6303236), bar.getY(),
                                                       juce::Colour (0xdc0b0b0d), bar.getBottom()));
    g.fillRoundedRectangle (bar, corner);

    juce::ColourGradient body (juce::Colour (0xd81d1e21), 0.0f, bar.getY() + 5.0f,
                               juce::Colour (0xe4101113), 0.0f, bar.getBottom() - 3.0f, false);
    g.setGradientFill (body);
    // The inner body is trimmed 4 units at the top and 1.2 at the bottom, so the outer fill shows
    // as the top face and the lower edge.
    g.fillRoundedRectangle (bar.reduced (0.8f, 0.0f).withTrimmedTop (4.0f).withTrimmedBottom (1.2f), corner - 0.8f);

    // Lit top edge and a soft reflection below it.
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colours::white.withAlpha (0.16f), bar.getY() + 1.0f,
                                                       juce::Colours::transparentWhite, bar.getY() + 6.0f));
    // The reflection covers only the top 5.5 units of the bar.
    g.fillRoundedRectangle (bar.reduced (1.0f, 0.8f).withHeight (5.5f), corner - 1.0f);

    juce::Path topEdge;
    topEdge.startNewSubPath (bar.getX() + corner, bar.getY() + 0.55f);
    topEdge.lineTo (bar.getRight() - corner, bar.getY() + 0.55f);
    // The edge line is brightest at its middle and fades to the same dim colour at both ends.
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

} // namespace ondrel::artwork
