/*
 * Renders the editor with the test art and checks pixel colours. It covers the fixed window with
 * its stretched background, the paddle and its ON and OFF label, and the lamps and their glows at
 * each level. It also covers the recoloured lamp pictures and what is drawn when pictures or the
 * font fail to load. Each makeEditor call builds a fresh editor on the fixture's one processor, so
 * power, flags and peaks set on the processor carry into whichever editor is drawn next. Text
 * checks render at 4x and scale their areas by 4 to match.
 */
#include "EditorTestSupport.h"

#include "OndrelData.h"

using namespace editortest;

namespace
{
// Lit lamps and glows are the test art's red rotated by a hue of 0.34. This is the same hue the
// recolouring test expects to find in the lamp pictures.
const juce::Colour green = juce::Colour (TestArt::lampOnRed).withRotatedHue (0.34f);
const juce::Colour glowGreen = juce::Colour (TestArt::glowRed).withRotatedHue (0.34f);

struct EditorPaint : public ::testing::Test
{
    OndrelEditor& makeEditor (OndrelEditor::Resources r)
    {
        // Replaces any earlier editor, so a reference from an earlier call must not be used after
        // this.
        editor = std::make_unique<OndrelEditor> (processor, r);
        return *editor;
    }

    OndrelEditor& makeEditor() { return makeEditor (TestArt::get().resources()); }

    /** Test art without background and paddle: labels on black. */
    OndrelEditor& makeEditorOnBlack()
    {
        auto r = TestArt::get().resources();
        r.background = {};
        r.paddle = {};
        return makeEditor (r);
    }

    // Sets the parameter directly, without a gesture, before the editor that reads it is built.
    void setPower (bool on) { *processor.powerParam = on; }

    OndrelProcessor processor;
    std::unique_ptr<OndrelEditor> editor;
};

// Sits inside the switch's well, which the mouse tests place at x 304 to 410 and y 258 to 290.
const juce::Rectangle<int> paddleArea { 307, 261, 100, 26 };

/** Pixels of exactly this colour (text cores, at 4x). */
int pixelsOf (const juce::Image& image4x, juce::Rectangle<int> area, juce::Colour colour)
{
    // The area is scaled by 4 to match the 4x image. A tolerance of 2 keeps out the blended edges
    // of the text.
    return countPixels (image4x, area * 4, [colour] (juce::Colour c) { return near (c, colour, 2); });
}

/** Non-black pixels in the rows above the text of the switch label: only a glow reaches them. */
int glowAboveSwitchLabel (const juce::Image& image4x)
{
    // These rows lie in the paddle area above the label text, which occupy 16 rows in the 4x
    // image.
    return countPixels (image4x, juce::Rectangle<int> (307, 263, 100, 4) * 4,
                        [] (juce::Colour c) { return ! isBlack (c); });
}
} // namespace

TEST_F (EditorPaint, WindowIsFixedAndBackgroundIsStretchedOverIt)
{
    auto& e = makeEditor();
    EXPECT_EQ (e.getWidth(), 714);
    EXPECT_EQ (e.getHeight(), 360);
    EXPECT_TRUE (e.isOpaque());
    EXPECT_FALSE (e.isResizable());

    // The picture is about twice the window in each direction: 1427 / 2 rounds to 714 and 719 / 2
    // rounds to 360. The samples a few pixels either side of the window's middle (357, 180) show
    // that its four quadrants meet there.
    const auto image = render (e);

    // The four quadrants of the 1427 x 719 picture fill the four quadrants of the window.
    const struct
    {
        int x, y;
        juce::uint32 colour;
    } samples[] = {
        { 0, 0, TestArt::bgTopLeft },
        { 350, 175, TestArt::bgTopLeft },
        { 713, 0, TestArt::bgTopRight },
        { 364, 175, TestArt::bgTopRight },
        { 0, 359, TestArt::bgBottomLeft },
        { 350, 186, TestArt::bgBottomLeft },
        { 713, 359, TestArt::bgBottomRight },
        { 600, 300, TestArt::bgBottomRight },
    };

    for (const auto& s : samples)
        EXPECT_TRUE (near (image.getPixelAt (s.x, s.y), juce::Colour (s.colour)))
            << s.x << ", " << s.y << ": " << image.getPixelAt (s.x, s.y).toDisplayString (true);
}

// Without the background, only the paddle and the labels can show on black.
TEST_F (EditorPaint, PaddleFillsItsAreaInsideTheWell)
{
    auto r = TestArt::get().resources();
    r.background = {};
    auto& e = makeEditor (r);
    const auto image = render (e);

    const auto isPaddle = [] (juce::Colour c) { return near (c, juce::Colour (TestArt::paddle)); };

    // Corners of (307, 261, 100, 26) are paddle; the pixels just outside are not.
    for (auto [x, y] : { std::pair { 307, 261 }, { 406, 261 }, { 307, 286 }, { 406, 286 } })
        EXPECT_TRUE (isPaddle (image.getPixelAt (x, y))) << x << ", " << y;

    // The paddle's corners at 307, 406, 261 and 286 are inclusive, and their neighbours at 306,
    // 407, 260 and 287 must stay black.
    for (auto [x, y] : { std::pair { 306, 270 }, { 407, 270 }, { 350, 260 }, { 350, 287 } })
        EXPECT_TRUE (isBlack (image.getPixelAt (x, y))) << x << ", " << y;

    // Everything outside the paddle area and the labels stays black.
    EXPECT_EQ (countPixels (image, { 0, 200, 714, 160 }, [] (juce::Colour c) { return ! isBlack (c); }),
               countPixels (image, paddleArea, [] (juce::Colour c) { return ! isBlack (c); }));
}

// While the button is held, the label shows the ON colour and glow even with the power off. Only
// off and not pressed gives the OFF colour with no glow.
TEST_F (EditorPaint, SwitchLabelFollowsPowerAndPress)
{
    const struct
    {
        bool on;
        bool pressed;
        juce::Colour colour;
        bool lit;
    } cases[] = {
        { true, false, OndrelEditor::kLblOn, true },
        { true, true, OndrelEditor::kLblOn, true },
        { false, true, OndrelEditor::kLblOn, true },
        { false, false, OndrelEditor::kLblOff, false },
    };

    int onTextWidth = 0, offTextWidth = 0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.on ? "on" : "off") + (c.pressed ? ", pressed" : ""));
        setPower (c.on);
        auto& e = makeEditorOnBlack();

        // The press is inside the well but has no release, so the power stays as set and only the
        // pressed look is drawn.
        if (c.pressed)
            e.mouseDown (mouseAt (e, { 357.0f, 274.0f }));

        const auto image = render (e, 4);
        const auto other = c.colour == OndrelEditor::kLblOn ? OndrelEditor::kLblOff : OndrelEditor::kLblOn;

        EXPECT_GT (pixelsOf (image, paddleArea, c.colour), 20);
        EXPECT_EQ (pixelsOf (image, paddleArea, other), 0);
        EXPECT_EQ (glowAboveSwitchLabel (image) > 0, c.lit);

        // Text width: columns holding a text-coloured pixel.
        int columns = 0;
        // Counts the 4x columns of the paddle area that hold at least one pixel of the label's
        // colour, giving the width of the text.
        for (int x = paddleArea.getX() * 4; x < paddleArea.getRight() * 4; ++x)
            if (countPixels (image, { x, paddleArea.getY() * 4, 1, paddleArea.getHeight() * 4 },
                             [&] (juce::Colour p) { return near (p, c.colour, 2); })
                > 0)
                ++columns;

        (c.on ? onTextWidth : offTextWidth) = columns;
    }

    // Three cases write onTextWidth and the last of them wins. offTextWidth comes from the single
    // off case.
    EXPECT_GT (offTextWidth, onTextWidth) << "\"OFF\" is longer than \"ON\"";
}

TEST_F (EditorPaint, DrawLampLayersByLevel)
{
    auto& e = makeEditor();
    const auto lampOff = juce::Colour (TestArt::lampOff);

    const struct
    {
        float level;
        juce::Colour lamp;
        juce::Colour glow;
    } cases[] = {
        { -1.0f, lampOff, juce::Colours::black },
        { 0.0f, lampOff, juce::Colours::black },
        { 0.3f, lampOff.interpolatedWith (green, 0.3f), juce::Colours::black.interpolatedWith (glowGreen, 0.3f) },
        { 1.0f, green, glowGreen },
        { 1.5f, green, glowGreen },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.level);
        juce::Image image (juce::Image::ARGB, 60, 60, true);
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);

        // 20.5 rounds to 20: lamp (20, 20, 11, 11), glow square (10, 10, 31, 31).
        e.drawLamp (g, { 20.5f, 20.0f, 11.0f, 11.0f }, c.level);

        // (25, 25) lies inside the lamp. (12, 12) and (38, 38) lie in the glow square but outside
        // the lamp. (8, 25) and (25, 42) lie beyond that square, which reaches 10 pixels past the
        // lamp on each side.
        EXPECT_TRUE (near (image.getPixelAt (25, 25), c.lamp)) << image.getPixelAt (25, 25).toDisplayString (true);
        EXPECT_TRUE (near (image.getPixelAt (12, 12), c.glow)) << image.getPixelAt (12, 12).toDisplayString (true);
        EXPECT_TRUE (near (image.getPixelAt (38, 38), c.glow));
        EXPECT_TRUE (isBlack (image.getPixelAt (8, 25))) << "outside the glow square";
        EXPECT_TRUE (isBlack (image.getPixelAt (25, 42)));

        // Opacity is back at 1 afterwards: a following picture is drawn opaque.
        juce::Image white (juce::Image::RGB, 2, 2, false);
        white.clear (white.getBounds(), juce::Colours::white);
        // (0, 0) lies outside the glow square. If drawLamp left its opacity lowered, the white
        // picture would blend with the black beneath it.
        g.drawImageAt (white, 0, 0);
        EXPECT_EQ (image.getPixelAt (0, 0), juce::Colours::white);
    }
}

TEST_F (EditorPaint, LampRowsAndLabelColours)
{
    // PROC with its hold running: level 0.3 at 0 dB, 0.65 at 1.5 dB, 1 from 3 dB on.
    const struct
    {
        float procDb;
        float procLevel;
    } cases[] = { { 0.0f, 0.3f }, { 1.5f, 0.65f }, { 4.0f, 1.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.procDb);
        auto& e = makeEditorOnBlack();
        processor.procFlag = true;
        processor.procPeak = c.procDb;
        // Called directly, so the flag and peak just set reach the editor without waiting for its
        // timer.
        e.timerCallback();

        const auto image = render (e, 4);
        // x * 4 + 2 samples the middle of a window pixel in the 4x image, away from the edges
        // blended by scaling.
        const auto at = [&] (int x, int y) { return image.getPixelAt (x * 4 + 2, y * 4 + 2); };

        // ON lamp lit at (352, 128) with its glow square from (342, 118); SIG dark at (352, 176).
        EXPECT_TRUE (near (at (357, 133), green));
        EXPECT_TRUE (near (at (343, 119), glowGreen));
        EXPECT_TRUE (near (at (371, 147), glowGreen));
        // The PROC lamp's centre is at 158 + 5. Row 175 lies in PROC's glow, which reaches from
        // 148 to 178, but above the SIG lamp, which starts at 176.
        EXPECT_TRUE (near (at (357, 163), juce::Colour (TestArt::lampOff).interpolatedWith (green, c.procLevel)));
        EXPECT_TRUE (near (at (357, 181), juce::Colour (TestArt::lampOff)));
        EXPECT_TRUE (near (at (357, 175), juce::Colours::black.interpolatedWith (glowGreen, c.procLevel))) << "PROC glow";
        // (341, 133) is one pixel left of where the ON glow starts, at 352 - 10. Row 190 lies
        // below the SIG lamp's last row, 186.
        EXPECT_TRUE (isBlack (at (341, 133))) << "left of the ON glow";
        EXPECT_TRUE (isBlack (at (357, 190))) << "below SIG, which has no glow";

        // Labels: ON full green, PROC at its level, SIG unlit.
        const juce::Rectangle<int> onLabel { 373, 128, 60, 11 }, procLabel { 373, 158, 60, 11 }, sigLabel { 373, 176, 60, 11 };
        const auto procColour = OndrelEditor::kLblOff.interpolatedWith (OndrelEditor::kLampLbl, c.procLevel);
        EXPECT_GT (pixelsOf (image, onLabel, OndrelEditor::kLampLbl), 20);
        EXPECT_GT (pixelsOf (image, procLabel, procColour), 20);
        EXPECT_GT (pixelsOf (image, sigLabel, OndrelEditor::kLblOff), 20);
        EXPECT_EQ (pixelsOf (image, sigLabel, OndrelEditor::kLampLbl), 0);

        // Only lit labels glow: rows just above "ON" and just below "SIG" hold no text.
        const auto notBlack = [] (juce::Colour p) { return ! isBlack (p); };
        // Rows 124 to 126, just above "ON", must carry its glow. Rows 188 to 191, below the unlit
        // "SIG", must stay black.
        EXPECT_GT (countPixels (image, juce::Rectangle<int> (373, 124, 60, 3) * 4, notBlack), 0);
        EXPECT_EQ (countPixels (image, juce::Rectangle<int> (373, 188, 60, 4) * 4, notBlack), 0);
    }
}

// PROC at 3 dB and SIG with a peak of 1.0 are lit, like ON, so all three lamps are green, with
// green glows around them.
TEST_F (EditorPaint, LampPicturesCoverTheirRoundedRectangles)
{
    auto& e = makeEditorOnBlack();
    processor.procFlag = true;
    processor.procPeak = 3.0f;
    processor.sigFlag = true;
    processor.sigPeak = 1.0f;
    e.timerCallback();

    // At 4x the 44-pixel lamp pictures map one to one onto (352, y, 11, 11).
    const auto image = render (e, 4);
    const auto at = [&] (int x, int y) { return image.getPixelAt (x * 4 + 2, y * 4 + 2); };

    // The SIG glow, drawn later, covers the bottom row of the PROC lamp.
    for (auto [y, lastRow] : { std::pair { 128, 10 }, { 158, 7 }, { 176, 10 } })
    {
        SCOPED_TRACE (y);

        // The lamp picture reaches from column 352 to 362 and from row y to y + 10. The pixels one
        // step beyond each edge must be glow.
        for (auto [x, dy] : { std::pair { 352, 5 }, { 362, 5 }, { 357, 0 }, { 357, lastRow } })
            EXPECT_TRUE (near (at (x, y + dy), green)) << x << ", " << y + dy;

        for (auto [x, dy] : { std::pair { 351, 5 }, { 363, 5 }, { 357, -1 }, { 357, 11 } })
            EXPECT_TRUE (near (at (x, y + dy), glowGreen)) << x << ", " << y + dy;

        EXPECT_TRUE (isBlack (at (341, y + 5)));
        EXPECT_TRUE (near (at (342, y + 5), glowGreen));
    }
}

// The lamps are lit before the click, and timerCallback is not called again afterwards. Every lamp
// and its glow must go dark in the very next paint after the release.
TEST_F (EditorPaint, ClickToOffDarkensEveryLampAtOnce)
{
    auto& e = makeEditorOnBlack();
    processor.procFlag = true;
    processor.sigFlag = true;
    processor.sigPeak = 1.0f;
    e.timerCallback();

    e.mouseDown (mouseAt (e, { 350.0f, 270.0f }));
    e.mouseUp (mouseAt (e, { 350.0f, 270.0f }));
    ASSERT_FALSE (processor.isPowerOn());

    const auto image = render (e, 4);

    for (int y : { 128, 158, 176 })
    {
        SCOPED_TRACE (y);
        EXPECT_TRUE (near (image.getPixelAt (357 * 4, (y + 5) * 4), juce::Colour (TestArt::lampOff)));
        EXPECT_TRUE (isBlack (image.getPixelAt (343 * 4, (y - 9) * 4))) << "no glow";
        EXPECT_GT (pixelsOf (image, { 373, y, 60, 11 }, OndrelEditor::kLblOff), 20);
    }
}

TEST_F (EditorPaint, RecolouredLampKeepsTransparencyAndTurnsRedToGreen)
{
    auto& e = makeEditor();
    const auto& lamp = Access::lampOnImage (e);
    ASSERT_TRUE (lamp.isValid());
    ASSERT_EQ (lamp.getWidth(), 44);

    // A corner that is transparent in the test picture stays transparent after recolouring.
    EXPECT_EQ (lamp.getPixelAt (1, 1).getAlpha(), 0);

    const auto red = lamp.getPixelAt (20, 20);
    EXPECT_NEAR (red.getHue(), 0.34f, 0.01f);
    EXPECT_NEAR (red.getSaturation(), 1.0f, 0.01f);
    EXPECT_NEAR (red.getBrightness(), 1.0f, 0.01f);
    EXPECT_EQ (red.getAlpha(), 255);

    // A half-transparent pixel keeps its alpha of 0x80 within 1, while taking on the new hue.
    const auto halfRed = lamp.getPixelAt (6, 6);
    EXPECT_NEAR (halfRed.getHue(), 0.34f, 0.02f);
    EXPECT_NEAR (halfRed.getAlpha(), 0x80, 1);

    EXPECT_NEAR (Access::lampGlowImage (e).getPixelAt (0, 0).getHue(), 0.34f, 0.01f);
    // The glow picture keeps its hue change at the edge and its clear centre at (62, 62).
    EXPECT_EQ (Access::lampGlowImage (e).getPixelAt (62, 62).getAlpha(), 0);
}

// Decodes the embedded PNG data directly and compares it with the editor's recoloured copies.
// Every pixel that is fully transparent in the source must still be transparent afterwards.
TEST_F (EditorPaint, EmbeddedLampPicturesKeepTheirAlphaWhenRecoloured)
{
    auto& e = makeEditor (OndrelEditor::Resources::embedded());

    const struct
    {
        juce::Image recoloured;
        const char* data;
        int size;
    } pictures[] = {
        { Access::lampOnImage (e), OndrelData::lampon11_png, OndrelData::lampon11_pngSize },
        { Access::lampGlowImage (e), OndrelData::lampglow31_png, OndrelData::lampglow31_pngSize },
    };

    for (const auto& p : pictures)
    {
        const auto source = juce::ImageFileFormat::loadFrom (p.data, static_cast<size_t> (p.size));
        ASSERT_TRUE (p.recoloured.isValid());
        ASSERT_EQ (p.recoloured.getBounds(), source.getBounds());

        int transparent = 0, keptTransparent = 0;

        for (int y = 0; y < source.getHeight(); ++y)
        {
            for (int x = 0; x < source.getWidth(); ++x)
            {
                if (source.getPixelAt (x, y).getAlpha() == 0)
                {
                    ++transparent;
                    keptTransparent += p.recoloured.getPixelAt (x, y).getAlpha() == 0 ? 1 : 0;
                }
            }
        }

        EXPECT_EQ (keptTransparent, transparent);
    }
}

TEST_F (EditorPaint, MissingPicturesLeaveABlackWindowWithLabels)
{
    const auto broken = brokenBlob();
    auto r = TestArt::get().resources();
    // All five pictures are given the same broken blob, while the label font is kept.
    r.background = r.paddle = r.lampOff = r.lampOn = r.lampGlow = broken;
    auto& e = makeEditor (r);

    const auto image = render (e, 4);
    const auto notBlack = [] (juce::Colour c) { return ! isBlack (c); };

    EXPECT_TRUE (isBlack (image.getPixelAt (0, 0)));
    EXPECT_TRUE (isBlack (image.getPixelAt (4 * 357, 4 * 133))) << "no lamp pictures";
    // The top 120 rows would hold only background, so with no pictures loaded they must be
    // entirely black at 4x.
    EXPECT_EQ (countPixels (image, { 0, 0, 714 * 4, 120 * 4 }, notBlack), 0);
    EXPECT_GT (pixelsOf (image, paddleArea, OndrelEditor::kLblOn), 20);

    for (int y : { 128, 158, 176 })
        EXPECT_GT (countPixels (image, juce::Rectangle<int> (373, y, 60, 11) * 4, notBlack), 20) << y;
}

TEST_F (EditorPaint, MissingFontFallsBackToMonospacedBold)
{
    // Both a broken blob and an empty one must leave the editor with no label typeface. In both
    // cases the switch and lamp labels must still be drawn in their colours.
    for (auto font : { brokenBlob(), OndrelEditor::Resources::Blob {} })
    {
        auto r = TestArt::get().resources();
        r.background = r.paddle = {};
        r.labelFont = font;
        auto& e = makeEditor (r);
        EXPECT_FALSE (Access::hasLabelTypeface (e));

        const auto image = render (e, 4);
        EXPECT_GT (pixelsOf (image, paddleArea, OndrelEditor::kLblOn), 20);
        EXPECT_GT (pixelsOf (image, { 373, 128, 60, 11 }, OndrelEditor::kLampLbl), 20);
        EXPECT_GT (pixelsOf (image, { 373, 158, 60, 11 }, OndrelEditor::kLblOff), 20);
    }

    // The test art's own font does load, so the fallback seen above comes from the broken and
    // empty blobs.
    EXPECT_TRUE (Access::hasLabelTypeface (makeEditor()));
}
