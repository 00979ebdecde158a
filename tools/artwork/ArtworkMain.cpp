// ondrel-artwork: renders the front-panel pictures of the editor.
//
//   ondrel-artwork <output-folder> [<fonts-folder>]
//
// Writes ondrel-bg-1427x719.png, paddle-simplenr-on-49x23.png, lamp-off-11.png,
// lamp-on-11.png and lamp-glow-31.png. The fonts folder (default: the output
// folder) must hold IBMPlexMono-Regular.ttf and IBMPlexMono-SemiBold.ttf.
// Every noise source is seeded, so the output is the same on every run.

#include "Artwork.h"

#include <iostream>

namespace
{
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
} // namespace

int main (int argc, char* argv[])
{
    if (argc < 2 || argc > 3)
    {
        std::cerr << "usage: ondrel-artwork <output-folder> [<fonts-folder>]" << std::endl;
        return 2;
    }

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto outFolder = cwd.getChildFile (juce::String::fromUTF8 (argv[1]));
    const auto fontFolder = argc > 2 ? cwd.getChildFile (juce::String::fromUTF8 (argv[2])) : outFolder;

    artwork::Fonts fonts { artwork::loadTypeface (fontFolder.getChildFile ("IBMPlexMono-Regular.ttf")),
                           artwork::loadTypeface (fontFolder.getChildFile ("IBMPlexMono-SemiBold.ttf")) };

    if (fonts.regular == nullptr || fonts.semiBold == nullptr)
        return fail ("cannot load IBMPlexMono-Regular.ttf and IBMPlexMono-SemiBold.ttf from " + fontFolder.getFullPathName());

    if (! outFolder.createDirectory())
        return fail ("cannot create " + outFolder.getFullPathName());

    const std::pair<const char*, juce::Image> pictures[] = {
        { "ondrel-bg-1427x719.png", artwork::BackgroundPainter (fonts).render() },
        { "paddle-simplenr-on-49x23.png", artwork::renderPaddle() },
        { "lamp-off-11.png", artwork::renderLamp (false) },
        { "lamp-on-11.png", artwork::renderLamp (true) },
        { "lamp-glow-31.png", artwork::renderGlow() },
    };

    for (const auto& [name, image] : pictures)
    {
        const auto file = outFolder.getChildFile (name);

        if (! writePng (image, file))
            return fail ("cannot write " + file.getFullPathName());

        std::cout << file.getFullPathName() << " (" << image.getWidth() << " x " << image.getHeight() << ")" << std::endl;
    }

    return 0;
}
