// A small LV2 host on Debian's lilv: a world that sees only the build folder's
// bundle, and an instance driven block by block as a host drives it.

#pragma once

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ondrel::lv2test
{

using Channels = std::vector<std::vector<float>>;

/** URID map and unmap features backed by one table. */
class UridTable
{
public:
    UridTable();

    LV2_URID map (const char* uri);
    const char* unmap (LV2_URID urid) const;

    LV2_URID_Map* getMap() { return &mapData; }
    LV2_URID_Unmap* getUnmap() { return &unmapData; }

private:
    std::map<std::string, LV2_URID> ids;
    std::vector<std::string> uris;
    LV2_URID_Map mapData;
    LV2_URID_Unmap unmapData;
};

/** A lilv world that loads what LV2_PATH names, set to one folder only. */
class World
{
public:
    explicit World (const std::string& lv2Path);
    ~World();

    World (const World&) = delete;
    World& operator= (const World&) = delete;

    LilvWorld* get() const noexcept { return world; }
    const LilvPlugins* plugins() const { return lilv_world_get_all_plugins (world); }
    const LilvPlugin* findPlugin (const std::string& uri) const;

    /** A node owned by the world for the lifetime of the world. */
    const LilvNode* uri (const std::string& text);

    UridTable urids;

private:
    LilvWorld* world = nullptr;
    std::vector<LilvNode*> nodes;
};

/** One plug-in instance with all its ports connected to buffers of the host. */
class Instance
{
public:
    /** Without the event ports, the instance is connected as PipeWire's filter-chain connects it. */
    Instance (World&, const LilvPlugin*, double sampleRate, int maxBlockSize, bool connectEventPorts = true);
    ~Instance();

    Instance (const Instance&) = delete;
    Instance& operator= (const Instance&) = delete;

    bool isValid() const noexcept { return instance != nullptr; }

    /** Runs one block of up to the maximum block size. */
    Channels run (const Channels& input);

    /** Cuts the input into blocks of the given size and runs them. */
    Channels runBlocks (const Channels& input, int blockSize);

    /** Sends a value for a parameter (patch:Set) with the next block. */
    void setParameter (const std::string& parameterUri, float value);

    void setEnabled (bool shouldBeEnabled) noexcept { enabled = shouldBeEnabled ? 1.0f : 0.0f; }
    bool isEnabled() const noexcept { return enabled != 0.0f; }
    float getLatencyPortValue() const noexcept { return latency; }

    /** Parameter values the plug-in reported on its output port during the last block. */
    const std::map<std::string, float>& getReportedParameters() const noexcept { return reported; }

    /** Saves the state through lilv's state API. */
    LilvState* saveState();
    void restoreState (const LilvState*);

    LilvInstance* get() const noexcept { return instance; }

private:
    struct PendingSet
    {
        LV2_URID property;
        float value;
    };

    void writeInputEvents();
    void readOutputEvents();

    World& world;
    const LilvPlugin* plugin;
    int maxBlockSize;
    std::int32_t maxBlockLengthOption;
    std::vector<LV2_Options_Option> options;
    LV2_Feature mapFeature, unmapFeature, optionsFeature, boundedFeature;
    std::vector<const LV2_Feature*> features;
    LilvInstance* instance = nullptr;

    Channels inputs { 2 }, outputs { 2 };
    std::vector<std::uint64_t> eventsIn, eventsOut;
    float latency = -1.0f, freeWheeling = 0.0f, enabled = 1.0f;
    std::vector<PendingSet> pending;
    std::map<std::string, float> reported;
};

} // namespace ondrel::lv2test
