// The processor's own output for a signal, for comparing a built plug-in with: a header
// without JUCE, so that the host tests can include it beside a plug-in format's SDK.

#pragma once

#include "TestSignals.h"

#include <functional>

namespace ondrel::test
{

/** The processor prepared for the rate and maxBlockSize, then run over the input in
    blocks of blockSize; powerBefore (block index) gives the power switch's value for
    each block, which is set before the block as a host's automation arrives. */
Channels processorOutput (const Channels& input, double sampleRate, int blockSize, int maxBlockSize,
                          const std::function<bool (int block)>& powerBefore);

} // namespace ondrel::test
