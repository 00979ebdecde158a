#include "ConditioningFilters.h"

#include <cmath>

namespace ondrel
{

void ConditioningFilters::hpf2 (Biquad& section, double cutoff, double sampleRate) noexcept
{
    const auto w = (cutoff * 6.283185307179586) / sampleRate;
    const auto s = std::sin (w);
    const auto k = std::cos (w);
    const auto alpha = s / 1.41421356;
    const auto a0 = alpha + 1.0;

    section.b0 = ((1.0 + k) * 0.5) / a0;
    section.b1 = -(1.0 + k) / a0;
    section.b2 = section.b0;
    section.a1 = (-2.0 * k) / a0;
    section.a2 = (1.0 - alpha) / a0;

    for (auto ch = 0; ch < 2; ++ch)
        section.z1[ch] = section.z2[ch] = 0.0;
}

void ConditioningFilters::prepare (double sampleRate) noexcept
{
    hpf2 (rumbleFilter, 30.0, sampleRate);
    hpf2 (detectorFilter, 120.0, sampleRate);

    // pi times the break frequencies 200, 340 and 560 Hz
    static constexpr double breakConstants[] { 628.3185307179587, 1068.1415022205297, 1759.291886010284 };

    for (size_t i = 0; i < rotator.size(); ++i)
    {
        auto& section = rotator[i];
        const auto t = std::tan (breakConstants[i] / sampleRate);
        section.coef = (t - 1.0) / (t + 1.0);

        for (auto ch = 0; ch < 2; ++ch)
            section.x1[ch] = section.y1[ch] = 0.0;
    }
}

} // namespace ondrel
