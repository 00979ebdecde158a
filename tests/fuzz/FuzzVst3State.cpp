// The built VST3 module's component setState on arbitrary bytes, loaded with
// dlopen as a host loads it, then one processed block. The bytes go in twice: once
// through the component reached from its IAudioProcessor, as a host on the
// processing side reaches it, and once as a host restores a project.

#include "Vst3TestHost.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace ondrel::host;

static void setStateThroughProcessor (PluginInstance& plugin, const std::vector<std::uint8_t>& bytes)
{
    Steinberg::Vst::IComponent* component = nullptr;

    if (plugin.getProcessor()->queryInterface (Steinberg::Vst::IComponent::iid, reinterpret_cast<void**> (&component)) != Steinberg::kResultOk
        || component == nullptr)
    {
        std::fprintf (stderr, "broken: the processor does not lead to the component\n");
        std::abort();
    }

    const auto stream = makeOwned<MemoryStream> (bytes);
    component->setState (stream);
    component->release();
}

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

    const std::vector<std::uint8_t> bytes (data, data + size);
    setStateThroughProcessor (plugin, bytes);
    plugin.setState (bytes);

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
