// What a host sees of the built module without playing audio: the factory and its
// classes, parameters, programs, sample sizes, bus arrangements, state and the
// compatibility answer. Latency and the state through a session: HostLevelCases.h.

#include "HostTestSupport.h"

#include <cstring>

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace ondrel;
using namespace ondrel::test;
using Bytes = std::vector<std::uint8_t>;

// The host-side declaration of the compatibility query. It must not have internal
// linkage: with no implementation in sight the compiler would treat every call of a
// local abstract class as a pure virtual call.
namespace ondrel::test
{
// Only the one method past FUnknown's three is declared, so a call through this pointer reaches
// the first slot after queryInterface, addRef and release in the object the module hands back.
class IPluginCompatibility : public FUnknown
{
public:
    virtual tresult PLUGIN_API getCompatibilityJSON (IBStream* stream) = 0;
    static const FUID iid;
};

// The IID handed to createInstance; the module answers only when it matches the one it implements.
const FUID IPluginCompatibility::iid (0x4AFD4B6A, 0x35D7C240, 0xA5C31414, 0xFB7D15E6);
} // namespace ondrel::test

namespace
{

// Converts the UTF-16 fields of PClassInfoW so they can be compared with plain string literals.
std::string toUtf8 (const char16* text) { return host::toUtf8 (reinterpret_cast<const TChar*> (text)); }

// One row per factory class, in the factory's own order: the tests index this table by class
// index, so class 1 must stay the controller and class 2 the compatibility class.
struct ExpectedClass
{
    const char* category;
    Bytes classId;
    // Empty for the compatibility class, which the factory lists with no subcategory.
    const char* subCategories;
};

/** A class ID as the module holds it in memory: the plain byte order on Linux, COM's
    GUID layout on Windows (the SDK's INLINE_UID). */
Bytes classIdBytes (uint32 l1, uint32 l2, uint32 l3, uint32 l4)
{
    TUID id;
    // Building the ID through FUID and toTUID lets the SDK pick the platform's byte order, so
    // these bytes match what getClassInfo copies into cid on either platform.
    FUID (l1, l2, l3, l4).toTUID (id);
    return host::idBytes (id);
}

// Built during static initialisation, before any test runs, by calling classIdBytes for each row.
const ExpectedClass expectedClasses[] = {
    { "Audio Module Class", classIdBytes (0xABCDEF01, 0x9182FAEB, 0x486C6379, 0x5A647235), "Fx" },
    { "Component Controller Class", classIdBytes (0xABCDEF01, 0x1234ABCD, 0x486C6379, 0x5A647235), "Fx" },
    { "Plugin Compatibility Class", classIdBytes (0xABCDEF01, 0xC0DEF00D, 0x486C6379, 0x5A647235), "" },
};

class ModuleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The module is loaded once per process, so if loading failed, every test of this fixture
        // stops here with the loader's error.
        ASSERT_TRUE (module.isLoaded()) << module.getError();
    }

    // A reference to the single static module; no test owns or unloads it.
    const host::Vst3Module& module = plugInModule();
};

} // namespace

//==============================================================================
TEST_F (ModuleTest, FactoryNamesTheVendorWithUnicodeClasses)
{
    PFactoryInfo info;
    ASSERT_EQ (module.factory()->getFactoryInfo (&info), kResultOk);

    EXPECT_STREQ (info.vendor, "Halcyra");
    EXPECT_STREQ (info.url, "");
    EXPECT_STREQ (info.email, "");
    // Compared for equality rather than as a bitmask, so any flag besides kUnicode fails the test.
    EXPECT_EQ (info.flags, PFactoryInfo::kUnicode);
}

TEST_F (ModuleTest, FactoryListsComponentControllerAndCompatibilityClassesInAllForms)
{
    auto factory2 = module.factory2();
    auto factory3 = module.factory3();
    ASSERT_TRUE (factory2 != nullptr && factory3 != nullptr);
    // Exactly three classes: the loop bound below and the out-of-range index 3 in the next test
    // both depend on this count.
    ASSERT_EQ (module.factory()->countClasses(), 3);

    std::string sdkVersion;

    // Each class is read through all three factory forms, and every form must agree on its ID,
    // category and names.
    for (int32 index = 0; index < 3; ++index)
    {
        const auto& expected = expectedClasses[index];
        SCOPED_TRACE (expected.category);

        PClassInfo info;
        ASSERT_EQ (module.factory()->getClassInfo (index, &info), kResultOk);
        EXPECT_EQ (host::idBytes (info.cid), expected.classId);
        EXPECT_STREQ (info.category, expected.category);
        EXPECT_STREQ (info.name, "Zelvarin Ondrel 4.1");
        EXPECT_EQ (info.cardinality, PClassInfo::kManyInstances);

        PClassInfo2 info2;
        ASSERT_EQ (factory2->getClassInfo2 (index, &info2), kResultOk);
        EXPECT_EQ (host::idBytes (info2.cid), expected.classId);
        EXPECT_STREQ (info2.category, expected.category);
        EXPECT_STREQ (info2.name, "Zelvarin Ondrel 4.1");
        EXPECT_EQ (info2.cardinality, PClassInfo::kManyInstances);
        EXPECT_EQ (info2.classFlags, 0u);
        EXPECT_STREQ (info2.subCategories, expected.subCategories);
        EXPECT_STREQ (info2.vendor, "Halcyra");
        EXPECT_STREQ (info2.version, "3.0.0");

        PClassInfoW infoW;
        ASSERT_EQ (factory3->getClassInfoUnicode (index, &infoW), kResultOk);
        EXPECT_EQ (host::idBytes (infoW.cid), expected.classId);
        EXPECT_STREQ (infoW.category, expected.category);
        EXPECT_EQ (toUtf8 (infoW.name), "Zelvarin Ondrel 4.1");
        EXPECT_EQ (infoW.cardinality, PClassInfo::kManyInstances);
        EXPECT_EQ (infoW.classFlags, 0u);
        EXPECT_STREQ (infoW.subCategories, expected.subCategories);
        EXPECT_EQ (toUtf8 (infoW.vendor), "Halcyra");
        EXPECT_EQ (toUtf8 (infoW.version), "3.0.0");
        // The Unicode form's SDK version must equal the ASCII form from PClassInfo2 once
        // converted.
        EXPECT_EQ (toUtf8 (infoW.sdkVersion), info2.sdkVersion);

        // one SDK version for every class, whichever it is
        if (index == 0)
            sdkVersion = info2.sdkVersion;

        // Class 0 sets the reference, so classes 1 and 2 must report the same string.
        EXPECT_EQ (info2.sdkVersion, sdkVersion);
        // rfind from position 0 can only match at the start: it returns 0 for a string such as
        // "VST 3.7" and npos for anything else, making this a prefix check.
        EXPECT_EQ (sdkVersion.rfind ("VST 3.", 0), 0u) << sdkVersion;
    }
}

TEST_F (ModuleTest, ClassIndexOutOfRangeIsRefused)
{
    auto factory2 = module.factory2();
    auto factory3 = module.factory3();
    ASSERT_TRUE (factory2 != nullptr && factory3 != nullptr);

    // One index below the range, one just past the last class and one far past it; any result
    // other than kResultOk passes.
    for (const int32 index : { -1, 3, 1000 })
    {
        SCOPED_TRACE (index);
        PClassInfo info;
        PClassInfo2 info2;
        PClassInfoW infoW;

        EXPECT_NE (module.factory()->getClassInfo (index, &info), kResultOk);
        EXPECT_NE (factory2->getClassInfo2 (index, &info2), kResultOk);
        EXPECT_NE (factory3->getClassInfoUnicode (index, &infoW), kResultOk);
    }
}

TEST_F (ModuleTest, CompatibilityObjectAnswersWithAnEmptyArray)
{
    TUID classId;
    // The 16 bytes are copied from the table rather than rebuilt, so the instance is created from
    // exactly the ID the listing test checked.
    std::memcpy (classId, expectedClasses[2].classId.data(), sizeof (TUID));

    IPluginCompatibility* compatibility = nullptr;
    ASSERT_EQ (module.factory()->createInstance (classId, IPluginCompatibility::iid,
                                                 reinterpret_cast<void**> (&compatibility)),
               kResultOk);
    ASSERT_NE (compatibility, nullptr);

    auto stream = host::makeOwned<host::MemoryStream>();
    EXPECT_EQ (compatibility->getCompatibilityJSON (stream), kResultOk);
    // The stream must hold exactly these two characters, with no whitespace or terminator.
    EXPECT_EQ (stream->text(), "[]");
    // A null stream must be answered with kInvalidArgument rather than dereferenced.
    EXPECT_EQ (compatibility->getCompatibilityJSON (nullptr), kInvalidArgument);

    // the host held the only reference
    EXPECT_EQ (compatibility->release(), 0u);
}

TEST_F (ModuleTest, CompatibilityClassRefusesOtherInterfaces)
{
    TUID classId;
    std::memcpy (classId, expectedClasses[2].classId.data(), sizeof (TUID));

    // Starting non-null, pointing at a local, lets the test see that the factory wrote null on
    // refusal instead of leaving the pointer as it was.
    void* object = &classId;
    EXPECT_NE (module.factory()->createInstance (classId, IComponent::iid, &object), kResultOk);
    EXPECT_EQ (object, nullptr);
}

//==============================================================================
class InstanceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        plugin = makeInstance();
        ASSERT_NE (plugin, nullptr);
    }

    std::unique_ptr<host::PluginInstance> plugin;
};

TEST_F (InstanceTest, ComponentNamesTheControllerClass)
{
    TUID controllerId {};
    ASSERT_EQ (plugin->getComponent()->getControllerClassId (controllerId), kResultTrue);
    EXPECT_EQ (host::idBytes (controllerId), expectedClasses[1].classId);
}

TEST_F (InstanceTest, ControllerShowsPowerAndBypassOnly)
{
    struct ExpectedParameter
    {
        ParamID id;
        const char* title;
        double defaultValue;
        int32 flags;
    };

    // Rows follow the controller's parameter order, since parameters are compared by index.
    const ExpectedParameter expected[] = {
        { powerId, "On", 1.0, ParameterInfo::kCanAutomate },
        { bypassId, "Bypass", 0.0, ParameterInfo::kCanAutomate | ParameterInfo::kIsBypass },
    };

    const auto parameters = plugin->getParameters();
    ASSERT_EQ (parameters.size(), std::size (expected));

    for (std::size_t i = 0; i < parameters.size(); ++i)
    {
        SCOPED_TRACE (expected[i].title);
        EXPECT_EQ (parameters[i].id, expected[i].id);
        EXPECT_EQ (host::toUtf8 (parameters[i].title), expected[i].title);
        // A step count of 1 gives each parameter two states, on and off.
        EXPECT_EQ (parameters[i].stepCount, 1);
        // Exact comparison is sound here: 0.0 and 1.0 are represented exactly as doubles.
        EXPECT_EQ (parameters[i].defaultNormalizedValue, expected[i].defaultValue);
        EXPECT_EQ (parameters[i].flags, expected[i].flags);
        EXPECT_EQ (plugin->getParamNormalized (expected[i].id), expected[i].defaultValue);
    }
}

TEST_F (InstanceTest, OneProgramListWithOneUnnamedProgram)
{
    auto units = plugin->getUnitInfo();
    ASSERT_NE (units, nullptr);
    ASSERT_EQ (units->getProgramListCount(), 1);

    ProgramListInfo list {};
    ASSERT_EQ (units->getProgramListInfo (0, list), kResultTrue);
    EXPECT_EQ (host::toUtf8 (list.name), "Factory Presets");
    EXPECT_EQ (list.programCount, 1);

    String128 name {};
    // The buffer is prefilled so that if getProgramName leaves it untouched, the empty-name check
    // fails; the call must write the terminator itself.
    name[0] = u'x';
    EXPECT_EQ (units->getProgramName (list.id, 0, name), kResultTrue);
    EXPECT_EQ (host::toUtf8 (name), "");

    // No parameter may carry the program-change flag, since there is only one program to change
    // to.
    for (const auto& parameter : plugin->getParameters())
        EXPECT_EQ (parameter.flags & ParameterInfo::kIsProgramChange, 0);
}

TEST_F (InstanceTest, OnlyThirtyTwoBitSamplesAreProcessed)
{
    EXPECT_EQ (plugin->getProcessor()->canProcessSampleSize (kSample32), kResultTrue);
    EXPECT_EQ (plugin->getProcessor()->canProcessSampleSize (kSample64), kResultFalse);
    // The refused 64-bit setup must leave the instance able to accept the 32-bit setup on the next
    // line.
    EXPECT_EQ (plugin->setupProcessing (48000.0, 512, kSample64), kResultFalse);
    EXPECT_EQ (plugin->setupProcessing (48000.0, 512, kSample32), kResultOk);
}

TEST_F (InstanceTest, BusArrangementsMatchingMonoOrStereoOnly)
{
    // A refused request leaves the supported arrangement closest to the requested
    // output in place, for the host to read back.
    struct Case
    {
        SpeakerArrangement input, output;
        bool accepted;
        SpeakerArrangement resulting;
    };

    // For example, mono in and stereo out is refused and leaves both buses stereo; 5.1 is refused
    // and falls back to stereo; the last row shows that an accepted request still works after
    // refusals.
    const Case cases[] = {
        { SpeakerArr::kStereo, SpeakerArr::kStereo, true, SpeakerArr::kStereo },
        { SpeakerArr::kMono, SpeakerArr::kMono, true, SpeakerArr::kMono },
        { SpeakerArr::kMono, SpeakerArr::kStereo, false, SpeakerArr::kStereo },
        { SpeakerArr::kStereo, SpeakerArr::kMono, false, SpeakerArr::kMono },
        { SpeakerArr::k51, SpeakerArr::k51, false, SpeakerArr::kStereo },
        { SpeakerArr::kStereo, SpeakerArr::kStereo, true, SpeakerArr::kStereo },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.input) + " -> " + std::to_string (c.output));

        // Both buses are checked against one value, so input and output must always end with the
        // same arrangement.
        EXPECT_EQ (plugin->setBusArrangements (c.input, c.output), c.accepted ? kResultTrue : kResultFalse);
        EXPECT_EQ (plugin->getBusArrangement (kInput), c.resulting);
        EXPECT_EQ (plugin->getBusArrangement (kOutput), c.resulting);
    }
}

//==============================================================================
TEST_F (InstanceTest, StateIsTheChunkFollowedByTheFrameworkBlock)
{
    const auto state = plugin->getState();
    ASSERT_GT (state.size(), 5u);
    // The first four bytes hold version 1 and the fifth holds the power switch, which is on by
    // default.
    EXPECT_EQ (Bytes (state.begin(), state.begin() + 5), (Bytes { 1, 0, 0, 0, 1 }));

    // the framework's private block: eight zero bytes, its data, its size, and its name last
    const std::string marker = "JUCEPrivateData";
    // Room is needed for the five-byte chunk, two eight-byte size fields and the marker, so the
    // slices below stay inside the vector.
    ASSERT_GT (state.size(), 5 + 8 + 8 + marker.size());
    EXPECT_EQ (Bytes (state.begin() + 5, state.begin() + 13), Bytes (8, 0));
    // The marker size is cast to a signed type for iterator arithmetic from the end.
    EXPECT_EQ (std::string (state.end() - static_cast<long> (marker.size()), state.end()), marker);

    plugin->setParameter (powerId, 0.0);
    // Flushing passes the change to the component, so the state read next reflects the power being
    // off.
    ASSERT_EQ (plugin->flushParameters(), kResultTrue);

    const auto off = plugin->getState();
    ASSERT_EQ (off.size(), state.size());
    EXPECT_EQ (Bytes (off.begin(), off.begin() + 5), (Bytes { 1, 0, 0, 0, 0 }));
    // Only byte 4 may differ: the private block keeps its size and contents when the power
    // changes.
    EXPECT_TRUE (std::equal (off.begin() + 5, off.end(), state.begin() + 5));
}

/** The parts one after another. */
static Bytes joined (std::initializer_list<Bytes> parts)
{
    // Summing the sizes first lets the result be allocated once.
    std::size_t size = 0;

    for (const auto& part : parts)
        size += part.size();

    Bytes bytes (size);
    auto end = bytes.begin();

    // std::copy returns the position just past what it wrote, so each part lands directly after
    // the previous one.
    for (const auto& part : parts)
        end = std::copy (part.begin(), part.end(), end);

    return bytes;
}

TEST_F (InstanceTest, BrokenStatesChangeNothing)
{
    // the framework's private data is a value tree: a type ("t"), its properties, its
    // children; these hold counts the framework would take on trust, giving minutes
    // of looping, gigabytes allocated or a stack overflow
    const Bytes tree { 't', 0 }, property { 1, 'p', 0 }, largestCount { 4, 0xff, 0xff, 0xff, 0x7f };
    const Bytes array { 1, 2, 7 }, oneElement { 1, 1 };

    Bytes nestedTrees; // each with no properties and one child

    // A million levels at five bytes each give 5,000,000 bytes, nested deeply enough to exhaust
    // the stack of a recursive reader.
    for (auto i = 0; i < 1'000'000; ++i)
        nestedTrees.insert (nestedTrees.end(), { 't', 0, 0, 1, 1 });

    const Bytes brokenPrivateData[] = {
        joined ({ tree, largestCount }),                                     // properties
        joined ({ tree, { 0 }, largestCount }),                              // children
        joined ({ tree, property, largestCount, { 8 } }),                    // binary bytes
        joined ({ tree, property, array, largestCount }),                    // array elements
        joined ({ tree, property, array, oneElement, array, largestCount }), // in a nested array
        nestedTrees,
    };

    std::vector<Bytes> brokenStates = {
        { 1, 0, 0 },       // too short for a version
        { 2, 0, 0, 0, 1 }, // unknown version
        { 2, 0, 0, 0, 0 },
        {},                                                                     // nothing at all
        withPrivateTrailer ({ 1, 0, 0, 0, 0 }, { 1, 2, 3 }, ~std::uint64_t {}), // a damaged private-data size
    };

    for (const auto& privateBytes : brokenPrivateData)
        brokenStates.push_back (withPrivateTrailer ({ 1, 0, 0, 0, 0 }, privateBytes, privateBytes.size()));

    // Starting from both values catches a broken state that resets the power to its default or to
    // zero, whichever way it falls.
    for (const auto startsOn : { false, true })
    {
        ASSERT_EQ (plugin->setState (stateWithPower (*plugin, startsOn)), kResultTrue);

        for (const auto& broken : brokenStates)
        {
            SCOPED_TRACE (::testing::PrintToString (broken) + (startsOn ? " from on" : " from off"));
            // The result is not checked; the test requires only that the power parameter and the
            // state byte stay as they were.
            plugin->setState (broken);

            EXPECT_EQ (plugin->getParamNormalized (powerId), startsOn ? 1.0 : 0.0);
            const auto state = plugin->getState();
            ASSERT_GT (state.size(), 4u);
            // Byte 4 of the state written back must still mirror the power parameter checked just
            // above.
            EXPECT_EQ (state[4], startsOn ? 1 : 0);
        }
    }
}
