/*
 * Builds three interpolation kernels, each an eight-tap windowed sinc normalised to unity gain at
 * DC. It packs them tap by tap into vector lanes for process, then clears both channels'
 * histories.
 */
#include "TruePeakEstimator.h"
#include "Maths.h"

namespace ondrel
{

void TruePeakEstimator::prepare() noexcept
{
    constexpr auto pi = 3.141592653589793;

    for (auto k = 1; k <= numPhases; ++k)
    {
        // Phases 1 to 3 sit at 3.25, 3.5 and 3.75, which are a quarter, half and three quarters of
        // the way from tap 3 to tap 4.
        const auto point = k * 0.25 + static_cast<double> (centreTap);
        double products[numTaps];
        auto sum = 0.0;

        for (auto n = 0; n < numTaps; ++n)
        {
            const auto t = n - point;
            const auto x = t * pi;
            // the points lie between taps, so t is never 0 here; the guard keeps
            // sinc defined at 0 all the same
            const auto sinc = std::abs (t) < 1e-9 ? 1.0 : maths::sin (x) / x;
            // The raised cosine falls to zero where t is ±4.5, just beyond the outermost taps.
            const auto window = (maths::cos (x / 4.5) + 1.0) * 0.5;
            products[n] = window * sinc;
        }

        for (auto n = 0; n < numTaps; ++n)
            sum += products[n];

        for (auto n = 0; n < numTaps; ++n)
            kernel[k - 1][n] = static_cast<float> (static_cast<double> (static_cast<float> (products[n])) / sum);
    }

    for (auto n = 0; n < numTaps; ++n)
        tapLanes[n] = Lanes { kernel[0][n], kernel[1][n], kernel[2][n], 0.0f };

    for (auto& channel : history)
        for (auto& h : channel)
            h = Lanes {};

    position[0] = position[1] = 0;
}

} // namespace ondrel
