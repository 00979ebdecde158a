/*
 * Builds plain-coloured test pictures once and gives the tests helpers to paint an editor, inspect
 * its pixels and make mouse events. TestArt::get() encodes every picture to PNG a single time and
 * keeps the bytes in a static object. resources() points the editor's blobs straight at those
 * bytes. render() draws in editor coordinates times the scale, which is the same scale
 * countPixels() expects its area in.
 */
#include "EditorTestSupport.h"

#include "OndrelData.h"
#include "editor/PanelGeometry.h"

namespace editortest
{
namespace
{
    // The editor's resources are encoded bytes, so each test picture is turned into PNG first.
    juce::MemoryBlock pngOf (const juce::Image& image)
    {
        juce::MemoryOutputStream out;
        juce::PNGImageFormat().writeImageToStream (image, out);
        return out.getMemoryBlock();
    }

    juce::Image solid (int w, int h, juce::uint32 argb)
    {
        // The image is not zeroed first, because the clear below overwrites every pixel.
        juce::Image image (juce::Image::ARGB, w, h, false);
        image.clear (image.getBounds(), juce::Colour (argb));
        return image;
    }
} // namespace

const TestArt& TestArt::get()
{
    static const TestArt art = [] {
        TestArt a;

        using namespace ondrel::PanelGeometry;

        juce::Image bg (juce::Image::RGB, kBackgroundWidth, kBackgroundHeight, false);
        // The four quadrants meet at (714, 360) and together cover x 0 to 1426 and y 0 to 718.
        // Each quadrant has its own colour, so a test can tell which part of the picture was drawn
        // where.
        bg.clear ({ 0, 0, 714, 360 }, juce::Colour (bgTopLeft));
        bg.clear ({ 714, 0, 713, 360 }, juce::Colour (bgTopRight));
        bg.clear ({ 0, 360, 714, 359 }, juce::Colour (bgBottomLeft));
        bg.clear ({ 714, 360, 713, 359 }, juce::Colour (bgBottomRight));
        a.bgPng = pngOf (bg);

        a.paddlePng = pngOf (solid (kPaddlePictureWidth, kPaddlePictureHeight, paddle));
        a.lampOffPng = pngOf (solid (kLampPictureSize, kLampPictureSize, lampOff));

        // Lit lamp: red, with a transparent corner and one half-transparent pixel.
        auto lampOn = solid (kLampPictureSize, kLampPictureSize, lampOnRed);
        // Clearing without a colour makes the 4×4 corner fully transparent.
        lampOn.clear ({ 0, 0, 4, 4 });
        // This one pixel has alpha 0x80, halfway between the opaque body and the transparent
        // corner.
        lampOn.setPixelAt (6, 6, juce::Colour (lampOnRed).withAlpha (static_cast<juce::uint8> (0x80)));
        a.lampOnPng = pngOf (lampOn);

        // Glow: an opaque red square with a transparent centre the size of the lamp.
        auto glow = solid (kGlowPictureSize, kGlowPictureSize, glowRed);
        // Integer division centres the hole; if the difference is odd, the hole sits half a pixel
        // towards the top-left.
        constexpr auto lampCorner = (kGlowPictureSize - kLampPictureSize) / 2;
        glow.clear ({ lampCorner, lampCorner, kLampPictureSize, kLampPictureSize });
        a.lampGlowPng = pngOf (glow);

        return a;
    }();

    return art;
}

OndrelEditor::Resources TestArt::resources() const
{
    // Starting from the embedded set keeps the label font, and only the five pictures are
    // replaced. Each blob points into this object's memory blocks, so the pictures must outlive
    // every editor; the static in get() keeps them alive.
    auto r = OndrelEditor::Resources::embedded();
    r.background = { bgPng.getData(), static_cast<int> (bgPng.getSize()) };
    r.paddle = { paddlePng.getData(), static_cast<int> (paddlePng.getSize()) };
    r.lampOff = { lampOffPng.getData(), static_cast<int> (lampOffPng.getSize()) };
    r.lampOn = { lampOnPng.getData(), static_cast<int> (lampOnPng.getSize()) };
    r.lampGlow = { lampGlowPng.getData(), static_cast<int> (lampGlowPng.getSize()) };
    return r;
}

OndrelEditor::Resources::Blob brokenBlob()
{
    static const char bytes[] = "this is neither a picture nor a font, just some bytes";
    // sizeof counts the terminating null, so the blob is the text plus one zero byte.
    return { bytes, static_cast<int> (sizeof (bytes)) };
}

juce::Image render (OndrelEditor& editor, int scale)
{
    // The image starts as transparent black, so any area the editor leaves unpainted passes
    // isBlack().
    juce::Image image (juce::Image::ARGB, editor.getWidth() * scale, editor.getHeight() * scale, true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (static_cast<float> (scale)));
    editor.paintEntireComponent (g, true);
    return image;
}

int countPixels (const juce::Image& image, juce::Rectangle<int> area, const std::function<bool (juce::Colour)>& test)
{
    int n = 0;
    // Clipping keeps the loop inside the image; an area wholly outside it counts 0.
    const auto clipped = area.getIntersection (image.getBounds());

    for (int y = clipped.getY(); y < clipped.getBottom(); ++y)
        for (int x = clipped.getX(); x < clipped.getRight(); ++x)
            if (test (image.getPixelAt (x, y)))
                ++n;

    return n;
}

bool near (juce::Colour a, juce::Colour b, int tolerance)
{
    // Every channel, alpha included, must be within the tolerance, and the bound is inclusive.
    // With the default of 3, 0xffff0000 and 0xfffc0303 count as near.
    return std::abs (static_cast<int> (a.getRed()) - static_cast<int> (b.getRed())) <= tolerance
        && std::abs (static_cast<int> (a.getGreen()) - static_cast<int> (b.getGreen())) <= tolerance
        && std::abs (static_cast<int> (a.getBlue()) - static_cast<int> (b.getBlue())) <= tolerance
        && std::abs (static_cast<int> (a.getAlpha()) - static_cast<int> (b.getAlpha())) <= tolerance;
}

bool isBlack (juce::Colour c)
{
    // Alpha is ignored, so transparent black pixels count too.
    return c.getRed() == 0 && c.getGreen() == 0 && c.getBlue() == 0;
}

juce::MouseEvent mouseAt (OndrelEditor& editor, juce::Point<float> position)
{
    const auto now = juce::Time::getCurrentTime();
    // Both the event component and the originator are the editor. The mouse-down position and time
    // equal the event's own, with one click, no modifiers and no drag.
    return { juce::Desktop::getInstance().getMainMouseSource(), position, juce::ModifierKeys(),
             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
             &editor, &editor, now, position, now, 1, false };
}
} // namespace editortest
