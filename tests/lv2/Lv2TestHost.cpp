/*
 * Drives one LV2 plug-in through lilv the way a host would. UridTable hands out URIDs and maps
 * them back, World loads the plug-ins found on a given path, and Instance instantiates one plug-in
 * with URID, options and bounded-block features, connects its ports to host-owned buffers and
 * activates it. Each run copies input into the audio buffers, sends queued parameter changes as
 * patch:Set events, runs the plug-in and collects the float patch:Set events it wrote back.
 * Instances hold a reference to their World and use its URID table, so the World must outlive
 * them.
 */
#include "Lv2TestHost.h"

#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace ondrel::lv2test
{

UridTable::UridTable()
{
    // Captureless lambdas convert to the plain C function pointers LV2 expects; the handle carries
    // this, so the structs from getMap and getUnmap stay tied to this object's address.
    mapData.handle = this;
    mapData.map = [] (LV2_URID_Map_Handle handle, const char* uri) { return static_cast<UridTable*> (handle)->map (uri); };
    unmapData.handle = this;
    unmapData.unmap = [] (LV2_URID_Unmap_Handle handle, LV2_URID urid) { return static_cast<UridTable*> (handle)->unmap (urid); };
}

LV2_URID UridTable::map (const char* uri)
{
    // The candidate ID is one past the known count, so IDs start at 1 and stay dense: a first URI
    // gets 1, a second 2, and mapping the first again inserts nothing and returns 1. Zero,
    // reserved by LV2, is never handed out.
    const auto [it, inserted] = ids.emplace (uri, static_cast<LV2_URID> (uris.size() + 1));

    if (inserted)
        uris.emplace_back (uri);

    return it->second;
}

const char* UridTable::unmap (LV2_URID urid) const
{
    // IDs index uris one-based, so 0 or any ID above the count gives null.
    return urid >= 1 && urid <= uris.size() ? uris[urid - 1].c_str() : nullptr;
}

//==============================================================================
World::World (const std::string& lv2Path)
{
    // What a host does: the search path comes from LV2_PATH.
    ::setenv ("LV2_PATH", lv2Path.c_str(), 1);
    // LV2_PATH must be set before the world is created and loaded, since loading reads the search
    // path from it; the 1 passed to setenv overwrites a value already set.
    world = lilv_world_new();
    lilv_world_load_all (world);
}

World::~World()
{
    for (auto* node : nodes)
        lilv_node_free (node);

    lilv_world_free (world);
}

const LilvPlugin* World::findPlugin (const std::string& text) const
{
    // The lookup node is freed at once; the plugin pointer belongs to the world and is null when
    // no plugin has that URI.
    auto* node = lilv_new_uri (world, text.c_str());
    const auto* plugin = lilv_plugins_get_by_uri (plugins(), node);
    lilv_node_free (node);
    return plugin;
}

const LilvNode* World::uri (const std::string& text)
{
    nodes.push_back (lilv_new_uri (world, text.c_str()));
    return nodes.back();
}

//==============================================================================
Instance::Instance (World& w, const LilvPlugin* p, double sampleRate, int maxBlock, bool connectEventPorts)
    : world (w),
      plugin (p),
      maxBlockSize (maxBlock),
      maxBlockLengthOption (maxBlock)
{
    auto& urids = world.urids;
    // The option points at maxBlockLengthOption, which must stay in place while the instance
    // lives; optionsFeature in turn points into options, and the all-zero entry ends the array.
    options = { { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength), sizeof (std::int32_t),
                  urids.map (LV2_ATOM__Int), &maxBlockLengthOption },
                { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr } };

    mapFeature = { LV2_URID__map, urids.getMap() };
    unmapFeature = { LV2_URID__unmap, urids.getUnmap() };
    optionsFeature = { LV2_OPTIONS__options, options.data() };
    boundedFeature = { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    features = { &mapFeature, &unmapFeature, &optionsFeature, &boundedFeature, nullptr };

    // A null plugin or a failed instantiation leaves instance null, so isValid is false and no
    // buffers are sized or ports connected.
    if (plugin == nullptr)
        return;

    instance = lilv_plugin_instantiate (plugin, sampleRate, features.data());

    if (instance == nullptr)
        return;

    for (auto& channel : inputs)
        channel.resize (static_cast<std::size_t> (maxBlockSize));

    for (auto& channel : outputs)
        channel.resize (static_cast<std::size_t> (maxBlockSize));

    // 2048 eight-byte words give 16384 bytes per event buffer, and the 64-bit elements keep each
    // buffer aligned to eight bytes, as atoms need.
    eventsIn.resize (2048);
    eventsOut.resize (2048);

    const auto connect = [this] (const char* symbol, void* data) {
        auto* node = lilv_new_string (world.get(), symbol);

        // A symbol the plugin lacks is simply skipped.
        if (const auto* port = lilv_plugin_get_port_by_symbol (plugin, node))
            lilv_instance_connect_port (instance, lilv_port_get_index (plugin, port), data);

        lilv_node_free (node);
    };

    connect ("audio_in_1", inputs[0].data());
    connect ("audio_in_2", inputs[1].data());
    connect ("audio_out_1", outputs[0].data());
    connect ("audio_out_2", outputs[1].data());
    // Without event ports, the out buffer keeps the Chunk header that writeInputEvents writes, so
    // readOutputEvents finds no sequence and reports nothing.
    if (connectEventPorts)
    {
        connect ("in", eventsIn.data());
        connect ("out", eventsOut.data());
    }

    // latency starts at -1, so a plugin that never writes that port shows it.
    connect ("latency", &latency);
    connect ("freeWheeling", &freeWheeling);
    connect ("enabled", &enabled);

    lilv_instance_activate (instance);
}

Instance::~Instance()
{
    if (instance != nullptr)
    {
        lilv_instance_deactivate (instance);
        lilv_instance_free (instance);
    }
}

void Instance::setParameter (const std::string& parameterUri, float value)
{
    // Only queued; the change reaches the plugin at the start of the next run.
    pending.push_back ({ world.urids.map (parameterUri.c_str()), value });
}

void Instance::writeInputEvents()
{
    auto& urids = world.urids;
    LV2_Atom_Forge forge;
    lv2_atom_forge_init (&forge, urids.getMap());
    lv2_atom_forge_set_buffer (&forge, reinterpret_cast<std::uint8_t*> (eventsIn.data()), eventsIn.size() * sizeof (std::uint64_t));

    LV2_Atom_Forge_Frame sequence;
    lv2_atom_forge_sequence_head (&forge, &sequence, 0);

    // Each queued change becomes one patch:Set object at frame 0, the block's start, carrying the
    // property URID and a float value; popping each frame fixes up its size.
    for (const auto& set : pending)
    {
        LV2_Atom_Forge_Frame object;
        lv2_atom_forge_frame_time (&forge, 0);
        lv2_atom_forge_object (&forge, &object, 0, urids.map (LV2_PATCH__Set));
        lv2_atom_forge_key (&forge, urids.map (LV2_PATCH__property));
        lv2_atom_forge_urid (&forge, set.property);
        lv2_atom_forge_key (&forge, urids.map (LV2_PATCH__value));
        lv2_atom_forge_float (&forge, set.value);
        lv2_atom_forge_pop (&forge, &object);
    }

    lv2_atom_forge_pop (&forge, &sequence);
    pending.clear();

    // The output port's capacity, as the host hands it over.
    auto* out = reinterpret_cast<LV2_Atom*> (eventsOut.data());
    out->type = urids.map (LV2_ATOM__Chunk);
    // The size is the capacity after the 8-byte header, 16384 - 8 = 16376 bytes; it is rewritten
    // before every run because a plugin that writes output replaces it with its own sequence.
    out->size = static_cast<std::uint32_t> (eventsOut.size() * sizeof (std::uint64_t) - sizeof (LV2_Atom));
}

void Instance::readOutputEvents()
{
    auto& urids = world.urids;
    const auto* sequence = reinterpret_cast<const LV2_Atom_Sequence*> (eventsOut.data());
    reported.clear();

    // A type other than Sequence, such as the Chunk header left unwritten, leaves reported empty.
    if (sequence->atom.type != urids.map (LV2_ATOM__Sequence))
        return;

    LV2_ATOM_SEQUENCE_FOREACH (sequence, event)
    {
        if (event->body.type != urids.map (LV2_ATOM__Object))
            continue;

        const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);

        if (object->body.otype != urids.map (LV2_PATCH__Set))
            continue;

        const LV2_Atom* property = nullptr;
        const LV2_Atom* value = nullptr;
        lv2_atom_object_get (object, urids.map (LV2_PATCH__property), &property, urids.map (LV2_PATCH__value), &value, 0);

        // Only float values whose property unmaps to a name are kept; a later event for the same
        // property overwrites an earlier one.
        if (property != nullptr && value != nullptr && value->type == urids.map (LV2_ATOM__Float))
            if (const auto* name = urids.unmap (reinterpret_cast<const LV2_Atom_URID*> (property)->body))
                reported[name] = reinterpret_cast<const LV2_Atom_Float*> (value)->body;
    }
}

Channels Instance::run (const Channels& input)
{
    // The first channel's length, capped at maxBlockSize: a 1500-sample input with a maximum of
    // 1024 runs 1024 samples and drops the rest.
    const auto numSamples = std::min (input.empty() ? std::size_t { 0 } : input[0].size(), static_cast<std::size_t> (maxBlockSize));

    for (std::size_t ch = 0; ch < inputs.size(); ++ch)
        std::copy_n (input[std::min (ch, input.size() - 1)].begin(), numSamples, inputs[ch].begin());

    writeInputEvents();
    lilv_instance_run (instance, static_cast<std::uint32_t> (numSamples));
    readOutputEvents();

    Channels result;

    for (const auto& channel : outputs)
        result.emplace_back (channel.begin(), channel.begin() + static_cast<long> (numSamples));

    return result;
}

Channels Instance::runBlocks (const Channels& input, int blockSize)
{
    const auto length = input[0].size();
    Channels result (input.size());

    // The last block takes what remains: 1000 samples in blocks of 256 run as 256, 256, 256 and
    // 232. blockSize must not exceed maxBlockSize, since run takes no more than that.
    for (std::size_t start = 0; start < length; start += static_cast<std::size_t> (blockSize))
    {
        const auto end = std::min (length, start + static_cast<std::size_t> (blockSize));
        Channels block;

        for (const auto& channel : input)
            block.emplace_back (channel.begin() + static_cast<long> (start), channel.begin() + static_cast<long> (end));

        const auto output = run (block);

        // result keeps the input's channel count, so a mono input gets only the first output
        // channel.
        for (std::size_t ch = 0; ch < result.size(); ++ch)
            result[ch].insert (result[ch].end(), output[ch].begin(), output[ch].end());
    }

    return result;
}

namespace
{

    struct PortValues
    {
        const LilvPlugin* plugin;
        LilvWorld* world;
        LV2_URID floatType;
        float* enabled;
        float* freeWheeling;

        float* find (const char* symbol) const
        {
            const std::string name (symbol);
            return name == "enabled" ? enabled : name == "freeWheeling" ? freeWheeling
                                                                        : nullptr;
        }
    };

} // namespace

LilvState* Instance::saveState()
{
    PortValues values { plugin, world.get(), world.urids.map (LV2_ATOM__Float), &enabled, &freeWheeling };

    // Only enabled and freeWheeling are stored, as 4-byte Float values; any other port is answered
    // with null and size and type 0.
    return lilv_state_new_from_instance (
        plugin, instance, world.urids.getMap(), nullptr, nullptr, nullptr, nullptr,
        [] (const char* symbol, void* userData, std::uint32_t* size, std::uint32_t* type) -> const void* {
            const auto& v = *static_cast<PortValues*> (userData);
            auto* value = v.find (symbol);
            *size = value != nullptr ? sizeof (float) : 0;
            *type = value != nullptr ? v.floatType : 0;
            return value;
        },
        &values, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features.data());
}

void Instance::restoreState (const LilvState* state)
{
    PortValues values { plugin, world.get(), world.urids.map (LV2_ATOM__Float), &enabled, &freeWheeling };

    lilv_state_restore (
        state, instance,
        [] (const char* symbol, void* userData, const void* value, std::uint32_t size, std::uint32_t type) {
            const auto& v = *static_cast<PortValues*> (userData);

            // A value is written back only for those two ports and only when it is a 4-byte Float;
            // anything else leaves the port unchanged.
            if (auto* target = v.find (symbol); target != nullptr && size == sizeof (float) && type == v.floatType)
                *target = *static_cast<const float*> (value);
        },
        &values, 0, features.data());
}

} // namespace ondrel::lv2test
