// ondrel-artwork: renders the front-panel pictures of the editor.
//
//   ondrel-artwork <output-folder> [<fonts-folder>]
//   ondrel-artwork --icons <output-folder> [<fonts-folder>]
//
// Writes ondrel-bg-1427x719.png, paddle-simplenr-on-49x23.png, lamp-off-11.png,
// lamp-on-11.png and lamp-glow-31.png; with --icons, the application icon
// zelvarin-ondrel-<size>.png at each of iconSizes. The fonts folder (default: the
// output folder) must hold IBMPlexMono-Regular.ttf and IBMPlexMono-SemiBold.ttf.
// Every noise source is seeded, so the output is the same on every run.

#include "Artwork.h"

#include <iostream>
#include <vector>

namespace artwork = ondrel::artwork;

namespace
{
// The sizes desktops look for in the hicolor icon theme.
constexpr int iconSizes[] { 16, 32, 48, 64, 128, 256 };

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

using Pictures = std::vector<std::pair<juce::String, juce::Image>>;

Pictures panelPictures (const artwork::Fonts& fonts)
{
    return {
        { "ondrel-bg-1427x719.png", artwork::BackgroundPainter (fonts).render() },
        { "paddle-simplenr-on-49x23.png", artwork::renderPaddle() },
        { "lamp-off-11.png", artwork::renderLamp (false) },
        { "lamp-on-11.png", artwork::renderLamp (true) },
        { "lamp-glow-31.png", artwork::renderGlow() },
    };
}

Pictures iconPictures (const artwork::Fonts& fonts)
{
    const auto detail = artwork::renderIconDetail (fonts);
    Pictures icons;

    for (const auto size : iconSizes)
        icons.push_back ({ "zelvarin-ondrel-" + juce::String (size) + ".png", artwork::renderIcon (detail, size) });

    return icons;
}
} // namespace

int main (int argc, char* argv[])
{
    const bool icons = argc > 1 && juce::String (argv[1]) == "--icons";
    const int first = icons ? 2 : 1;

    if (argc < first + 1 || argc > first + 2)
    {
        std::cerr << "usage: ondrel-artwork [--icons] <output-folder> [<fonts-folder>]" << std::endl;
        return 2;
    }

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto outFolder = cwd.getChildFile (juce::String::fromUTF8 (argv[first]));
    const auto fontFolder = argc > first + 1 ? cwd.getChildFile (juce::String::fromUTF8 (argv[first + 1])) : outFolder;

    artwork::Fonts fonts { artwork::loadTypeface (fontFolder.getChildFile ("IBMPlexMono-Regular.ttf")),
                           artwork::loadTypeface (fontFolder.getChildFile ("IBMPlexMono-SemiBold.ttf")) };

    if (fonts.regular == nullptr || fonts.semiBold == nullptr)
        return fail ("cannot load IBMPlexMono-Regular.ttf and IBMPlexMono-SemiBold.ttf from " + fontFolder.getFullPathName());

    if (! outFolder.createDirectory())
        return fail ("cannot create " + outFolder.getFullPathName());

    for (const auto& [name, image] : icons ? iconPictures (fonts) : panelPictures (fonts))
    {
        const auto file = outFolder.getChildFile (name);

        if (! writePng (image, file))
            return fail ("cannot write " + file.getFullPathName());

        std::cout << file.getFullPathName() << " (" << image.getWidth() << " x " << image.getHeight() << ")" << std::endl;
    }

    return 0;
}
