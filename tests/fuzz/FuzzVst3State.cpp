// The built VST3 module's component setState on arbitrary bytes, loaded with
// dlopen as a host loads it, then one processed block.

#include "Vst3TestHost.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace ondrel::host;

namespace
{
    /** JUCE 7.0.5's VST3 wrapper takes the size in front of a state's "JUCEPrivateData"
        trailer on trust (JuceVST3Component::setStateInformation): a size larger than
        the state makes it read out of bounds before the plug-in sees anything. That is
        outside our code, so such states are left out and the target keeps looking for
        other faults; regressions/vst3_state/juce-private-size-past-state is one.
    */
    bool hasImpossibleJuceTrailer (const std::uint8_t* data, std::size_t size)
    {
        static constexpr char identifier[] = "JUCEPrivateData";
        constexpr auto idSize = sizeof (identifier) - 1;

        if (size < idSize + 8 || std::memcmp (data + size - idSize, identifier, idSize) != 0)
            return false;

        std::uint64_t declared = 0;
        std::memcpy (&declared, data + size - idSize - 8, 8);
        return size < idSize + 16 || declared > size - idSize - 16;
    }
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (hasImpossibleJuceTrailer (data, size))
        return 0;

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
