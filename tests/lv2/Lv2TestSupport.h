// The freshly built bundle in a lilv world of its own; the test signals are the
// shared family (TestSignals.h).

#pragma once

#include "Lv2TestHost.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <filesystem>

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

using test::hotProgramme;
using test::silence;

} // namespace ondrel::lv2test
