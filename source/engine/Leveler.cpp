/*
 * Converts the leveler's times, rates and levels into per-sample coefficients for a given sample
 * rate, and resets the running state to 0 dB of leveling.
 */
#include "Leveler.h"

namespace ondrel
{

namespace
{
    // Coefficients of the form 1 - e are formed from e rounded to float.
    float oneMinusExp (double exponent) noexcept
    {
        // At 48 kHz a 1 s constant gives exp(-1/48000) ≈ 0.9999792, so the coefficient is about
        // 2.08e-5.
        return 1.0f - static_cast<float> (maths::exp (exponent));
    }
} // namespace

void Leveler::prepare (double sampleRate) noexcept
{
    const auto fs = sampleRate;

    levelAvgCoef = static_cast<float> (maths::exp (-1.0 / (averageSeconds * fs)));
    levelAvg = 0.0f;
    peakAttackCoef = static_cast<float> (maths::exp (-1.0 / (peakAttackSeconds * fs)));
    peakReleaseCoef = static_cast<float> (maths::exp (-1.0 / (peakReleaseSeconds * fs)));
    levelPeak = 0.0f;

    gateThreshold = maths::exp10 (gateExponent);
    targetLevel = maths::exp10 (targetExponent);

    slowCoef = oneMinusExp (-1.0 / fs); // time constant 1 s
    // The rate is in dB per sample: 6 dB/s at 48 kHz gives 0.000125.
    slowRate = static_cast<float> (slowRateDbPerSecond / fs);
    fastCoef = oneMinusExp (-1.0 / (fastSeconds * fs));
    fastRate = static_cast<float> (fastRateDbPerSecond / fs);
    returnCoef = oneMinusExp (-1.0 / (returnSeconds * fs));

    // The hold is counted in samples: 20 s at 48 kHz is 960000.
    holdLength = holdSeconds * fs;
    holdCount = 0.0;
    gainDb = 0.0f;
    drive = maths::exp10 (driveExponent);
    appliedGainDb = gainDb;
    // The cached gain matches gainDb from the start, so gain() returns only the drive (10^0.4 ≈
    // 2.512) until the gain moves.
    appliedGain = maths::exp (gainDb * decibelsToExponent) * drive;
}

} // namespace ondrel
