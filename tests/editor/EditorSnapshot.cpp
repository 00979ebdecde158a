// Writes a picture of the editor, painted with the embedded artwork, the power on and
// all three lamps lit, to the PNG file named on the command line (docs/editor.png).
#include "OndrelProcessor.h"
#include "editor/OndrelEditor.h"

#include <iostream>

int main (int argc, char** argv)
{
    if (argc != 2 && argc != 3)
    {
        std::cerr << "usage: ondrel_editor_snapshot <out.png> [scale]\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI gui;
    const auto scale = argc == 3 ? juce::jlimit (1, 4, juce::String (argv[2]).getIntValue()) : 1;

    ondrel::OndrelProcessor processor;
    ondrel::OndrelEditor editor (processor);

    processor.procFlag = true;
    processor.procPeak = 1.5f;
    processor.sigFlag = true;
    processor.sigPeak = 0.3f;
    editor.timerCallback();

    juce::Image image (juce::Image::RGB, editor.getWidth() * scale, editor.getHeight() * scale, true);
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (static_cast<float> (scale)));
        editor.paintEntireComponent (g, true);
    }

    const juce::File out (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    out.deleteFile();
    juce::FileOutputStream stream (out);

    if (! stream.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, stream))
    {
        std::cerr << "cannot write " << out.getFullPathName() << "\n";
        return 1;
    }

    return 0;
}
