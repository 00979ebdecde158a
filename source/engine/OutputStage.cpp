#include "OutputStage.h"

#include <algorithm>
#include <iterator>

namespace ondrel
{

void OutputStage::prepare (double sampleRate, bool powerOn) noexcept
{
    quantisationStep = 1.0f / 8388608.0f;
    inverseStep = 8388608.0;

    if (sampleRate < 50000.0)
    {
        static constexpr double shaping[shapingTaps] { 2.412, -3.37, 3.937, -4.174, 3.353, -2.205, 1.281, -0.569, 0.0847 };
        std::copy (std::begin (shaping), std::end (shaping), std::begin (noiseShapingCoefficients));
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
    crossfadeStep = static_cast<float> (1.0 / std::max (0.02 * sampleRate, 1.0));
}

} // namespace ondrel
