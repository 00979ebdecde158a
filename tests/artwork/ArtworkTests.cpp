/*
 * Runs the artwork tool as a child process and checks the PNG files it writes. It checks the sizes
 * and alpha of the five pictures, the ring shape of the lamp glow, and that the icons are rounded
 * and match the copies kept in the resources folder. It also checks that the tool refuses a fonts
 * folder holding no fonts. runTool builds the command line, decode reads each file back, and
 * countPixels tallies opaque pixels that pass a test. Each test works in a temporary folder that
 * did not exist before the run, and deletes it at the end.
 */
#include "ChildProcess.h"

#include <juce_graphics/juce_graphics.h>

#include <algorithm>

#include <gtest/gtest.h>

namespace
{
ondrel::test::ChildRun runTool (const juce::StringArray& arguments)
{
    // The tool's path, fixed at build time, comes first, followed by the arguments in the order
    // given.
    std::vector<std::string> command { ONDREL_ARTWORK_TOOL };

    for (const auto& argument : arguments)
        command.push_back (argument.toStdString());

    return ondrel::test::runChild (command);
}

juce::Image decode (const juce::File& file)
{
    juce::FileInputStream in (file);

    if (! in.openedOk())
        return {};

    juce::PNGImageFormat png;
    // canUnderstand reads the header, so the stream is rewound before decoding. A file that cannot
    // be opened, is not a PNG or cannot be rewound gives an invalid Image, which the tests then
    // catch with isValid.
    return png.canUnderstand (in) && in.setPosition (0) ? png.decodeImage (in) : juce::Image();
}

/** The opaque pixels of the image for which `is` holds. */
template <typename Test>
int countPixels (const juce::Image& image, Test is)
{
    // Only pixels with alpha 255 count, so half-covered edge pixels never add to the tally.
    auto count = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (const auto c = image.getPixelAt (x, y); c.getAlpha() == 255 && is (c))
                ++count;

    return count;
}
} // namespace

TEST (Artwork, WritesTheFivePictures)
{
    // A name that does not exist yet, so files left behind by an earlier run cannot make this run
    // pass.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("ondrel-artwork", "");
    const auto run = runTool ({ folder.getFullPathName(), ONDREL_FONTS_DIR });
    ASSERT_TRUE (run.succeeded()) << describe (run);

    struct Expected
    {
        const char* name;
        int width, height;
        bool alpha;
    };

    // Apart from the opaque background, each picture is four times the size in its name. For
    // example, 49 x 23 becomes 196 x 92, 11 becomes 44 and 31 becomes 124.
    const Expected pictures[] = {
        { "ondrel-bg-1427x719.png", 1427, 719, false },
        { "paddle-simplenr-on-49x23.png", 196, 92, true },
        { "lamp-off-11.png", 44, 44, true },
        { "lamp-on-11.png", 44, 44, true },
        { "lamp-glow-31.png", 124, 124, true },
    };

    for (const auto& expected : pictures)
    {
        SCOPED_TRACE (expected.name);
        const auto image = decode (folder.getChildFile (expected.name));
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), expected.width);
        EXPECT_EQ (image.getHeight(), expected.height);
        EXPECT_EQ (image.hasAlphaChannel(), expected.alpha);
    }

    // The glow is a ring: clear in the middle, where the lamp sits, visible around it.
    const auto glow = decode (folder.getChildFile ("lamp-glow-31.png"));
    // The glow is 124 pixels wide, so (62, 62) is its centre and must be clear. 24 pixels below
    // the centre lies on the ring, and the corner lies outside it.
    EXPECT_EQ (glow.getPixelAt (62, 62).getAlpha(), 0);
    EXPECT_GT (glow.getPixelAt (62, 62 + 24).getAlpha(), 64);
    EXPECT_EQ (glow.getPixelAt (0, 0).getAlpha(), 0);

    folder.deleteRecursively();
}

// The application icons: square, rounded (see-through corners, opaque middle), and the same
// pixels as the copies kept in resources/icons that the install rules ship.
TEST (Artwork, WritesTheIconsThatShip)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("ondrel-icons", "");
    // The --icons argument makes the tool write the application icons instead of the five
    // pictures.
    const auto run = runTool ({ "--icons", folder.getFullPathName(), ONDREL_FONTS_DIR });
    ASSERT_TRUE (run.succeeded()) << describe (run);

    for (const auto size : { 16, 32, 48, 64, 128, 256 })
    {
        const auto name = "zelvarin-ondrel-" + juce::String (size) + ".png";
        SCOPED_TRACE (name);
        const auto icon = decode (folder.getChildFile (name));
        ASSERT_TRUE (icon.isValid());
        EXPECT_EQ (icon.getWidth(), size);
        EXPECT_EQ (icon.getHeight(), size);
        // A corner below half alpha shows the rounding even at the smallest size, and the centre
        // must be fully opaque.
        EXPECT_LT (icon.getPixelAt (0, 0).getAlpha(), 128); // rounded off, even at 16 px
        EXPECT_EQ (icon.getPixelAt (size / 2, size / 2).getAlpha(), 255);

        // At 16 px this needs at least 16 strongly red pixels and 4 near-white ones. At 32 px it
        // needs 64 and 8.
        if (size <= 32) // not a grey square: the lit lamp and the switch's paddle stand out
        {
            EXPECT_GE (countPixels (icon, [] (juce::Colour c) { return c.getRed() > 200 && c.getGreen() < 120; }), size * size / 16);
            EXPECT_GE (countPixels (icon, [] (juce::Colour c) { return std::min ({ c.getRed(), c.getGreen(), c.getBlue() }) > 150; }), size / 4);
        }

        // The shipped copies are read from the icons folder inside ONDREL_FONTS_DIR, next to the
        // fonts.
        const auto shipped = decode (juce::File (ONDREL_FONTS_DIR).getChildFile ("icons").getChildFile (name));
        ASSERT_TRUE (shipped.isValid()) << "run scripts/make-artwork.sh";
        auto same = shipped.getWidth() == size && shipped.getHeight() == size;

        // Both loops stop at the first pixel that differs.
        for (int y = 0; same && y < size; ++y)
            for (int x = 0; same && x < size; ++x)
                same = icon.getPixelAt (x, y) == shipped.getPixelAt (x, y);

        EXPECT_TRUE (same) << "resources/icons is out of date: run scripts/make-artwork.sh";
    }

    folder.deleteRecursively();
}

// The fonts folder exists but is empty. The tool must end by exiting, not by crashing, with a
// non-zero status, and it must not create the output folder.
TEST (Artwork, RefusesAFolderWithoutTheFonts)
{
    const auto empty = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("ondrel-nofonts", "");
    ASSERT_TRUE (empty.createDirectory());
    const auto run = runTool ({ empty.getChildFile ("out").getFullPathName(), empty.getFullPathName() });
    EXPECT_EQ (run.end, ondrel::test::ChildRun::End::exited);
    EXPECT_NE (run.status, 0);
    EXPECT_FALSE (empty.getChildFile ("out").exists());
    empty.deleteRecursively();
}
