// The framework's VST3 factory registers the component and the controller. This
// thin layer in front of it adds the compatibility class, whose object tells the
// host that the plug-in replaces no older classes. The framework's entry point is
// renamed at compile time (GetPluginFactory=juceGetPluginFactory) and our own
// exported GetPluginFactory wraps it.

#include <juce_core/juce_core.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Warray-bounds"
#include <pluginterfaces/base/funknown.h>
#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/vsttypes.h>
#pragma GCC diagnostic pop

#include <atomic>
#include <cstring>

#undef GetPluginFactory

using namespace Steinberg;

namespace
{

// IPluginCompatibility: one method after the FUnknown methods.
class IPluginCompatibility  : public FUnknown
{
public:
    virtual tresult PLUGIN_API getCompatibilityJSON (IBStream* stream) = 0;
};

const TUID pluginCompatibilityIid = INLINE_UID (0x4AFD4B6A, 0x35D7C240, 0xA5C31414, 0xFB7D15E6);
const TUID compatibilityClassId = INLINE_UID (0xABCDEF01, 0xC0DEF00D, JucePlugin_ManufacturerCode, JucePlugin_PluginCode);
constexpr auto compatibilityCategory = "Plugin Compatibility Class";

bool sameId (const void* a, const void* b) noexcept
{
    return a != nullptr && b != nullptr && std::memcmp (a, b, sizeof (TUID)) == 0;
}

template <typename Base>
class RefCounted  : public Base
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

class CompatibilityObject final  : public RefCounted<IPluginCompatibility>
{
public:
    tresult PLUGIN_API queryInterface (const TUID queried, void** obj) override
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

    tresult PLUGIN_API getCompatibilityJSON (IBStream* stream) override
    {
        if (stream == nullptr)
            return kInvalidArgument;

        // no older plug-in classes are replaced
        char json[] = "[]";
        int32 written = 0;

        if (stream->write (json, 2, &written) != kResultOk || written != 2)
            return kResultFalse;

        return kResultOk;
    }
};

class OndrelFactory final  : public RefCounted<IPluginFactory3>
{
public:
    explicit OndrelFactory (IPluginFactory3* framework)
        : inner (framework),
          compatibilityInfo (compatibilityClassId,
                             PClassInfo::kManyInstances,
                             compatibilityCategory,
                             JucePlugin_Name,
                             0,
                             "",
                             JucePlugin_Manufacturer,
                             JucePlugin_VersionString,
                             kVstVersionString)
    {
        compatibilityInfoW.fromAscii (compatibilityInfo);
    }

    ~OndrelFactory() override
    {
        if (instance == this)
            instance = nullptr;

        inner->release();
    }

    static IPluginFactory* get()
    {
        if (instance != nullptr)
        {
            instance->addRef();
            return instance;
        }

        auto* framework = juceGetPluginFactory();

        if (framework == nullptr)
            return nullptr;

        IPluginFactory3* framework3 = nullptr;
        const auto found = framework->queryInterface (IPluginFactory3::iid, reinterpret_cast<void**> (&framework3));
        framework->release();

        if (found != kResultOk || framework3 == nullptr)
            return nullptr;

        instance = new OndrelFactory (framework3);
        return instance;
    }

    tresult PLUGIN_API queryInterface (const TUID queried, void** obj) override
    {
        if (obj == nullptr)
            return kInvalidArgument;

        if (sameId (queried, IPluginFactory3::iid) || sameId (queried, IPluginFactory2::iid)
            || sameId (queried, IPluginFactory::iid) || sameId (queried, FUnknown::iid))
        {
            addRef();
            *obj = static_cast<IPluginFactory3*> (this);
            return kResultOk;
        }

        *obj = nullptr;
        return kNoInterface;
    }

    tresult PLUGIN_API getFactoryInfo (PFactoryInfo* info) override   { return inner->getFactoryInfo (info); }
    int32 PLUGIN_API countClasses() override                           { return frameworkClasses() + 1; }

    tresult PLUGIN_API getClassInfo (int32 index, PClassInfo* info) override
    {
        if (index == frameworkClasses())
            return copyCompatibilityInfo (info, PClassInfo (compatibilityInfo.cid, compatibilityInfo.cardinality,
                                                            compatibilityInfo.category, compatibilityInfo.name));

        return isFrameworkClass (index) ? inner->getClassInfo (index, info) : kInvalidArgument;
    }

    tresult PLUGIN_API getClassInfo2 (int32 index, PClassInfo2* info) override
    {
        if (index == frameworkClasses())
            return copyCompatibilityInfo (info, compatibilityInfo);

        return isFrameworkClass (index) ? inner->getClassInfo2 (index, info) : kInvalidArgument;
    }

    tresult PLUGIN_API getClassInfoUnicode (int32 index, PClassInfoW* info) override
    {
        if (index == frameworkClasses())
            return copyCompatibilityInfo (info, compatibilityInfoW);

        return isFrameworkClass (index) ? inner->getClassInfoUnicode (index, info) : kInvalidArgument;
    }

    tresult PLUGIN_API createInstance (FIDString cid, FIDString queried, void** obj) override
    {
        if (obj == nullptr)
            return kInvalidArgument;

        if (sameId (cid, compatibilityClassId))
        {
            *obj = nullptr;

            if (queried == nullptr)
                return kInvalidArgument;

            auto* object = new CompatibilityObject();
            const auto result = object->queryInterface (queried, obj);
            object->release();
            return result;
        }

        return inner->createInstance (cid, queried, obj);
    }

    tresult PLUGIN_API setHostContext (FUnknown* context) override { return inner->setHostContext (context); }

private:
    int32 frameworkClasses() { return inner->countClasses(); }
    bool isFrameworkClass (int32 index) { return index >= 0 && index < frameworkClasses(); }

    template <typename Info>
    static tresult copyCompatibilityInfo (Info* destination, const Info& source)
    {
        if (destination == nullptr)
            return kInvalidArgument;

        std::memcpy (destination, &source, sizeof (Info));
        return kResultOk;
    }

    static inline OndrelFactory* instance = nullptr;

    IPluginFactory3* inner;
    PClassInfo2 compatibilityInfo;
    PClassInfoW compatibilityInfoW;
};

} // namespace

extern "C" SMTG_EXPORT_SYMBOL IPluginFactory* PLUGIN_API GetPluginFactory()
{
    return OndrelFactory::get();
}
