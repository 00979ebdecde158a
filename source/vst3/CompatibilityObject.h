// The object of the compatibility class: it tells the host that the plug-in
// replaces no older classes.

#pragma once

#include "ComSupport.h"

namespace ondrel::vst3
{

/** IPluginCompatibility: one method after the FUnknown methods. */
class IPluginCompatibility : public FUnknown
{
public:
    virtual tresult PLUGIN_API getCompatibilityJSON (IBStream* stream) = 0;
};

inline const TUID pluginCompatibilityIid = INLINE_UID (0x4AFD4B6A, 0x35D7C240, 0xA5C31414, 0xFB7D15E6);

class CompatibilityObject final : public RefCounted<IPluginCompatibility>
{
public:
    tresult PLUGIN_API queryInterface (const TUID queried, void** obj) override;
    tresult PLUGIN_API getCompatibilityJSON (IBStream* stream) override;
};

} // namespace ondrel::vst3
