/*
 * Serves a byte vector to the framework as a read-only IBStream. A read copies bytes from a cursor
 * and moves it forward, a seek moves the cursor within the bytes, and every write is refused.
 */
#include "CheckedStateStream.h"

#include <algorithm>

namespace ondrel::vst3
{

tresult PLUGIN_API CheckedStateStream::queryInterface (const TUID queried, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;

    if (sameId (queried, IBStream::iid) || sameId (queried, FUnknown::iid))
    {
        addRef();
        *obj = static_cast<IBStream*> (this);
        return kResultOk;
    }

    *obj = nullptr;
    return kNoInterface;
}

tresult PLUGIN_API CheckedStateStream::read (void* buffer, int32 numBytes, int32* numBytesRead)
{
    // The count is cut to the bytes left after the cursor, and to zero for a negative request:
    // asking for 10 with 4 left reads 4, and at the end a read gives 0 yet still returns
    // kResultOk.
    const auto count = std::clamp<int64> (numBytes, 0, static_cast<int64> (bytes.size()) - position);

    if (count > 0)
        std::memcpy (buffer, bytes.data() + position, static_cast<size_t> (count));

    position += count;

    if (numBytesRead != nullptr)
        *numBytesRead = static_cast<int32> (count);

    return kResultOk;
}

tresult PLUGIN_API CheckedStateStream::write (void*, int32, int32* numBytesWritten)
{
    if (numBytesWritten != nullptr)
        *numBytesWritten = 0;

    return kResultFalse;
}

tresult PLUGIN_API CheckedStateStream::seek (int64 pos, int32 mode, int64* result)
{
    const auto base = mode == kIBSeekSet ? 0 : (mode == kIBSeekCur ? position : static_cast<int64> (bytes.size()));

    // A target outside 0 to the byte count is refused and leaves the cursor where it was; any mode
    // other than set or current is measured from the end.
    if (pos < -base || pos > static_cast<int64> (bytes.size()) - base)
        return kResultFalse;

    position = base + pos;

    if (result != nullptr)
        *result = position;

    return kResultOk;
}

tresult PLUGIN_API CheckedStateStream::tell (int64* pos)
{
    if (pos == nullptr)
        return kInvalidArgument;

    *pos = position;
    return kResultOk;
}

} // namespace ondrel::vst3
