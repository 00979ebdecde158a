/*
 * Runs the processor over the input through ProcessorDriver, starting with the power on and
 * setting the power parameter before each block whose wanted value differs.
 */
#include "ProcessorReference.h"

#include "ProcessorDriver.h"

namespace ondrel::test
{

Channels processorOutput (const Channels& input, double sampleRate, int blockSize, int maxBlockSize,
                          const std::function<bool (int block)>& powerBefore)
{
    ProcessorDriver driver (sampleRate, true, static_cast<int> (input.size()), maxBlockSize);

    return driver.process (input, blockSize, [&] (int block) {
        // The parameter is set only on a change, so a schedule switching at block 70 sets it once,
        // before that block.
        if (const auto power = powerBefore (block); power != driver.processor.isPowerOn())
            driver.processor.powerParam->setValueNotifyingHost (power ? 1.0f : 0.0f);
    });
}

} // namespace ondrel::test
