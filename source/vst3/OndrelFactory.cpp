// The framework's VST3 factory registers the component and the controller. This
// thin layer in front of it adds the compatibility class, whose object tells the
// host that the plug-in replaces no older classes, and puts a guard in front of the
// component's setState: the framework takes the size field of its private-data
// trailer on trust and reads past the end of a damaged state. The framework's entry
// point is renamed at compile time (GetPluginFactory=juceGetPluginFactory) and our
// own exported GetPluginFactory wraps it.

#include <juce_core/juce_core.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Warray-bounds"
#include <pluginterfaces/base/funknown.h>
#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/vsttypes.h>
#pragma GCC diagnostic pop

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <vector>

#undef GetPluginFactory

using namespace Steinberg;

namespace
{

// IPluginCompatibility: one method after the FUnknown methods.
class IPluginCompatibility : public FUnknown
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

class CompatibilityObject final : public RefCounted<IPluginCompatibility>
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

/** A read-only IBStream over bytes that the guard has checked. */
class CheckedStateStream final : public RefCounted<IBStream>
{
public:
    explicit CheckedStateStream (std::vector<char> stateBytes) : bytes (std::move (stateBytes)) {}

    tresult PLUGIN_API queryInterface (const TUID queried, void** obj) override
    {
        if (obj == nullptr)
            return kInvalidArgument;

        if (sameId (queried, IBStream::iid) || sameId (queried, FUnknown::iid))
        {
            addRef();
            *obj = static_cast<IBStream*> (this);
            return kResultOk;
        }

        *obj = nullptr;
        return kNoInterface;
    }

    tresult PLUGIN_API read (void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        const auto count = std::clamp<int64> (numBytes, 0, static_cast<int64> (bytes.size()) - position);

        if (count > 0)
            std::memcpy (buffer, bytes.data() + position, static_cast<size_t> (count));

        position += count;

        if (numBytesRead != nullptr)
            *numBytesRead = static_cast<int32> (count);

        return kResultOk;
    }

    tresult PLUGIN_API write (void*, int32, int32* numBytesWritten) override
    {
        if (numBytesWritten != nullptr)
            *numBytesWritten = 0;

        return kResultFalse;
    }

    tresult PLUGIN_API seek (int64 pos, int32 mode, int64* result) override
    {
        const auto base = mode == kIBSeekSet ? 0 : (mode == kIBSeekCur ? position : static_cast<int64> (bytes.size()));

        if (pos < -base || pos > static_cast<int64> (bytes.size()) - base)
            return kResultFalse;

        position = base + pos;

        if (result != nullptr)
            *result = position;

        return kResultOk;
    }

    tresult PLUGIN_API tell (int64* pos) override
    {
        if (pos == nullptr)
            return kInvalidArgument;

        *pos = position;
        return kResultOk;
    }

private:
    std::vector<char> bytes;
    int64 position = 0;
};

/** The framework's component with a checked setState; every other interface is the framework's own. */
class GuardedComponent final : public RefCounted<Vst::IComponent>
{
public:
    explicit GuardedComponent (Vst::IComponent* framework) : inner (framework) {}
    ~GuardedComponent() override { inner->release(); }

    tresult PLUGIN_API queryInterface (const TUID queried, void** obj) override
    {
        if (obj == nullptr)
            return kInvalidArgument;

        if (sameId (queried, Vst::IComponent::iid) || sameId (queried, IPluginBase::iid) || sameId (queried, FUnknown::iid))
        {
            addRef();
            *obj = static_cast<Vst::IComponent*> (this);
            return kResultOk;
        }

        return inner->queryInterface (queried, obj);
    }

    tresult PLUGIN_API initialize (FUnknown* context) override { return inner->initialize (context); }
    tresult PLUGIN_API terminate() override { return inner->terminate(); }
    tresult PLUGIN_API getControllerClassId (TUID classId) override { return inner->getControllerClassId (classId); }
    tresult PLUGIN_API setIoMode (Vst::IoMode mode) override { return inner->setIoMode (mode); }
    int32 PLUGIN_API getBusCount (Vst::MediaType type, Vst::BusDirection dir) override { return inner->getBusCount (type, dir); }
    tresult PLUGIN_API setActive (TBool state) override { return inner->setActive (state); }
    tresult PLUGIN_API getState (IBStream* state) override { return inner->getState (state); }

    tresult PLUGIN_API getBusInfo (Vst::MediaType type, Vst::BusDirection dir, int32 index, Vst::BusInfo& bus) override
    {
        return inner->getBusInfo (type, dir, index, bus);
    }

    tresult PLUGIN_API getRoutingInfo (Vst::RoutingInfo& inInfo, Vst::RoutingInfo& outInfo) override
    {
        return inner->getRoutingInfo (inInfo, outInfo);
    }

    tresult PLUGIN_API activateBus (Vst::MediaType type, Vst::BusDirection dir, int32 index, TBool state) override
    {
        return inner->activateBus (type, dir, index, state);
    }

    /** Reads the whole state, refuses one whose private-data trailer claims more than
        the state holds, and hands the checked bytes to the framework. */
    tresult PLUGIN_API setState (IBStream* state) override
    {
        if (state == nullptr)
            return kInvalidArgument;

        if (state->seek (0, IBStream::kIBSeekSet, nullptr) != kResultOk)
            return kResultFalse;

        std::vector<char> bytes;
        char chunk[4096];

        for (;;)
        {
            int32 bytesRead = 0;
            const auto status = state->read (chunk, static_cast<int32> (sizeof (chunk)), &bytesRead);

            if (bytesRead <= 0 || bytesRead > static_cast<int32> (sizeof (chunk)))
                break;

            if (bytes.size() + static_cast<size_t> (bytesRead) > maxStateBytes)
                return kResultFalse;

            bytes.insert (bytes.end(), chunk, chunk + bytesRead);

            if (status != kResultOk)
                break;
        }

        if (! privateTrailerFits (bytes))
            return kResultFalse;

        auto* checked = new CheckedStateStream (std::move (bytes));
        const auto result = inner->setState (checked);
        checked->release();
        return result;
    }

private:
    // Our state is a few bytes; the framework's own limit for a state is 100 MB.
    static constexpr size_t maxStateBytes = 100 * 1024 * 1024;

    /** False when the state ends in the framework's private-data trailer and that
        trailer's size field claims more bytes than stand in front of it. */
    static bool privateTrailerFits (const std::vector<char>& bytes)
    {
        static constexpr char identifier[] = "JUCEPrivateData";
        constexpr auto idSize = sizeof (identifier) - 1;
        constexpr auto fieldSize = sizeof (std::uint64_t);

        if (bytes.size() < idSize + fieldSize
            || std::memcmp (bytes.data() + bytes.size() - idSize, identifier, idSize) != 0)
            return true;

        std::uint64_t privateSize = 0;

        for (size_t i = 0; i < fieldSize; ++i) // little-endian, as the framework writes it
            privateSize |= static_cast<std::uint64_t> (static_cast<unsigned char> (bytes[bytes.size() - idSize - fieldSize + i])) << (8 * i);

        // the private data, then its size field and the identifier, with a second size field in front
        return bytes.size() >= idSize + 2 * fieldSize && privateSize <= bytes.size() - idSize - 2 * fieldSize;
    }

    Vst::IComponent* inner;
};

class OndrelFactory final : public RefCounted<IPluginFactory3>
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

    tresult PLUGIN_API getFactoryInfo (PFactoryInfo* info) override { return inner->getFactoryInfo (info); }
    int32 PLUGIN_API countClasses() override { return frameworkClasses() + 1; }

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

        if (isComponentClass (cid))
        {
            *obj = nullptr;

            if (queried == nullptr)
                return kInvalidArgument;

            Vst::IComponent* component = nullptr;

            if (inner->createInstance (cid, Vst::IComponent::iid, reinterpret_cast<void**> (&component)) != kResultOk
                || component == nullptr)
                return kResultFalse;

            auto* guarded = new GuardedComponent (component);
            const auto result = guarded->queryInterface (queried, obj);
            guarded->release();
            return result;
        }

        return inner->createInstance (cid, queried, obj);
    }

    tresult PLUGIN_API setHostContext (FUnknown* context) override { return inner->setHostContext (context); }

private:
    int32 frameworkClasses() { return inner->countClasses(); }

    bool isComponentClass (FIDString cid)
    {
        for (int32 i = 0; i < frameworkClasses(); ++i)
        {
            PClassInfo info;

            if (inner->getClassInfo (i, &info) == kResultOk && sameId (cid, info.cid)
                && std::strcmp (info.category, kVstAudioEffectClass) == 0)
                return true;
        }

        return false;
    }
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
