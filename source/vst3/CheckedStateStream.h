// A read-only IBStream over state bytes that the guarded component has checked.

#pragma once

#include "ComSupport.h"

#include <vector>

namespace ondrel::vst3
{

// It starts with one reference, which its creator must release.
class CheckedStateStream final : public RefCounted<IBStream>
{
public:
    explicit CheckedStateStream (std::vector<char> stateBytes) : bytes (std::move (stateBytes)) {}

    tresult PLUGIN_API queryInterface (const TUID queried, void** obj) override;
    tresult PLUGIN_API read (void* buffer, int32 numBytes, int32* numBytesRead) override;
    tresult PLUGIN_API write (void*, int32, int32* numBytesWritten) override;
    tresult PLUGIN_API seek (int64 pos, int32 mode, int64* result) override;
    tresult PLUGIN_API tell (int64* pos) override;

private:
    // Holds the bytes moved in at construction; the stream never changes them.
    std::vector<char> bytes;
    // The index of the next byte to read; seek and read keep it within 0 to the byte count.
    int64 position = 0;
};

} // namespace ondrel::vst3
