// What the objects in front of the framework's VST3 factory share: the SDK's
// interface headers, ID comparison and a reference count.

#pragma once

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Warray-bounds"
#include <pluginterfaces/base/funknown.h>
#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstunits.h>
#include <pluginterfaces/vst/vsttypes.h>
#pragma GCC diagnostic pop

#include <atomic>
#include <cstring>

namespace ondrel::vst3
{

using namespace Steinberg;

inline bool sameId (const void* a, const void* b) noexcept
{
    return a != nullptr && b != nullptr && std::memcmp (a, b, sizeof (TUID)) == 0;
}

/** addRef and release for an object with one COM identity; it deletes itself at zero. */
template <typename Base>
class RefCounted : public Base
{
public:
    uint32 PLUGIN_API addRef() override { return (uint32) ++refCount; }

    uint32 PLUGIN_API release() override
    {
        const auto remaining = --refCount;

        if (remaining == 0)
            delete this;

        return static_cast<uint32> (remaining);
    }

    virtual ~RefCounted() = default;

private:
    std::atomic<int> refCount { 1 };
};

} // namespace ondrel::vst3
