/*
 * Resets the output stage for a sample rate: the 24-bit rounding step, noise shaping on or off, a
 * cleared error history, and the crossfade's starting gain and per-sample step.
 */
#include "OutputStage.h"

#include <algorithm>
#include <iterator>

namespace ondrel
{

void OutputStage::prepare (double sampleRate, bool powerOn) noexcept
{
    quantisationStep = 1.0f / quantisationSteps;
    inverseStep = static_cast<double> (quantisationSteps);

    // Only rates below 50 kHz are shaped; at order 0, quantise takes the plain dithered rounding
    // path.
    if (sampleRate < shapingRateLimit)
    {
        std::copy (std::begin (shapingCoefficients), std::end (shapingCoefficients), std::begin (noiseShapingCoefficients));
        noiseShapingOrder = shapingTaps;
    }
    else
    {
        noiseShapingOrder = 0;
    }

    for (auto& row : errorHistory)
        std::fill (std::begin (row), std::end (row), 0.0);

    errorPosition[0] = errorPosition[1] = 0;

    crossfadeGain = powerOn ? 1.0f : 0.0f;
    // At 48 kHz the fade spans 960 samples, a step of about 0.00104.
    crossfadeStep = static_cast<float> (1.0 / std::max (crossfadeSeconds * sampleRate, 1.0));
}

} // namespace ondrel
