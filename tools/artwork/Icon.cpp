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
    juce::Image icon (juce::Image::ARGB, size, size, true);
    juce::Graphics g (icon);
    juce::Path shape;
    shape.addRoundedRectangle (icon.getBounds().toFloat(), static_cast<float> (size) * 0.12f);
    g.reduceClipRegion (shape);
    g.drawImageAt (shrink (detail.convertedToFormat (juce::Image::ARGB), size), 0, 0);
    return icon;
}
} // namespace ondrel::artwork
