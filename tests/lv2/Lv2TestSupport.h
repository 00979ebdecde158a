// The freshly built bundle in a lilv world of its own, instances of it, and its state
// as a host's session holds it; the test signals are the shared family (TestSignals.h).

#pragma once

#include "Lv2TestHost.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace ondrel::lv2test
{

const std::string pluginUri = ONDREL_LV2_URI;
const std::string powerUri = pluginUri + ":on";

/** The world that sees the build folder's LV2 directory (our bundle only). */
inline World& builtBundleWorld()
{
    static World world (std::filesystem::path (ONDREL_LV2_BUNDLE_PATH).parent_path().string());
    return world;
}

inline const LilvPlugin* builtPlugin()
{
    return builtBundleWorld().findPlugin (pluginUri);
}

/** An activated instance; null, with a failure, when the plug-in does not instantiate. */
std::unique_ptr<Instance> makeInstance (double sampleRate = 48000.0, int maxBlockSize = 1024);

/** The plug-in's state in the Turtle a host writes into its session. */
std::string stateAsTurtle (LilvState* state);

/** The power switch as the plug-in's saved state has it: the 5-byte chunk, decoded. */
std::optional<bool> savedPower (Instance& instance);

using test::hotProgramme;
using test::silence;

} // namespace ondrel::lv2test
