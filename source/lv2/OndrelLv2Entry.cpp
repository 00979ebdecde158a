// A thin layer in front of the framework's LV2 descriptor, for two faults of the
// framework's client:
// - it writes to its event output port in every run and crashes when a host leaves
//   that port unconnected, as PipeWire's filter-chain does: the plug-in gets spare
//   event buffers for the event ports that the host has not connected;
// - it prepares the processor once, at instantiation, and leaves activate empty, so
//   a re-activated plug-in would go on from where it stopped: activate prepares the
//   processor afresh, as the VST3 wrapper does on every activation, and deactivate
//   releases its resources, as there.
// All else passes through, and the instance handle stays the framework's own (the UI
// and the state interface rely on it). The framework's entry point is renamed at
// compile time (lv2_descriptor=juceLv2Descriptor) and ours is exported instead.

#include "OndrelProcessor.h"

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/urid/urid.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <new>
#include <string_view>
#include <utility>

// lv2.h has declared the framework's entry as juceLv2Descriptor; ours is the real name.
#undef lv2_descriptor

namespace
{

// The framework numbers the audio ports first (two in, two out), then the event
// input and output ports.
constexpr uint32_t eventInPort = 4;
constexpr uint32_t eventOutPort = 5;

// Room for the framework's own minimum size of the output port.
constexpr std::size_t spareOutputWords = 1280;

/** What we keep for one instance: its processor and spare event buffers. Records are kept in a list that only
    grows: a record freed by cleanup is reused by the next instance, so the
    audio thread's lookup never meets freed memory and takes no lock. */
struct InstanceRecord
{
    std::atomic<LV2_Handle> owner { nullptr };
    InstanceRecord* next = nullptr;
    juce::AudioProcessor* processor = nullptr;
    bool inputConnected = false;
    bool outputConnected = false;
    LV2_URID sequenceType = 0;
    LV2_URID chunkType = 0;
    std::array<std::uint64_t, 2> input {};
    std::array<std::uint64_t, spareOutputWords> output {};
};

/** The records' list; freed when the module is unloaded, after every instance. */
struct RecordList
{
    std::atomic<InstanceRecord*> head { nullptr };

    ~RecordList()
    {
        for (auto* record = head.load(); record != nullptr;)
            delete std::exchange (record, record->next);
    }
};

RecordList recordList;
auto& records = recordList.head;

const LV2_Descriptor& framework()
{
    return *juceLv2Descriptor (0);
}

InstanceRecord* findRecord (LV2_Handle instance) noexcept
{
    for (auto* record = records.load (std::memory_order_acquire); record != nullptr; record = record->next)
        if (record->owner.load (std::memory_order_acquire) == instance)
            return record;

    return nullptr;
}

/** A free record taken for the instance, or a new one added to the list. */
InstanceRecord* claimRecord (LV2_Handle instance)
{
    for (auto* record = records.load (std::memory_order_acquire); record != nullptr; record = record->next)
    {
        LV2_Handle expected = nullptr;

        if (record->owner.compare_exchange_strong (expected, instance))
            return record;
    }

    auto* record = new (std::nothrow) InstanceRecord();

    if (record == nullptr)
        return nullptr;

    record->owner.store (instance, std::memory_order_relaxed);
    record->next = records.load (std::memory_order_relaxed);

    while (! records.compare_exchange_weak (record->next, record, std::memory_order_release, std::memory_order_relaxed))
    {
    }

    return record;
}

LV2_URID mapUri (const LV2_Feature* const* features, const char* uri)
{
    for (auto* const* f = features; f != nullptr && *f != nullptr; ++f)
        if (std::string_view ((*f)->URI) == LV2_URID__map && (*f)->data != nullptr)
            if (auto* map = static_cast<LV2_URID_Map*> ((*f)->data))
                return map->map (map->handle, uri);

    return 0;
}

LV2_Handle instantiate (const LV2_Descriptor*, double sampleRate, const char* bundlePath, const LV2_Feature* const* features)
{
    const ondrel::OndrelProcessor::CreationWatch watch;
    const auto instance = framework().instantiate (&framework(), sampleRate, bundlePath, features);

    if (instance == nullptr)
        return nullptr;

    if (auto* record = claimRecord (instance))
    {
        record->processor = watch.created();
        record->inputConnected = false;
        record->outputConnected = false;
        record->sequenceType = mapUri (features, LV2_ATOM__Sequence);
        record->chunkType = mapUri (features, LV2_ATOM__Chunk);
    }

    return instance;
}

void connectPort (LV2_Handle instance, uint32_t port, void* data)
{
    if (auto* record = findRecord (instance))
    {
        if (port == eventInPort)
            record->inputConnected = data != nullptr;
        else if (port == eventOutPort)
            record->outputConnected = data != nullptr;
    }

    framework().connect_port (instance, port, data);
}

/** The processor prepared again with the rate and block size the framework gave it,
    as the VST3 wrapper prepares it on every activation. */
void activate (LV2_Handle instance)
{
    framework().activate (instance);

    if (auto* record = findRecord (instance); record != nullptr && record->processor != nullptr)
    {
        auto& processor = *record->processor;
        const auto sampleRate = processor.getSampleRate();
        const auto blockSize = processor.getBlockSize();
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
    }
}

void deactivate (LV2_Handle instance)
{
    if (auto* record = findRecord (instance); record != nullptr && record->processor != nullptr)
        record->processor->releaseResources();

    framework().deactivate (instance);
}

void run (LV2_Handle instance, uint32_t numSamples)
{
    if (auto* record = findRecord (instance))
    {
        if (! record->inputConnected)
        {
            // an empty sequence
            auto* atom = reinterpret_cast<LV2_Atom*> (record->input.data());
            atom->size = sizeof (LV2_Atom_Sequence_Body);
            atom->type = record->sequenceType;
            record->input[1] = 0;
            framework().connect_port (instance, eventInPort, record->input.data());
        }

        if (! record->outputConnected)
        {
            // the whole buffer offered again, as a host does before each run
            auto* atom = reinterpret_cast<LV2_Atom*> (record->output.data());
            atom->size = static_cast<uint32_t> (sizeof (record->output) - sizeof (LV2_Atom));
            atom->type = record->chunkType;
            framework().connect_port (instance, eventOutPort, record->output.data());
        }
    }

    framework().run (instance, numSamples);
}

void cleanup (LV2_Handle instance)
{
    auto* record = findRecord (instance);
    framework().cleanup (instance);

    if (record != nullptr)
        record->owner.store (nullptr, std::memory_order_release);
}

} // namespace

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    if (index != 0 || juceLv2Descriptor (0) == nullptr)
        return nullptr;

    static const LV2_Descriptor descriptor {
        framework().URI,
        instantiate,
        connectPort,
        activate,
        run,
        deactivate,
        cleanup,
        framework().extension_data
    };

    return &descriptor;
}
