// setStateInformation on arbitrary bytes, then one processed block: the power
// switch ends as the chunk says (or unchanged when the chunk is not version 1)
// and the block comes out finite.

#include "OndrelProcessor.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    constexpr int blockSize = 64;
    ondrel::OndrelProcessor processor;
    processor.setPlayConfigDetails (2, 2, 48000.0, blockSize);
    processor.prepareToPlay (48000.0, blockSize);

    const auto wasOn = processor.isPowerOn();
    const auto bytes = static_cast<int> (std::min<std::size_t> (size, std::numeric_limits<int>::max()));
    processor.setStateInformation (data, bytes);

    auto expectedOn = wasOn;

    if (size >= 4 && data[0] == 1 && data[1] == 0 && data[2] == 0 && data[3] == 0)
        expectedOn = size >= 5 && data[4] != 0;

    juce::AudioBuffer<float> buffer (2, blockSize);

    for (auto ch = 0; ch < 2; ++ch)
        for (auto i = 0; i < blockSize; ++i)
            buffer.setSample (ch, i, 0.9f * std::sin (0.3f * static_cast<float> (i + 17 * ch)));

    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);

    auto finite = true;

    for (auto ch = 0; ch < 2; ++ch)
        for (auto i = 0; i < blockSize; ++i)
            finite = finite && std::isfinite (buffer.getSample (ch, i));

    if (processor.isPowerOn() != expectedOn || ! finite)
    {
        std::fprintf (stderr, "broken: power %d (expected %d), finite output %d\n",
                      processor.isPowerOn(), expectedOn, finite);
        std::abort();
    }

    return 0;
}
