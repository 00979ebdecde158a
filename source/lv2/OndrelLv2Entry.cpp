// The framework's LV2 client writes to its event output port in every run and
// crashes when a host leaves that port unconnected, as PipeWire's filter-chain
// does. This thin layer in front of the framework's descriptor hands the plug-in
// spare event buffers for the event ports that the host has not connected; all
// else passes through, and the instance handle stays the framework's own (the UI
// and the state interface rely on it). The framework's entry point is renamed at
// compile time (lv2_descriptor=juceLv2Descriptor) and ours is exported instead.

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

/** Spare event buffers for one instance. Records are kept in a list that only
    grows: a record freed by cleanup is reused by the next instance, so the
    audio thread's lookup never meets freed memory and takes no lock. */
struct Spare
{
    std::atomic<LV2_Handle> owner { nullptr };
    Spare* next = nullptr;
    bool inputConnected = false;
    bool outputConnected = false;
    LV2_URID sequenceType = 0;
    LV2_URID chunkType = 0;
    std::array<std::uint64_t, 2> input {};
    std::array<std::uint64_t, spareOutputWords> output {};
};

/** The records' list; freed when the module is unloaded, after every instance. */
struct SpareList
{
    std::atomic<Spare*> head { nullptr };

    ~SpareList()
    {
        for (auto* spare = head.load(); spare != nullptr;)
            delete std::exchange (spare, spare->next);
    }
};

SpareList spareList;
auto& spares = spareList.head;

const LV2_Descriptor& framework()
{
    return *juceLv2Descriptor (0);
}

Spare* findSpare (LV2_Handle instance) noexcept
{
    for (auto* spare = spares.load (std::memory_order_acquire); spare != nullptr; spare = spare->next)
        if (spare->owner.load (std::memory_order_acquire) == instance)
            return spare;

    return nullptr;
}

/** A free record taken for the instance, or a new one added to the list. */
Spare* claimSpare (LV2_Handle instance)
{
    for (auto* spare = spares.load (std::memory_order_acquire); spare != nullptr; spare = spare->next)
    {
        LV2_Handle expected = nullptr;

        if (spare->owner.compare_exchange_strong (expected, instance))
            return spare;
    }

    auto* spare = new (std::nothrow) Spare();

    if (spare == nullptr)
        return nullptr;

    spare->owner.store (instance, std::memory_order_relaxed);
    spare->next = spares.load (std::memory_order_relaxed);

    while (! spares.compare_exchange_weak (spare->next, spare, std::memory_order_release, std::memory_order_relaxed))
    {
    }

    return spare;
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
    const auto instance = framework().instantiate (&framework(), sampleRate, bundlePath, features);

    if (instance == nullptr)
        return nullptr;

    if (auto* spare = claimSpare (instance))
    {
        spare->inputConnected = false;
        spare->outputConnected = false;
        spare->sequenceType = mapUri (features, LV2_ATOM__Sequence);
        spare->chunkType = mapUri (features, LV2_ATOM__Chunk);
    }

    return instance;
}

void connectPort (LV2_Handle instance, uint32_t port, void* data)
{
    if (auto* spare = findSpare (instance))
    {
        if (port == eventInPort)
            spare->inputConnected = data != nullptr;
        else if (port == eventOutPort)
            spare->outputConnected = data != nullptr;
    }

    framework().connect_port (instance, port, data);
}

void run (LV2_Handle instance, uint32_t numSamples)
{
    if (auto* spare = findSpare (instance))
    {
        if (! spare->inputConnected)
        {
            // an empty sequence
            auto* atom = reinterpret_cast<LV2_Atom*> (spare->input.data());
            atom->size = sizeof (LV2_Atom_Sequence_Body);
            atom->type = spare->sequenceType;
            spare->input[1] = 0;
            framework().connect_port (instance, eventInPort, spare->input.data());
        }

        if (! spare->outputConnected)
        {
            // the whole buffer offered again, as a host does before each run
            auto* atom = reinterpret_cast<LV2_Atom*> (spare->output.data());
            atom->size = static_cast<uint32_t> (sizeof (spare->output) - sizeof (LV2_Atom));
            atom->type = spare->chunkType;
            framework().connect_port (instance, eventOutPort, spare->output.data());
        }
    }

    framework().run (instance, numSamples);
}

void cleanup (LV2_Handle instance)
{
    auto* spare = findSpare (instance);
    framework().cleanup (instance);

    if (spare != nullptr)
        spare->owner.store (nullptr, std::memory_order_release);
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
        framework().activate,
        run,
        framework().deactivate,
        cleanup,
        framework().extension_data
    };

    return &descriptor;
}
