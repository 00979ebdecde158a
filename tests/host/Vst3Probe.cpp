// ondrel-vst3-probe: loads a VST3 bundle as a host does and says what it finds.
//
//   ondrel-vst3-probe BUNDLE
//
// Prints each factory class (category, name, vendor, version), then creates the
// audio effect, sets it up for stereo at 48 kHz, runs one block and prints the
// latency. Exit status 0 when all of that worked, 1 otherwise. The package tests
// run it against the installed bundle in a fresh system.

#include "Vst3TestHost.h"

#include <cmath>
#include <iostream>

using namespace ondrel::host;
using namespace Steinberg;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

int fail (const std::string& message)
{
    std::cerr << "ondrel-vst3-probe: " << message << std::endl;
    return 1;
}

void printClasses (const Vst3Module& module)
{
    const auto factory2 = module.factory2();

    for (int32 i = 0; i < module.factory()->countClasses(); ++i)
    {
        PClassInfo2 info;

        if (factory2 != nullptr && factory2->getClassInfo2 (i, &info) == kResultOk)
            std::cout << "class: " << info.category << " | " << info.name << " | " << info.vendor
                      << " | " << info.version << " | " << info.subCategories << std::endl;
        else
            std::cout << "class: " << module.classInfo (static_cast<int> (i)).category << std::endl;
    }
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: ondrel-vst3-probe BUNDLE" << std::endl;
        return 2;
    }

    const Vst3Module module (argv[1]);

    if (! module.isLoaded())
        return fail (module.getError());

    printClasses (module);

    PluginInstance plugin (module);

    if (! plugin.isValid())
        return fail ("cannot create the audio effect and its controller");

    if (plugin.setBusArrangements (Vst::SpeakerArr::kStereo, Vst::SpeakerArr::kStereo) != kResultOk
        || plugin.setupProcessing (sampleRate, blockSize) != kResultOk
        || plugin.setActive (true) != kResultOk)
        return fail ("the effect refused stereo processing at 48 kHz");

    const Channels silence (2, std::vector<float> (blockSize, 0.0f));
    const auto output = plugin.processBlocks (silence, blockSize);

    for (const auto& channel : output)
        for (const auto sample : channel)
            if (! std::isfinite (sample))
                return fail ("the effect produced a sample that is not a number");

    std::cout << "latency: " << plugin.getLatencySamples() << " samples at 48000 Hz" << std::endl;
    plugin.setActive (false);
    return 0;
}
