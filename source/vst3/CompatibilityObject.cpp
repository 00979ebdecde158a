/*
 * Answers a host's compatibility query with an empty JSON array, so that no earlier plug-in class
 * is listed.
 */
#include "CompatibilityObject.h"

namespace ondrel::vst3
{

tresult PLUGIN_API CompatibilityObject::queryInterface (const TUID queried, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;

    if (sameId (queried, pluginCompatibilityIid) || sameId (queried, FUnknown::iid))
    {
        addRef();
        *obj = static_cast<IPluginCompatibility*> (this);
        return kResultOk;
    }

    *obj = nullptr;
    return kNoInterface;
}

tresult PLUGIN_API CompatibilityObject::getCompatibilityJSON (IBStream* stream)
{
    if (stream == nullptr)
        return kInvalidArgument;

    // no older plug-in classes are replaced
    char json[] = "[]";
    int32 written = 0;

    // Only the two characters are written, without the terminator, and a short write counts as a
    // failure.
    if (stream->write (json, 2, &written) != kResultOk || written != 2)
        return kResultFalse;

    return kResultOk;
}

} // namespace ondrel::vst3
