// The built LV2 bundle as a host discovers, describes, runs and saves it through lilv;
// latency, bypass, sessions and the processor's bits: HostLevelCases.h.

#include "Lv2TestSupport.h"

#include <juce_core/juce_core.h>

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/patch/patch.h>
#include <lv2/port-groups/port-groups.h>
#include <lv2/ui/ui.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using namespace ondrel::lv2test;

namespace
{

// Namespace prefix of the DOAP vocabulary, joined with "release" and "revision" to build the two
// predicates the discovery test looks up.
constexpr auto doapNs = "http://usefulinc.com/ns/doap#";
constexpr auto rdfsLabel = "http://www.w3.org/2000/01/rdf-schema#label";

// Null-tolerant: a missing node becomes an empty string, so an absent value makes EXPECT_EQ fail
// with a readable message instead of crashing. The caller keeps ownership of the node.
std::string text (const LilvNode* node)
{
    return node != nullptr ? lilv_node_as_string (node) : std::string {};
}

/** The single object of (subject, predicate), as text; empty when there is none. */
std::string objectOf (const LilvNode* subject, const std::string& predicate)
{
    auto& world = builtBundleWorld();
    // lilv_world_get returns a new node that the caller owns; it is copied to text and then freed,
    // so objectOf leaks nothing and gives an empty string when the triple is absent.
    auto* value = lilv_world_get (world.get(), subject, world.uri (predicate), nullptr);
    const auto result = text (value);
    lilv_node_free (value);
    return result;
}

} // namespace

//==============================================================================
TEST (Lv2Discovery, TheBuildFolderHoldsThePlugInWithItsIdentity)
{
    auto& world = builtBundleWorld();
    // The world is built from the bundle alone, so exactly one plug-in means the bundle declares
    // no extra or duplicate plug-ins.
    ASSERT_EQ (lilv_plugins_size (world.plugins()), 1u);

    const auto* plugin = builtPlugin();
    ASSERT_NE (plugin, nullptr) << "no plug-in with the URI " << pluginUri;
    EXPECT_TRUE (lilv_plugin_verify (plugin));

    auto* name = lilv_plugin_get_name (plugin);
    auto* author = lilv_plugin_get_author_name (plugin);
    EXPECT_EQ (text (name), "Zelvarin Ondrel 4.1");
    EXPECT_EQ (text (author), "Halcyra");
    lilv_node_free (name);
    lilv_node_free (author);

    // filed with the limiters (this world holds our bundle only, without the class tree of
    // the LV2 core that hosts load, so the type is asked for directly)
    EXPECT_TRUE (lilv_world_ask (world.get(), lilv_plugin_get_uri (plugin), world.uri (LILV_NS_RDF "type"), world.uri (LV2_CORE__LimiterPlugin)));

    // doap:release points at a node of its own; its doap:revision is then read through objectOf,
    // and the node is freed afterwards.
    auto* release = lilv_world_get (world.get(), lilv_plugin_get_uri (plugin), world.uri (std::string (doapNs) + "release"), nullptr);
    EXPECT_EQ (objectOf (release, std::string (doapNs) + "revision"), "3.0.0");
    lilv_node_free (release);

    // The binary sits in the bundle it was found in.
    auto* binary = lilv_file_uri_parse (text (lilv_plugin_get_library_uri (plugin)).c_str(), nullptr);
    // lilv_file_uri_parse gives a heap path that must be released with lilv_free; its directory
    // must equal the bundle path that the build passes in.
    EXPECT_EQ (std::filesystem::path (binary).parent_path(), std::filesystem::path (ONDREL_LV2_BUNDLE_PATH));
    EXPECT_TRUE (std::filesystem::exists (binary));
    lilv_free (binary);
}

TEST (Lv2Ports, StereoAudioAndHostPortsWithTheirDesignations)
{
    struct PortCase
    {
        const char* symbol;
        const char* direction;
        const char* kind;
        const char* designation;
    };

    // The full port list: the count check below makes any extra port fail, and each row names the
    // direction, the port type and the lv2:designation that the port must carry.
    const PortCase cases[] = {
        { "audio_in_1", LV2_CORE__InputPort, LV2_CORE__AudioPort, LV2_PORT_GROUPS__left },
        { "audio_in_2", LV2_CORE__InputPort, LV2_CORE__AudioPort, LV2_PORT_GROUPS__right },
        { "audio_out_1", LV2_CORE__OutputPort, LV2_CORE__AudioPort, LV2_PORT_GROUPS__left },
        { "audio_out_2", LV2_CORE__OutputPort, LV2_CORE__AudioPort, LV2_PORT_GROUPS__right },
        { "in", LV2_CORE__InputPort, LV2_ATOM__AtomPort, LV2_CORE__control },
        { "out", LV2_CORE__OutputPort, LV2_ATOM__AtomPort, LV2_CORE__control },
        { "latency", LV2_CORE__OutputPort, LV2_CORE__ControlPort, LV2_CORE_PREFIX "latency" },
        { "freeWheeling", LV2_CORE__InputPort, LV2_CORE__ControlPort, LV2_CORE__freeWheeling },
        { "enabled", LV2_CORE__InputPort, LV2_CORE__ControlPort, LV2_CORE_PREFIX "enabled" },
    };

    auto& world = builtBundleWorld();
    const auto* plugin = builtPlugin();
    ASSERT_NE (plugin, nullptr);
    // Compared with std::size (cases), so adding a port to the bundle also needs a row here.
    EXPECT_EQ (lilv_plugin_get_num_ports (plugin), std::size (cases));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.symbol);
        auto* symbol = lilv_new_string (world.get(), c.symbol);
        const auto* port = lilv_plugin_get_port_by_symbol (plugin, symbol);
        lilv_node_free (symbol);
        ASSERT_NE (port, nullptr);

        EXPECT_TRUE (lilv_port_is_a (plugin, port, world.uri (c.direction)));
        EXPECT_TRUE (lilv_port_is_a (plugin, port, world.uri (c.kind)));

        // A port without a designation yields an empty string through text(), so a missing
        // designation fails the comparison instead of being skipped.
        auto* designation = lilv_port_get (plugin, port, world.uri (LV2_CORE__designation));
        EXPECT_EQ (text (designation), c.designation);
        lilv_node_free (designation);
    }

    // The host's bypass switch: on by default; the latency port reports latency.
    auto* symbol = lilv_new_string (world.get(), "enabled");
    const auto* enabled = lilv_plugin_get_port_by_symbol (plugin, symbol);
    LilvNode* defaultValue = nullptr;
    // Only the default is wanted; passing null for the minimum and maximum leaves them unfetched.
    // The default node is owned by the caller and freed below.
    lilv_port_get_range (plugin, enabled, &defaultValue, nullptr, nullptr);
    EXPECT_EQ (lilv_node_as_float (defaultValue), 1.0f);
    EXPECT_TRUE (lilv_port_has_property (plugin, enabled, world.uri (LV2_CORE__toggled)));
    lilv_node_free (defaultValue);
    lilv_node_free (symbol);

    EXPECT_TRUE (lilv_plugin_has_latency (plugin));
}

TEST (Lv2Ports, PowerIsAToggledParameterThatIsOnByDefault)
{
    auto& world = builtBundleWorld();
    const auto* plugin = builtPlugin();
    ASSERT_NE (plugin, nullptr);

    // patch:writable lists the parameters a host may set; there must be exactly one, and it must
    // be the power parameter.
    auto* writable = lilv_plugin_get_value (plugin, world.uri (LV2_PATCH__writable));
    ASSERT_EQ (lilv_nodes_size (writable), 1u);
    EXPECT_EQ (text (lilv_nodes_get (writable, lilv_nodes_begin (writable))), powerUri);
    lilv_nodes_free (writable);

    const auto* power = world.uri (powerUri);
    EXPECT_EQ (objectOf (power, rdfsLabel), "On");
    // Compared as text, so the default must be written as the literal "1" and not, for example,
    // "1.0".
    EXPECT_EQ (objectOf (power, LV2_CORE__default), "1");
    EXPECT_EQ (objectOf (power, "http://www.w3.org/2000/01/rdf-schema#range"), LV2_ATOM__Float);
    EXPECT_TRUE (lilv_world_ask (world.get(), power, world.uri (LV2_CORE__portProperty), world.uri (LV2_CORE__toggled)));
}

TEST (Lv2Ui, TheFrontPanelIsTheX11Ui)
{
    auto& world = builtBundleWorld();
    const auto* plugin = builtPlugin();
    ASSERT_NE (plugin, nullptr);

    auto* uis = lilv_plugin_get_uis (plugin);
    ASSERT_EQ (lilv_uis_size (uis), 1u);
    const auto* ui = lilv_uis_get (uis, lilv_uis_begin (uis));

    // The UI's URI is the plug-in URI with ":UI" appended.
    EXPECT_EQ (text (lilv_ui_get_uri (ui)), pluginUri + ":UI");
    EXPECT_TRUE (lilv_ui_is_a (ui, world.uri (LV2_UI__X11UI)));

    auto* binary = lilv_file_uri_parse (text (lilv_ui_get_binary_uri (ui)).c_str(), nullptr);
    EXPECT_TRUE (std::filesystem::exists (binary));
    lilv_free (binary);
    lilv_uis_free (uis);
}

//==============================================================================
TEST (Lv2Hosts, RunsTheSameWithTheEventPortsLeftUnconnected)
{
    // Reference output from an instance with its event ports connected; the bare instances below
    // must reproduce it exactly.
    Instance connected (builtBundleWorld(), builtPlugin(), 48000.0, 1024);
    ASSERT_TRUE (connected.isValid());
    const auto input = hotProgramme (48000.0, 12000, 8);
    const auto expected = connected.runBlocks (input, 1024);

    // Many at once, as on a desktop's filter chains: each gets spare buffers of its own.
    std::vector<std::unique_ptr<Instance>> bare;

    // All 40 instances are created before any of them runs, so any buffers shared between
    // instances would be overwritten before the comparisons.
    for (int i = 0; i < 40; ++i)
    {
        bare.push_back (std::make_unique<Instance> (builtBundleWorld(), builtPlugin(), 48000.0, 1024, false));
        ASSERT_TRUE (bare.back()->isValid());
    }

    for (auto& instance : bare)
    {
        EXPECT_EQ (instance->runBlocks (input, 1024), expected);
        // Each bare instance must still report 100 samples of latency through its control port.
        EXPECT_EQ (instance->getLatencyPortValue(), 100.0f);
    }
}

//==============================================================================
/** Runs a programme, then deactivates and activates the instance as a host does
    between two exports. */
static void runAndReactivate (Instance& instance, double sampleRate)
{
    // Three seconds of programme, for example 144000 samples at 48 kHz, so the instance carries
    // internal state into the re-activation.
    instance.runBlocks (hotProgramme (sampleRate, static_cast<int> (3 * sampleRate), 21), 1024);
    lilv_instance_deactivate (instance.get());
    lilv_instance_activate (instance.get());
}

TEST (Lv2Activation, WithThePowerOffAReactivatedInstanceStartsLikeAFreshOne)
{
    auto used = makeInstance();
    ASSERT_NE (used, nullptr);
    // The short run that follows delivers the power change before the state is taken, so the saved
    // state holds the power off.
    used->setParameter (powerUri, 0.0f);
    used->run (silence (2, 64));
    auto* offState = used->saveState();
    runAndReactivate (*used, 48000.0);

    // a fresh instance restored to power off before it is activated, as a host loads a session
    auto fresh = makeInstance();
    ASSERT_NE (fresh, nullptr);
    // makeInstance returns an activated instance, so it is deactivated first; this puts the
    // restore between deactivation and activation, as when a session is loaded.
    lilv_instance_deactivate (fresh->get());
    fresh->restoreState (offState);
    lilv_state_free (offState);
    lilv_instance_activate (fresh->get());

    const auto input = hotProgramme (48000.0, 24000, 22);
    const auto output = used->runBlocks (input, 1024);
    EXPECT_EQ (output, fresh->runBlocks (input, 1024));

    // and that is the input delayed by the latency behind silence
    for (std::size_t ch = 0; ch < 2; ++ch)
    {
        // With the power off the first 100 samples (the latency) are silent, and output[100..]
        // equals input[0..n-100] sample for sample.
        EXPECT_TRUE (std::all_of (output[ch].begin(), output[ch].begin() + 100, [] (float x) { return x == 0.0f; }));
        EXPECT_TRUE (std::equal (output[ch].begin() + 100, output[ch].end(), input[ch].begin()));
    }
}

TEST (Lv2Activation, WithThePowerOnAReactivatedInstanceDiffersFromAFreshOneByTheDitherOnly)
{
    // Above 50 kHz there is no noise shaping: two runs whose dither differs give
    // outputs at most two 24-bit steps apart, from the first sample on.
    constexpr auto sampleRate = 96000.0;
    // One 24-bit step is 1 / 2^23 of full scale (2^23 = 8388608), so the bound allows a difference
    // of two such steps.
    constexpr auto twoSteps = 2.0f / 8388608.0f;

    auto used = makeInstance (sampleRate);
    ASSERT_NE (used, nullptr);
    runAndReactivate (*used, sampleRate);
    auto fresh = makeInstance (sampleRate);
    ASSERT_NE (fresh, nullptr);

    const auto input = hotProgramme (sampleRate, static_cast<int> (2 * sampleRate), 23);
    const auto output = used->runBlocks (input, 1024);
    const auto expected = fresh->runBlocks (input, 1024);
    // Counts the samples that differ at all; the tolerance check alone would also pass if both
    // outputs were identical.
    auto differing = 0;

    for (std::size_t ch = 0; ch < 2; ++ch)
    {
        for (std::size_t n = 0; n < input[ch].size(); ++n)
        {
            // ASSERT stops at the first sample beyond the bound, naming its channel and index
            // instead of flooding the log.
            ASSERT_LE (std::abs (output[ch][n] - expected[ch][n]), twoSteps) << "channel " << ch << ", sample " << n;
            differing += output[ch][n] != expected[ch][n] ? 1 : 0;
        }
    }

    // the dither generator runs on, as after a VST3 re-activation
    EXPECT_GT (differing, 0);
}

//==============================================================================
// A state restored into a running instance (the session round trip itself is a
// host-level case): the host is told of the restored value, and once the switch has
// faded over, the output is the input delayed by the latency.
TEST (Lv2State, ARestoreWhileRunningIsReportedToTheHostAndFadesOver)
{
    auto source = makeInstance();
    ASSERT_NE (source, nullptr);
    source->setParameter (powerUri, 0.0f);
    source->run (silence (2, 64));
    auto* saved = source->saveState();

    auto target = makeInstance();
    ASSERT_NE (target, nullptr);
    // Restored into an instance that is still active, with no deactivation, unlike the session
    // case.
    target->restoreState (saved);
    lilv_state_free (saved);

    EXPECT_EQ (savedPower (*target), false);
    // The report reaches the host only through a run, so one block of silence is processed before
    // getReportedParameters is checked.
    target->run (silence (2, 64));
    EXPECT_EQ (target->getReportedParameters().count (powerUri), 1u) << "the host was not told of the restored value";
    EXPECT_EQ (target->getReportedParameters().at (powerUri), 0.0f);

    // 2400 samples of silence (50 ms at 48 kHz, five blocks of 480) are run so the power switch
    // has finished fading before the measured block.
    target->runBlocks (silence (2, 2400), 480);
    const auto input = hotProgramme (48000.0, 4800, 9);
    const auto output = target->runBlocks (input, 480);

    // Delay of 100 samples: input[0..4700) must match output[100..4800), and the last 100 input
    // samples have no output to compare with.
    for (std::size_t ch = 0; ch < 2; ++ch)
        EXPECT_TRUE (std::equal (input[ch].begin(), input[ch].end() - 100, output[ch].begin() + 100));
}

TEST (Lv2State, ABrokenStateIsIgnored)
{
    // Builds a state string the way the framework encodes one: the raw bytes as base64.
    const auto stateFor = [] (const juce::MemoryBlock& chunk) { return chunk.toBase64Encoding().toStdString(); };
    const unsigned char wrongVersion[] = { 2, 0, 0, 0, 0 };
    const unsigned char truncated[] = { 1, 0 };

    const std::pair<const char*, std::string> cases[] = {
        { "empty", "" },
        { "not the framework's base64", "%%% not a state %%%" },
        { "unknown version", stateFor (juce::MemoryBlock (wrongVersion, sizeof (wrongVersion))) },
        { "truncated", stateFor (juce::MemoryBlock (truncated, sizeof (truncated))) },
    };

    auto& world = builtBundleWorld();

    for (const auto& [name, value] : cases)
    {
        SCOPED_TRACE (name);
        auto instance = makeInstance();
        ASSERT_NE (instance, nullptr);
        instance->setParameter (powerUri, 0.0f);
        instance->run (silence (2, 64));

        auto* good = instance->saveState();
        auto turtle = stateAsTurtle (good);
        lilv_state_free (good);

        // Finds the first quote after the StateString key and the next quote after it, then
        // replaces the text between them. For example, in "ABC" open is the first quote, close is
        // the second, and ABC is swapped for the case's value.
        const auto key = "<" + pluginUri + ":StateString>";
        const auto open = turtle.find ('"', turtle.find (key));
        const auto close = turtle.find ('"', open + 1);
        ASSERT_NE (close, std::string::npos) << turtle;
        turtle.replace (open + 1, close - open - 1, value);

        // The edited Turtle must still parse as a state; only the plug-in's own chunk inside it is
        // broken.
        auto* broken = lilv_state_new_from_string (world.get(), world.urids.getMap(), turtle.c_str());
        ASSERT_NE (broken, nullptr) << turtle;
        instance->restoreState (broken);
        lilv_state_free (broken);

        // An ignored state leaves the power off, as it was set before the restore.
        EXPECT_EQ (savedPower (*instance), false);
        const auto input = hotProgramme (48000.0, 2048, 2);
        // The instance still runs after the bad restore and returns both channels.
        EXPECT_EQ (instance->runBlocks (input, 512).size(), 2u);
    }
}
