#include "render/core/TemporaryFiles.h"

#include "render/core/FileSystem.h"

#include <array>
#include <atomic>
#include <cstring>
#include <new>

namespace ondrel::render
{

struct TemporaryFileEntry::Slot
{
    enum : int
    {
        free,
        busy,
        live
    };

    std::atomic<int> state { free };
    bool named = false; // reported as not written when the command is interrupted
    char path[maxPathBytes + 1] {};
    char target[maxPathBytes + 1] {};
};

namespace
{
    using Slot = TemporaryFileEntry::Slot;

    /** Slots in blocks that are linked on as they are needed and never freed, so that
        a signal handler can walk them at any moment with atomic loads only.
    */
    struct Block
    {
        static constexpr size_t slots = 64;

        std::array<Slot, slots> entries;
        std::atomic<Block*> next { nullptr };
    };

    Block firstBlock;

    /** The block after this one, linked on when there is none; null when out of memory. */
    Block* nextBlock (Block& block) noexcept
    {
        if (auto* next = block.next.load())
            return next;

        auto* fresh = new (std::nothrow) Block();

        if (fresh == nullptr)
            return nullptr;

        Block* none = nullptr;

        if (block.next.compare_exchange_strong (none, fresh))
            return fresh;

        delete fresh; // another thread linked one on first
        return none;
    }

    /** A free slot, now busy; null when out of memory. */
    Slot* claimSlot() noexcept
    {
        for (auto* block = &firstBlock; block != nullptr; block = nextBlock (*block))
        {
            for (auto& slot : block->entries)
            {
                auto expected = static_cast<int> (Slot::free);

                if (slot.state.compare_exchange_strong (expected, Slot::busy))
                    return &slot;
            }
        }

        return nullptr;
    }

    template <typename Visit>
    void forEachLiveSlot (Visit&& visit) noexcept
    {
        for (auto* block = &firstBlock; block != nullptr; block = block->next.load())
            for (auto& slot : block->entries)
                if (slot.state.load() == Slot::live)
                    visit (slot);
    }

    void writeText (int fd, const char* text) noexcept
    {
        [[maybe_unused]] const auto error = fs::writeAll (fd, text, std::strlen (text)); // nothing to do about a failure here
    }
} // namespace

Expected<TemporaryFileEntry> TemporaryFileEntry::add (const juce::File& file, const juce::File& targetFile, bool named)
{
    const auto path = file.getFullPathName().toStdString();
    const auto target = targetFile.getFullPathName().toStdString();

    if (path.size() > maxPathBytes || target.size() > maxPathBytes)
        return Failure { "the temporary file's path is longer than " + juce::String (maxPathBytes) + " bytes" };

    auto* slot = claimSlot();

    if (slot == nullptr)
        return Failure { "out of memory" };

    std::memcpy (slot->path, path.c_str(), path.size() + 1);
    std::memcpy (slot->target, target.c_str(), target.size() + 1);
    slot->named = named;
    slot->state.store (Slot::live);
    return TemporaryFileEntry (*slot);
}

TemporaryFileEntry::TemporaryFileEntry (Slot& s) noexcept : slot (&s) {}

TemporaryFileEntry::TemporaryFileEntry (TemporaryFileEntry&& other) noexcept : slot (std::exchange (other.slot, nullptr)) {}

TemporaryFileEntry& TemporaryFileEntry::operator= (TemporaryFileEntry&& other) noexcept
{
    if (this != &other)
    {
        release();
        slot = std::exchange (other.slot, nullptr);
    }

    return *this;
}

TemporaryFileEntry::~TemporaryFileEntry()
{
    release();
}

void TemporaryFileEntry::release() noexcept
{
    if (slot == nullptr)
        return;

    slot->state.store (Slot::busy);
    slot->path[0] = slot->target[0] = 0;
    slot->state.store (Slot::free);
    slot = nullptr;
}

void removeAllTemporaryFiles() noexcept
{
    forEachLiveSlot ([] (Slot& slot) { fs::remove (slot.path); });
}

void reportUnfinishedFiles (int fileDescriptor) noexcept
{
    forEachLiveSlot ([fileDescriptor] (Slot& slot) {
        if (! slot.named)
            return;

        writeText (fileDescriptor, "ondrel-render: ");
        writeText (fileDescriptor, slot.target);
        writeText (fileDescriptor, " not written (interrupted)\n");
    });
}

} // namespace ondrel::render
