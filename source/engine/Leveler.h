#pragma once

#include "Maths.h"

#include <cmath>

namespace ondrel
{

/** Slow automatic gain that rides the programme toward -20 dB within +/-20 dB,
    gated below -45 dB, followed by the fixed +8 dB drive.
*/
class Leveler
{
public:
    void prepare (double sampleRate) noexcept;

    /** Updates the gain from the detector value of one sample instant. */
    void update (float detectorValue, bool& gateClosedInBlock, bool& movedInBlock) noexcept
    {
        const auto c = detectorValue;
        levelAvg = (1.0f - levelAvgCoef) * (c - levelAvg) + levelAvg;

        const auto k = c > levelPeak ? peakAttackCoef : peakReleaseCoef;
        levelPeak = (1.0f - k) * (c - levelPeak) + levelPeak;

        if (levelPeak > gateThreshold)
        {
            holdCount = 0.0;

            const auto m = levelAvg < minimumLevel ? minimumLevel : levelAvg;
            const auto r = 20.0f * maths::log10 (targetLevel / m);
            const auto wanted = r < -rangeDb ? -rangeDb : (r > rangeDb ? rangeDb : r);
            const auto err = wanted - gainDb;

            auto step = 0.0f;

            if (err < -fastCutDb)
            {
                step = err * fastCoef;

                if (step < -fastRate)
                    step = -fastRate;
            }
            else if (std::abs (err) > deadBandDb)
            {
                step = err * slowCoef;

                if (step < -slowRate)
                    step = -slowRate;
                else if (step > slowRate)
                    step = slowRate;
            }

            gainDb = gainDb + step;

            if (step != 0.0f)
                movedInBlock = true;
        }
        else
        {
            holdCount = holdCount + 1.0;
            gateClosedInBlock = true;

            if (holdCount > holdLength)
                gainDb = gainDb + (0.0f - gainDb) * returnCoef;
        }
    }

    /** Linear gain of the leveler and the drive together. The gain rests most of
        the time, so the exponential is only worked out again when it moves.
    */
    float gain() noexcept
    {
        if (gainDb != appliedGainDb)
        {
            appliedGainDb = gainDb;
            appliedGain = maths::exp (gainDb * decibelsToExponent) * drive;
        }

        return appliedGain;
    }

    static constexpr float minimumLevel = 0.000001f;

    /** exp (dB * this) is the linear gain of dB: ln 10 / 20, here the float one step
        below its own rounding, which every gain of the leveler is computed with.
    */
    static constexpr float decibelsToExponent = 0.11512925f;

    static constexpr float rangeDb = 20.0f;   // the gain stays within +/- this
    static constexpr float fastCutDb = 6.0f;  // too loud by more: the fast cut
    static constexpr float deadBandDb = 1.0f; // closer to the target: no move

    // Times in seconds and rates in dB per second.
    static constexpr double averageSeconds = 0.3;
    static constexpr double peakAttackSeconds = 0.001;
    static constexpr double peakReleaseSeconds = 0.06;
    static constexpr double slowRateDbPerSecond = 6.0;
    static constexpr double fastSeconds = 0.15;
    static constexpr double fastRateDbPerSecond = 40.0;
    static constexpr double holdSeconds = 20.0; // below the gate, before the return
    static constexpr double returnSeconds = 20.0;

    // Levels as single-precision powers of ten (dB / 20).
    static constexpr float gateExponent = -2.25f;  // -45 dB
    static constexpr float targetExponent = -1.0f; // -20 dB
    static constexpr float driveExponent = 0.4f;   // +8 dB

    float levelAvgCoef = 0.0f, levelAvg = 0.0f;
    float peakAttackCoef = 0.0f, peakReleaseCoef = 0.0f, levelPeak = 0.0f;
    float gateThreshold = 0.0f, targetLevel = 0.0f;
    float slowCoef = 0.0f, slowRate = 0.0f, fastCoef = 0.0f, fastRate = 0.0f, returnCoef = 0.0f;
    double holdLength = 0.0, holdCount = 0.0;
    float gainDb = 0.0f;
    float drive = 1.0f;

private:
    float appliedGainDb = 0.0f, appliedGain = 1.0f;
};

} // namespace ondrel
