// The framework's VST3 factory registers the component and the controller. This
// thin layer in front of it adds the compatibility class and hands out the
// framework's component behind our guarded one (GuardedComponent.h). The
// framework's entry point is renamed at compile time
// (GetPluginFactory=juceGetPluginFactory) and our own exported GetPluginFactory
// wraps it.

#include <juce_core/juce_core.h>

#include "CompatibilityObject.h"
#include "GuardedComponent.h"

#include <cstring>

#undef GetPluginFactory

using namespace ondrel::vst3;

namespace
{

const TUID compatibilityClassId = INLINE_UID (0xABCDEF01, 0xC0DEF00D, JucePlugin_ManufacturerCode, JucePlugin_PluginCode);
constexpr auto compatibilityCategory = "Plugin Compatibility Class";

// Sits in front of the framework's factory: indices 0 to n-1 are the framework's own classes and
// index n is the compatibility class. Audio-effect classes are created through the framework and
// handed out behind GuardedComponent::wrap. Every other call is forwarded to inner unchanged.
class OndrelFactory final : public RefCounted<IPluginFactory3>
{
public:
    // Takes over the one IPluginFactory3 reference that get() obtained, and releases it in the
    // destructor. The compatibility class is described with class flags 0 and empty subcategories.
    // It uses the plug-in's own name, vendor and version strings.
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
        // Builds the wide-character copy once here, so getClassInfoUnicode only has to memcpy a
        // ready struct.
        compatibilityInfoW.fromAscii (compatibilityInfo);
    }

    // Clears the cached pointer only when it points at this object. A later get() then builds a
    // fresh factory instead of returning a destroyed one.
    ~OndrelFactory() override
    {
        if (instance == this)
            instance = nullptr;

        inner->release();
    }

    // While a factory exists, each call returns that same object with one more reference.
    // Otherwise it asks the framework for its factory and requires IPluginFactory3, returning null
    // if that is missing. A newly built factory is returned without the extra addRef that the
    // cached path adds.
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
        // The queried IPluginFactory3 pointer holds its own reference, so the framework's first
        // reference is dropped at once. The one that remains is the one the wrapper owns.
        framework->release();

        if (found != kResultOk || framework3 == nullptr)
            return nullptr;

        instance = new OndrelFactory (framework3);
        return instance;
    }

    // All four factory interfaces are answered with this object, because each one extends the one
    // before it. The query is never forwarded to inner, so the host cannot reach the framework's
    // factory directly. On a miss, obj is set to null.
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
    // For example, a framework that reports 2 classes gives 3, and the compatibility class then
    // sits at index 2.
    int32 PLUGIN_API countClasses() override { return frameworkClasses() + 1; }

    // An index equal to the framework's count selects the compatibility class, copied from the
    // first four fields of its PClassInfo2. A negative index, or one above that count, gives
    // kInvalidArgument.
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

    // There are three paths: the compatibility class id, a framework class whose category is the
    // audio effect class, and everything else, which goes to inner unchanged. On both of the first
    // two paths, obj is nulled before any failure can return.
    tresult PLUGIN_API createInstance (FIDString cid, FIDString queried, void** obj) override
    {
        if (obj == nullptr)
            return kInvalidArgument;

        if (sameId (cid, compatibilityClassId))
        {
            *obj = nullptr;

            if (queried == nullptr)
                return kInvalidArgument;

            // The creation reference is dropped once queryInterface has had the chance to add the
            // caller's own. An unsupported iid therefore returns the query's error with obj left
            // null.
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

            // The framework is always asked for IComponent, whatever iid the host requested,
            // because the wrapper is built around that interface. The requested iid is resolved
            // afterwards, on the guarded object.
            if (inner->createInstance (cid, Vst::IComponent::iid, reinterpret_cast<void**> (&component)) != kResultOk
                || component == nullptr)
                return kResultFalse;

            auto* guarded = GuardedComponent::wrap (component);

            if (guarded == nullptr)
                return kResultFalse;

            // The host only ever receives an interface of the guarded object, never the
            // framework's component itself.
            const auto result = guarded->queryInterface (queried, obj);
            guarded->release();
            return result;
        }

        return inner->createInstance (cid, queried, obj);
    }

    tresult PLUGIN_API setHostContext (FUnknown* context) override { return inner->setHostContext (context); }

private:
    // Asked afresh on every call, so every index check follows whatever the framework reports at
    // that moment.
    int32 frameworkClasses() { return inner->countClasses(); }

    // Scans the framework's classes linearly. It matches the class id and requires the audio
    // effect category. Classes whose info cannot be read are skipped, and a controller's category
    // does not match.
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

        // PClassInfo, PClassInfo2 and PClassInfoW hold only fixed-size arrays and integers, so a
        // byte copy copies the whole record.
        std::memcpy (destination, &source, sizeof (Info));
        return kResultOk;
    }

    // The one shared factory. It is not counted as a reference of its own.
    static inline OndrelFactory* instance = nullptr;

    IPluginFactory3* inner;
    PClassInfo2 compatibilityInfo;
    PClassInfoW compatibilityInfoW;
};

} // namespace

// The exported entry point the host calls; every call goes through OndrelFactory::get.
extern "C" SMTG_EXPORT_SYMBOL IPluginFactory* PLUGIN_API GetPluginFactory()
{
    return OndrelFactory::get();
}
