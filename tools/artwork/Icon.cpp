#include "Artwork.h"

namespace ondrel::artwork
{
namespace
{
    // The part of the panel the icon shows, in panel points: the lamp column with the
    // ON lamp lit, and the power switch below it.
    const juce::Rectangle<float> iconArea { 255.5f, 98.5f, 204.0f, 204.0f };
    constexpr float glowOpacity = 0.8f;

    void drawInPoints (juce::Graphics& g, const juce::Image& picture, juce::Rectangle<float> points, float opacity = 1.0f)
    {
        g.setOpacity (opacity);
        g.drawImage (picture, px (points), juce::RectanglePlacement::stretchToFit);
    }

    /** Halves the picture until one more step reaches the size, so that no pixel is skipped. */
    juce::Image shrink (juce::Image image, int size)
    {
        while (image.getWidth() > 2 * size)
            image = image.rescaled (image.getWidth() / 2, image.getHeight() / 2, juce::Graphics::highResamplingQuality);

        return image.rescaled (size, size, juce::Graphics::highResamplingQuality);
    }
} // namespace

juce::Image renderIconDetail (const Fonts& fonts)
{
    using namespace PanelGeometry;
    auto panel = BackgroundPainter (fonts).render();

    {
        juce::Graphics g (panel);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        drawInPoints (g, renderPaddle(), kWell.reduced (kPaddleInset));

        const auto lamp = lampArea (kOnRowY);
        drawInPoints (g, renderGlow(), juce::Rectangle<float> (kGlowSize, kGlowSize).withCentre (lamp.getCentre()), glowOpacity);
        drawInPoints (g, renderLamp (true), lamp);
    }

    return panel.getClippedImage (px (iconArea).toNearestInt()).createCopy();
}

juce::Image renderIcon (const juce::Image& detail, int size)
{
    if (size <= kLargestDrawnIcon)
        return renderSmallIcon (size);

    juce::Image icon (juce::Image::ARGB, size, size, true);
    juce::Graphics g (icon);
    juce::Path shape;
    shape.addRoundedRectangle (icon.getBounds().toFloat(), static_cast<float> (size) * 0.12f);
    g.reduceClipRegion (shape);
    g.drawImageAt (shrink (detail.convertedToFormat (juce::Image::ARGB), size), 0, 0);
    return icon;
}

juce::Image renderSmallIcon (int size)
{
    // The same lit lamp over the power switch, drawn for the pixel grid: a shrunk
    // panel leaves only grey at these sizes.
    const auto s = static_cast<float> (size);
    const auto snap = [s] (float share) { return std::round (share * s); };
    juce::Image icon (juce::Image::ARGB, size, size, true);
    juce::Graphics g (icon);

    const auto plate = icon.getBounds().toFloat();
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff45484d), 0.0f, 0.0f, juce::Colour (0xff1b1c1f), 0.0f, s, false));
    g.fillRoundedRectangle (plate, s * 0.16f);
    g.setColour (juce::Colour (0xff6a6d72));
    g.drawRoundedRectangle (plate.reduced (0.5f), s * 0.16f, 1.0f);

    // the lamp, lit, in its halo
    const juce::Point<float> centre { s * 0.5f, snap (0.375f) };
    const auto lamp = juce::Rectangle<float> (s * 0.4f, s * 0.4f).withCentre (centre);
    juce::ColourGradient halo (juce::Colour (0xccff5a30), centre, juce::Colour (0x00ff3010), centre.translated (s * 0.36f, 0.0f), true);
    g.setGradientFill (halo);
    g.fillEllipse (lamp.expanded (s * 0.16f));
    juce::ColourGradient lens (juce::Colour (0xffffe2d0), centre.translated (-s * 0.05f, -s * 0.05f),
                               juce::Colour (0xffc8180a), centre.translated (s * 0.2f, 0.0f), true);
    lens.addColour (0.45, juce::Colour (0xffff4a2a));
    g.setGradientFill (lens);
    g.fillEllipse (lamp);

    // the switch: a light paddle in its dark well
    const auto well = juce::Rectangle<float>::leftTopRightBottom (snap (0.1875f), snap (0.6875f), s - snap (0.1875f), snap (0.875f));
    g.setColour (juce::Colour (0xff060607));
    g.fillRect (well);
    const auto paddle = well.reduced (juce::jmax (1.0f, snap (0.0625f)));
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffc9ccd0), 0.0f, paddle.getY(), juce::Colour (0xff6c6f74), 0.0f, paddle.getBottom(), false));
    g.fillRect (paddle);
    return icon;
}
} // namespace ondrel::artwork
