/*
 * Gives tests an activated instance of the built plug-in and reads its saved state back: the state
 * is written as Turtle, the quoted value after the plug-in's StateString key is base64-decoded,
 * and the power flag is read from that chunk.
 */
#include "Lv2TestSupport.h"

#include <juce_core/juce_core.h>

namespace ondrel::lv2test
{

std::unique_ptr<Instance> makeInstance (double sampleRate, int maxBlockSize)
{
    auto instance = std::make_unique<Instance> (builtBundleWorld(), builtPlugin(), sampleRate, maxBlockSize);
    EXPECT_TRUE (instance->isValid()) << "the plug-in did not instantiate";
    // A failed instantiation records a non-fatal test failure and returns null, so callers must
    // check before use.
    return instance->isValid() ? std::move (instance) : nullptr;
}

std::string stateAsTurtle (LilvState* state)
{
    auto& world = builtBundleWorld();
    auto* turtle = lilv_state_to_string (world.get(), world.urids.getMap(), world.urids.getUnmap(), state,
                                         "urn:ondrel:test-state", nullptr);
    std::string result (turtle != nullptr ? turtle : "");
    lilv_free (turtle);
    return result;
}

std::optional<bool> savedPower (Instance& instance)
{
    auto* state = instance.saveState();
    const auto turtle = stateAsTurtle (state);
    lilv_state_free (state);

    const auto key = "<" + pluginUri + ":StateString>";
    const auto at = turtle.find (key);

    if (at == std::string::npos)
        return {};

    const auto open = turtle.find ('"', at);
    const auto close = turtle.find ('"', open + 1);
    juce::MemoryBlock chunk;

    // The chunk must be exactly five bytes, a 4-byte int that must equal 1 followed by a 1-byte
    // bool; anything else gives no value.
    if (! chunk.fromBase64Encoding (turtle.substr (open + 1, close - open - 1)) || chunk.getSize() != 5)
        return {};

    juce::MemoryInputStream stream (chunk, false);
    return stream.readInt() == 1 ? std::optional<bool> (stream.readBool()) : std::nullopt;
}

} // namespace ondrel::lv2test
