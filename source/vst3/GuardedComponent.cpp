#include "GuardedComponent.h"
#include "CheckedStateStream.h"
#include "PrivateDataCheck.h"

#include <cstddef>

namespace ondrel::vst3
{
namespace
{

    /** One interface we answer for, and this object seen as it. */
    struct Answer
    {
        const FUID& iid;
        void* (*as) (GuardedComponent&);
    };

    template <typename Interface, typename Through = Interface>
    Answer answer()
    {
        return { Interface::iid, [] (GuardedComponent& object) -> void* { return static_cast<Interface*> (static_cast<Through*> (&object)); } };
    }

    // Everything the framework's component answers with itself; FUnknown and the
    // plug-in base are the component's, as in the framework.
    const Answer answers[] = {
        answer<FUnknown, Vst::IComponent>(),
        answer<IPluginBase, Vst::IComponent>(),
        answer<Vst::IComponent>(),
        answer<Vst::IAudioProcessor>(),
        answer<Vst::IUnitInfo>(),
        answer<Vst::IConnectionPoint>(),
        answer<Vst::IProcessContextRequirements>(),
    };

    // The framework's own processor object, which its component and controller share:
    // a different object by design, handed out unchanged. (The framework also answers
    // its component's class ID with its raw component; we don't, as that is the
    // unguarded object, and no one but the framework knows that class.)
    const TUID frameworkProcessorIid = INLINE_UID (0x0101ABAB, 0xABCDEF01, JucePlugin_ManufacturerCode, JucePlugin_PluginCode);

    template <typename Interface>
    Interface* frameworkAs (Vst::IComponent* component)
    {
        Interface* object = nullptr;

        if (component->queryInterface (Interface::iid, reinterpret_cast<void**> (&object)) != kResultOk)
            return nullptr;

        return object;
    }

    // Our state is a few bytes; the framework's own limit for a state is 100 MB.
    constexpr size_t maxStateBytes = 100 * 1024 * 1024;

    /** The whole stream from its start, or false when it is unreadable or too large. */
    bool readWhole (IBStream& state, std::vector<char>& bytes)
    {
        if (state.seek (0, IBStream::kIBSeekSet, nullptr) != kResultOk)
            return false;

        char chunk[4096];

        for (;;)
        {
            int32 bytesRead = 0;
            const auto status = state.read (chunk, static_cast<int32> (sizeof (chunk)), &bytesRead);

            if (bytesRead <= 0 || bytesRead > static_cast<int32> (sizeof (chunk)))
                return true;

            if (bytes.size() + static_cast<size_t> (bytesRead) > maxStateBytes)
                return false;

            bytes.insert (bytes.end(), chunk, chunk + bytesRead);

            if (status != kResultOk)
                return true;
        }
    }

} // namespace

//==============================================================================
GuardedComponent* GuardedComponent::wrap (Vst::IComponent* framework)
{
    const Framework parts { framework,
                            frameworkAs<Vst::IAudioProcessor> (framework),
                            frameworkAs<Vst::IUnitInfo> (framework),
                            frameworkAs<Vst::IConnectionPoint> (framework),
                            frameworkAs<Vst::IProcessContextRequirements> (framework) };

    if (parts.processor == nullptr || parts.units == nullptr || parts.connection == nullptr
        || parts.contextRequirements == nullptr)
    {
        releaseAll (parts);
        return nullptr;
    }

    return new GuardedComponent (parts);
}

GuardedComponent::GuardedComponent (const Framework& framework)
    : component (framework.component),
      processor (framework.processor),
      units (framework.units),
      connection (framework.connection),
      contextRequirements (framework.contextRequirements)
{
}

GuardedComponent::~GuardedComponent()
{
    releaseAll ({ component, processor, units, connection, contextRequirements });
}

void GuardedComponent::releaseAll (const Framework& framework)
{
    FUnknown* const references[] = { framework.processor, framework.units, framework.connection,
                                     framework.contextRequirements, framework.component };

    for (auto* reference : references)
        if (reference != nullptr)
            reference->release();
}

uint32 PLUGIN_API GuardedComponent::release()
{
    const auto remaining = --refCount;

    if (remaining == 0)
        delete this;

    return static_cast<uint32> (remaining);
}

tresult PLUGIN_API GuardedComponent::queryInterface (const TUID queried, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;

    for (const auto& entry : answers)
    {
        if (sameId (queried, entry.iid))
        {
            addRef();
            *obj = entry.as (*this);
            return kResultOk;
        }
    }

    if (sameId (queried, frameworkProcessorIid))
        return component->queryInterface (queried, obj);

    *obj = nullptr;
    return kNoInterface;
}

tresult PLUGIN_API GuardedComponent::setState (IBStream* state)
{
    if (state == nullptr)
        return kInvalidArgument;

    std::vector<char> bytes;

    if (! readWhole (*state, bytes) || ! privateDataIsSafeToRead (bytes))
        return kResultFalse;

    auto* checked = new CheckedStateStream (std::move (bytes));
    const auto result = component->setState (checked);
    checked->release();
    return result;
}

} // namespace ondrel::vst3
