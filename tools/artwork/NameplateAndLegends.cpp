// The nameplate, the printed legends and the text helpers they use.

#include "Artwork.h"

namespace ondrel::artwork
{
using namespace PanelGeometry;

namespace
{
    // These separators are built from UTF-8 bytes so that they are the same whatever the encoding
    // of the source file.
    const juce::String middleDot (juce::CharPointer_UTF8 ("\xc2\xb7"));
    const juce::String minusSign (juce::CharPointer_UTF8 ("\xe2\x88\x92"));
} // namespace

juce::Typeface::Ptr loadTypeface (const juce::File& file)
{
    juce::MemoryBlock data;

    // An unreadable or empty file gives a null pointer, which main reports as a failure.
    if (! file.loadFileAsData (data) || data.getSize() == 0)
        return {};

    return juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
}

/** Text outline with its left end of the baseline at (0, 0), in points. */
juce::Path textPath (const juce::Typeface::Ptr& typeface, const juce::String& text, float height, float kerning)
{
    // The extra kerning factor widens the spacing in proportion to the height. The line is laid
    // out at the origin, so the baseline is y = 0 and the ink lies mostly at negative y.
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
    // Alignment uses the ink bounds rather than the advance width, so side bearings do not shift
    // the text. For example, ink from 0.6 to 40.6 centred on x = 100 gives left = 79.4, putting
    // the ink from 80 to 120. When no horizontal flag is set, the ink's left edge lands on x.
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
    // This draws only the blurred shadow, not the path itself. Callers fill the shape over it
    // afterwards.
    juce::DropShadow (colour, radius, offset).drawForPath (g, path);
}

/** Silk-screened print: ink with a hint of thickness. */
void paintPrint (juce::Graphics& g, const juce::Path& path, juce::Colour ink)
{
    // The shadow copy is offset 1.2 pixels down, because the path is already in pixels. The ink
    // then covers it except along the lower edge.
    g.setColour (juce::Colours::black.withAlpha (0.45f));
    g.fillPath (path, juce::AffineTransform::translation (0.0f, 1.2f));
    g.setColour (ink);
    g.fillPath (path);
}

/** Engraved line: a dark cut with a lit lower lip. */
void paintEngraved (juce::Graphics& g, const juce::Path& path, float thickness)
{
    // The lighter stroke is drawn 1.4 pixels lower, before the dark stroke. Only its lower edge
    // stays visible, which forms the lit lip.
    g.setColour (juce::Colours::white.withAlpha (0.10f));
    g.strokePath (path, juce::PathStrokeType (thickness), juce::AffineTransform::translation (0.0f, 1.4f));
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.strokePath (path, juce::PathStrokeType (thickness));
}

//==============================================================================
namespace
{
    /** A faint brushing across the strip, and a sheen on its upper half. */
    void paintBrushing (juce::Graphics& g, const juce::Path& platePath, juce::Rectangle<float> plate)
    {
        // The saved state restores the clip afterwards, so the bevel lines and rivets drawn later
        // are not held inside the plate. The fixed seed gives the same streaks on every run.
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (platePath);
        juce::Random random (0x91a7e);

        // Each pixel row gets one streak. It starts in the left half of the plate and is 30% to
        // 100% of the plate's width long; the clip cuts off any part past the right edge.
        for (auto y = plate.getY(); y < plate.getBottom(); y += 1.0f)
        {
            const auto start = plate.getX() + random.nextFloat() * plate.getWidth() * 0.5f;
            g.setColour (juce::Colours::white.withAlpha (0.012f + 0.018f * random.nextFloat()));
            g.fillRect (juce::Rectangle<float> (start, y, plate.getWidth() * (0.3f + 0.7f * random.nextFloat()), 1.0f));
        }

        // The sheen goes from 7% white at the top to clear at the vertical centre, covering only
        // the upper half.
        g.setGradientFill (juce::ColourGradient::vertical (juce::Colours::white.withAlpha (0.07f), plate.getY(),
                                                           juce::Colours::transparentWhite, plate.getCentreY()));
        g.fillRect (plate.withHeight (plate.getHeight() * 0.5f));
    }
} // namespace

void BackgroundPainter::paintNameplate (juce::Graphics& g)
{
    // The strip is painted before the words so the print lands on top of it.
    paintNameplateStrip (g);
    paintNameplateWords (g);
}

/** Black anodised strip with a faint brushing, bevelled edges and a rivet at each end. */
void BackgroundPainter::paintNameplateStrip (juce::Graphics& g)
{
    const auto plate = px (kNameplate);
    const auto corner = pxLen (2.5f);

    juce::Path platePath;
    platePath.addRoundedRectangle (plate, corner);
    // The shadow is blurred 9 pixels and dropped 4 pixels down, and it is drawn before the fill so
    // only the part outside the plate shows.
    drawShadow (g, platePath, juce::Colours::black.withAlpha (0.75f), 9, { 0, 4 });

    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff1b1c1f), plate.getY(),
                                                       juce::Colour (0xff0c0d0f), plate.getBottom()));
    g.fillPath (platePath);
    paintBrushing (g, platePath, plate);

    // The top highlight sits 1 pixel inside the top edge and is inset by the corner radius so it
    // avoids the rounded corners.
    g.setColour (juce::Colours::white.withAlpha (0.22f));
    g.drawLine (plate.getX() + corner, plate.getY() + 1.0f, plate.getRight() - corner, plate.getY() + 1.0f, 1.5f);
    g.setColour (juce::Colours::black.withAlpha (0.8f));
    g.drawRoundedRectangle (plate.reduced (0.5f), corner, 1.2f);
    g.setColour (juce::Colours::white.withAlpha (0.06f));
    g.drawLine (plate.getX() + corner, plate.getBottom() - 2.0f, plate.getRight() - corner, plate.getBottom() - 2.0f, 1.0f);

    // The rivets sit 9 points in from each end, on the strip's vertical centre.
    for (auto x : { kNameplate.getX() + 9.0f, kNameplate.getRight() - 9.0f })
        paintRivet (g, px (juce::Point<float> (x, kNameplate.getCentreY())), pxLen (2.3f));
}

/** Brand, signal icon, product words, centred together on the strip. */
void BackgroundPainter::paintNameplateWords (juce::Graphics& g)
{
    // Layout is done in points, and the paths are converted with px only when they are painted.
    const auto baseline = kNameplate.getCentreY() + 4.3f;
    auto brand = textPath (fonts.semiBold, "HALCYRA", 13.0f, 0.42f);
    auto product = textPath (fonts.regular, "ZELVARIN  ONDREL  4.1", 11.0f, 0.30f);

    const auto iconWidth = 11.0f, gap = 13.0f;
    // The group's width is the brand's ink, the product's ink, the icon and two gaps. For example,
    // ink widths of 70 and 140 give 247, so left is 123.5 points left of the strip's centre.
    const auto total = brand.getBounds().getWidth() + product.getBounds().getWidth() + iconWidth + 2.0f * gap;
    const auto left = kNameplate.getCentreX() - total * 0.5f;

    brand = placeText (brand, left, baseline, juce::Justification::left);
    // The icon's position is taken from the brand's placed ink bounds, so its gap is measured from
    // the visible letters.
    const auto iconLeft = brand.getBounds().getRight() + gap;
    product = placeText (product, iconLeft + iconWidth + gap, baseline, juce::Justification::left);

    paintPrint (g, px (brand), juce::Colour (0xffebe6da));
    paintPrint (g, px (product), juce::Colour (0xffc9c4b8));
    // The icon area is 10 points tall and stands on the baseline. paintSignalIcon converts it to
    // pixels itself.
    paintSignalIcon (g, { iconLeft, baseline - 10.0f, iconWidth, 10.0f });
}

void BackgroundPainter::paintSignalIcon (juce::Graphics& g, juce::Rectangle<float> area)
{
    juce::Path bars;
    const auto barWidth = 2.0f, step = 3.0f;

    // There are four bars 2 points wide, one every 3 points, which spans 11 points and matches
    // iconWidth. Heights of 0.34, 0.56, 0.78 and 1.0 of a 10-point area give 3.4, 5.6, 7.8 and 10
    // points, all standing on the area's bottom.
    for (int i = 0; i < 4; ++i)
    {
        const auto height = area.getHeight() * (0.34f + 0.22f * static_cast<float> (i));
        bars.addRoundedRectangle (area.getX() + static_cast<float> (i) * step, area.getBottom() - height, barWidth, height, 0.35f);
    }

    const auto pixels = px (bars);
    // The orange shadow has no offset, so it acts as a glow around the bars. The gradient spans
    // the bars' combined pixel bounds.
    drawShadow (g, pixels, juce::Colour (0xffff7a18).withAlpha (0.55f), 7, {});
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xffffa640), pixels.getBounds().getY(),
                                                       juce::Colour (0xffe8650c), pixels.getBounds().getBottom()));
    g.fillPath (pixels);
}

void BackgroundPainter::paintLegends (juce::Graphics& g)
{
    const auto baseline = kLegendBaseline;
    const auto spacer = "  " + middleDot + "  ";
    const auto line = "STEREO LEVELER" + spacer + "TRUE-PEAK LIMITER " + minusSign + "0.3 dBFS" + spacer + "24-BIT DITHER";

    // The legend is centred on half the panel width. The version shares its baseline and is
    // right-aligned to kRuleRight, so it ends where the engraved rules end.
    auto legend = placeText (textPath (fonts.regular, line, 7.0f, 0.24f), static_cast<float> (kWidth) * 0.5f, baseline,
                             juce::Justification::horizontallyCentred);
    paintPrint (g, px (legend), juce::Colour (0xffb8b3a6));

    auto version = placeText (textPath (fonts.regular, "v3.0.0", 7.0f, 0.12f), kRuleRight, baseline, juce::Justification::right);
    paintPrint (g, px (version), juce::Colour (0xff948e81));

    juce::Path rule;
    rule.startNewSubPath (px (juce::Point<float> (kRuleLeft, kLowerRuleY)));
    rule.lineTo (px (juce::Point<float> (kRuleRight, kLowerRuleY)));
    paintEngraved (g, rule, 1.2f);

    juce::Path upper;
    upper.startNewSubPath (px (juce::Point<float> (kRuleLeft, kUpperRuleY)));
    upper.lineTo (px (juce::Point<float> (kRuleRight, kUpperRuleY)));
    paintEngraved (g, upper, 1.2f);
}

} // namespace ondrel::artwork
