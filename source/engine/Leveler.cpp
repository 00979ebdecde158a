#include "Leveler.h"

namespace ondrel
{

namespace
{
    // Coefficients of the form 1 - e are formed from e rounded to float.
    float oneMinusExp (double exponent) noexcept
    {
        return 1.0f - static_cast<float> (std::exp (exponent));
    }
}

void Leveler::prepare (double sampleRate) noexcept
{
    const auto fs = sampleRate;

    levelAvgCoef = static_cast<float> (std::exp (-1.0 / (0.3 * fs)));
    levelAvg = 0.0f;
    peakAttackCoef = static_cast<float> (std::exp (-1.0 / (0.001 * fs)));
    peakReleaseCoef = static_cast<float> (std::exp (-1.0 / (0.06 * fs)));
    levelPeak = 0.0f;

    gateThreshold = ::exp10f (gateExponent);
    targetLevel = ::exp10f (targetExponent);

    slowCoef = oneMinusExp (-1.0 / fs);
    slowRate = static_cast<float> (6.0 / fs);
    fastCoef = oneMinusExp (-1.0 / (0.15 * fs));
    fastRate = static_cast<float> (40.0 / fs);
    returnCoef = oneMinusExp (-1.0 / (20.0 * fs));

    holdLength = 20.0 * fs;
    holdCount = 0.0;
    gainDb = 0.0f;
    drive = ::exp10f (driveExponent);
    appliedGainDb = gainDb;
    appliedGain = ::expf (gainDb * decibelsToExponent) * drive;
}

} // namespace ondrel
