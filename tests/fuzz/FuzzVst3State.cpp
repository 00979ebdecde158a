// The built VST3 module's component setState on arbitrary bytes, loaded with
// dlopen as a host loads it, then one processed block.

#include "Vst3TestHost.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace ondrel::host;

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static Vst3Module module (ONDREL_VST3_BUNDLE_PATH);

    if (! module.isLoaded())
    {
        std::fprintf (stderr, "cannot load %s: %s\n", ONDREL_VST3_BUNDLE_PATH, module.getError().c_str());
        std::abort();
    }

    PluginInstance plugin (module);

    if (! plugin.isValid())
        std::abort();

    plugin.setState (std::vector<std::uint8_t> (data, data + size));

    constexpr int blockSize = 64;
    plugin.setupProcessing (48000.0, blockSize);
    plugin.setActive (true);

    Channels input (2, std::vector<float> (blockSize));

    for (auto i = 0; i < blockSize; ++i)
        input[0][static_cast<std::size_t> (i)] = input[1][static_cast<std::size_t> (i)] = 0.5f * std::sin (0.2f * static_cast<float> (i));

    const auto output = plugin.processBlocks (input, blockSize);

    for (const auto& channel : output)
        for (const auto sample : channel)
            if (! std::isfinite (sample))
                std::abort();

    plugin.setActive (false);

    // what was restored saves and restores again
    const auto saved = plugin.getState();
    plugin.setState (saved);

    if (plugin.getState() != saved)
    {
        std::fprintf (stderr, "broken: a saved state does not survive a restore\n");
        std::abort();
    }

    return 0;
}
