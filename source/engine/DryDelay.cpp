/*
 * Sizes both channels' rings to the delay length, fills them with zeros and restarts at slot 0.
 */
#include "DryDelay.h"

namespace ondrel
{

void DryDelay::prepare (int length)
{
    dryLength = length;

    for (auto& ring : dryBuffer)
        ring.assign (static_cast<size_t> (length), 0.0f);

    dryIndex = 0;
}

} // namespace ondrel
