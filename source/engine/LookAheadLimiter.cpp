/*
 * Sizes the limiter's windows and delay lines for a sample rate and converts its times into
 * per-sample coefficients. prepare() must run before computeGain() or apply(), because both index
 * buffers that it allocates.
 */
#include "LookAheadLimiter.h"
#include "Maths.h"
#include "TruePeakEstimator.h"

#include <algorithm>

namespace ondrel
{

void SlidingMinimum::prepare (int windowSize)
{
    size = windowSize;
    // Both arrays start at 1.0, the value for no gain reduction.
    block.assign (static_cast<size_t> (size), 1.0f);
    previousSuffix.assign (static_cast<size_t> (size), 1.0f);
    position = 0;
    runningMinimum = 1.0f;
}

void LookAheadLimiter::prepare (double sampleRate)
{
    const auto fs = sampleRate;

    ceiling = maths::exp10 (ceilingExponent);

    // The look-ahead length L is at least 1: 48 kHz gives 96, and 44.1 kHz gives ceil(88.2) = 89.
    lookAheadLength = std::max (1, static_cast<int> (maths::ceil (lookAheadSeconds * fs)));

    fastReleaseCoef = 1.0f - static_cast<float> (maths::exp (-1.0 / (fastReleaseSeconds * fs)));
    slowReleaseCoef = 1.0f - static_cast<float> (maths::exp (-1.0 / (slowReleaseSeconds * fs)));
    averagingCoef = static_cast<float> (maths::exp (-1.0 / fs)); // the gain's 1-second average

    // the request window holds this instant's request and the L before it
    requestWindow.prepare (lookAheadLength + 1);
    averageWindow.assign (static_cast<std::size_t> (lookAheadLength), 1.0f);

    // The audio waits for the look-ahead plus the estimator's own delay.
    delayLength = lookAheadLength + TruePeakEstimator::delay;

    for (auto& line : delayLines)
        line.assign (static_cast<std::size_t> (delayLength), 0.0f);

    heldGain = 1.0f;
    slowGainAverage = 1.0f;
    // With L slots of 1.0 the sum is L, so the first smoothed gain is exactly 1.
    runningSum = static_cast<double> (lookAheadLength);
    averagePosition = 0;
    delayPosition = 0;
    inverseLength = 1.0f / static_cast<float> (lookAheadLength);
}

} // namespace ondrel
