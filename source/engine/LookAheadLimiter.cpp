#include "LookAheadLimiter.h"

#include <cmath>

namespace ondrel
{

void SlidingMinimum::prepare (int windowSize)
{
    size = windowSize;
    block.assign (static_cast<size_t> (size), 1.0f);
    previousSuffix.assign (static_cast<size_t> (size), 1.0f);
    position = 0;
    runningMinimum = 1.0f;
}

void LookAheadLimiter::prepare (double sampleRate)
{
    const auto fs = sampleRate;

    ceiling = ::exp10f (-0.015f);

    lookAheadLength = static_cast<int> (std::ceil (0.002 * fs));

    if (lookAheadLength < 2)
        lookAheadLength = 1;

    fastReleaseCoef = 1.0f - static_cast<float> (std::exp (-1.0 / (0.04 * fs)));
    slowReleaseCoef = 1.0f - static_cast<float> (std::exp (-1.0 / (0.35000000000000003 * fs)));
    averagingCoef = static_cast<float> (std::exp (-1.0 / fs));

    // the request window holds this instant's request and the L before it
    requestWindow.prepare (lookAheadLength + 1);
    averageWindow.assign (static_cast<std::size_t> (lookAheadLength), 1.0f);

    delayLength = lookAheadLength + 4;

    for (auto& line : delayLines)
        line.assign (static_cast<std::size_t> (delayLength), 0.0f);

    heldGain = 1.0f;
    slowGainAverage = 1.0f;
    runningSum = static_cast<double> (lookAheadLength);
    averagePosition = 0;
    delayPosition = 0;
    inverseLength = 1.0f / static_cast<float> (lookAheadLength);
}

} // namespace ondrel
