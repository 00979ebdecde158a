// The component as one COM object: every interface it offers answers every other
// with the same pointer, whichever interface a host starts from, and a damaged state
// is refused whichever way the host reaches setState.

#include "HostTestSupport.h"

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace ondrel;
using namespace ondrel::test;

namespace
{

struct Interface
{
    const char* name;
    const FUID& iid;
};

const Interface componentInterfaces[] = {
    { "FUnknown", FUnknown::iid },
    { "IPluginBase", IPluginBase::iid },
    { "IComponent", IComponent::iid },
    { "IAudioProcessor", IAudioProcessor::iid },
    { "IUnitInfo", IUnitInfo::iid },
    { "IConnectionPoint", IConnectionPoint::iid },
    { "IProcessContextRequirements", IProcessContextRequirements::iid },
};

/** The pointer an object answers for an interface (null when refused), with the
    reference it took given back. */
void* answer (FUnknown* from, const TUID iid)
{
    void* object = nullptr;

    if (from->queryInterface (iid, &object) != kResultOk)
        return nullptr;

    if (object != nullptr)
        static_cast<FUnknown*> (object)->release();

    return object;
}

/** The 65-byte state whose private-data size field claims 0x7fffff00 bytes. */
std::vector<std::uint8_t> damagedState()
{
    auto state = withPrivateTrailer ({ 1, 0, 0, 0, 0 }, std::vector<std::uint8_t> (29, 0x5a), 0x7fffff00);
    EXPECT_EQ (state.size(), 65u);
    return state;
}

class ComponentIdentityTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        plugin = makeInstance();
        ASSERT_NE (plugin, nullptr);
    }

    std::unique_ptr<host::PluginInstance> plugin;
};

} // namespace

TEST_F (ComponentIdentityTest, EveryInterfaceAnswersEveryOtherWithTheSamePointer)
{
    auto* component = plugin->getComponent();

    for (const auto& from : componentInterfaces)
    {
        auto* start = static_cast<FUnknown*> (answer (component, from.iid));
        ASSERT_NE (start, nullptr) << from.name;

        for (const auto& to : componentInterfaces)
        {
            SCOPED_TRACE (std::string (from.name) + " -> " + to.name);
            auto* reached = answer (start, to.iid);
            ASSERT_NE (reached, nullptr);
            EXPECT_EQ (reached, answer (component, to.iid));

            // and back again, to the pointer we started from
            EXPECT_EQ (answer (static_cast<FUnknown*> (reached), from.iid), start);
        }

        EXPECT_EQ (answer (start, IEditController::iid), nullptr) << from.name;
    }

    EXPECT_EQ (answer (plugin->getProcessor(), IComponent::iid), static_cast<void*> (component));
}

TEST_F (ComponentIdentityTest, AnInstanceCreatedForAnyInterfaceIsTheSameKindOfObject)
{
    const auto& module = plugInModule();
    const auto componentClass = module.classInfo (module.findClass (kVstAudioEffectClass));

    for (const auto& created : componentInterfaces)
    {
        SCOPED_TRACE (created.name);
        FUnknown* object = nullptr;
        ASSERT_EQ (module.factory()->createInstance (componentClass.cid, created.iid, reinterpret_cast<void**> (&object)), kResultOk);
        ASSERT_NE (object, nullptr);
        const auto holder = owned (object);

        EXPECT_EQ (answer (object, created.iid), static_cast<void*> (object));

        for (const auto& other : componentInterfaces)
            EXPECT_EQ (answer (static_cast<FUnknown*> (answer (object, other.iid)), FUnknown::iid), answer (object, FUnknown::iid)) << other.name;
    }
}

TEST_F (ComponentIdentityTest, DamagedStateIsRefusedThroughEveryInterface)
{
    // IAudioProcessor -> IComponent is the route a host takes from the processing side
    const auto before = plugin->getState();

    for (const auto& from : componentInterfaces)
    {
        SCOPED_TRACE (from.name);
        auto* start = static_cast<FUnknown*> (answer (plugin->getComponent(), from.iid));
        ASSERT_NE (start, nullptr);
        auto* component = static_cast<IComponent*> (answer (start, IComponent::iid));
        ASSERT_NE (component, nullptr);

        const auto stream = host::makeOwned<host::MemoryStream> (damagedState());
        EXPECT_EQ (component->setState (stream), kResultFalse);
        EXPECT_EQ (plugin->getState(), before);
    }
}
