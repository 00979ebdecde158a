// exp2 and the double log10, correctly rounded by way of double-double arithmetic
// (only the renderer uses them, a few times per file), and the exact ceil.

#include "DoubleDouble.h"
#include "Maths.h"
#include "MathsBits.h"
#include "MathsTables.h"

namespace ondrel::maths
{

using namespace detail;

namespace
{
    /** e^r for |r| <= ln 2 / 2, to about 2^-100: e^(r / 256) - 1 from the Taylor
        series, then squared eight times as e - 1 (2e + e^2), so that the small e keeps
        its relative accuracy.
    */
    DoubleDouble expOfReduced (DoubleDouble r) noexcept
    {
        const auto a = r * 0x1p-8;
        auto e = tables::inverseFactorials[10];

        for (auto n = 9; n >= 1; --n)
            e = e * a + tables::inverseFactorials[n];

        e = e * a;

        for (auto i = 0; i < 8; ++i)
            e = e * 2.0 + e * e;

        return DoubleDouble { 1.0, 0.0 } + e;
    }

    /** log (m) for m in [sqrt (1/2), sqrt (2)], to about 2^-100 relative:
        2 atanh (s) with s = (m - 1) / (m + 1), |s| <= 0.172, by its series to s^43.
    */
    DoubleDouble logOfReduced (double m) noexcept
    {
        const auto s = DoubleDouble { m - 1.0, 0.0 } / twoSum (m, 1.0); // m - 1 is exact
        const auto s2 = s * s;
        const auto inverseOdd = [] (int n) { return DoubleDouble { 1.0, 0.0 } / DoubleDouble { 2.0 * n + 1.0, 0.0 }; };
        auto p = inverseOdd (21);

        for (auto n = 20; n >= 0; --n)
            p = p * s2 + inverseOdd (n);

        return s * p * 2.0;
    }

    /** The integer nearest to v, for |v| < 2^51. */
    double nearestInteger (double v) noexcept { return (v + integerShift) - integerShift; }

    /** y 2^k rounded once, for a double-double y in [1/2, 2]. */
    double scaledByPowerOfTwo (DoubleDouble y, int k) noexcept
    {
        // in two steps so that neither factor overflows
        const auto half = k / 2;
        const auto scale1 = doubleFromBits (static_cast<std::uint64_t> (1023 + half) << 52);
        const auto scale2 = doubleFromBits (static_cast<std::uint64_t> (1023 + k - half) << 52);

        if (k > -1000)
            return rounded (y) * scale1 * scale2;

        // the result is subnormal: round at the subnormal precision
        return (y.hi * scale1 + y.lo * scale1) * scale2;
    }
} // namespace

double exp2 (double x) noexcept
{
    if (x != x)
        return x + x;

    if (x >= 1024.0)
        return doubleInfinity;

    if (x < -1075.0)
        return 0.0;

    const auto k = nearestInteger (x);
    const auto y = expOfReduced (tables::ln2DoubleDouble * (x - k)); // x - k is exact
    return scaledByPowerOfTwo (y, static_cast<int> (k));
}

double log10 (double x) noexcept
{
    if (! (x > 0.0 && x < doubleInfinity))
    {
        if (x == 0.0)
            return -doubleInfinity;

        return x > 0.0 ? x : (x != x ? x + x : std::numeric_limits<double>::quiet_NaN());
    }

    auto k = 0;

    if (x < DBL_MIN)
    {
        x *= 0x1p54;
        k = -54;
    }

    // x = 2^k m with m in [sqrt (1/2), sqrt (2))
    const auto bits = bitsOf (x);
    k += static_cast<int> (bits >> 52) - 1023;
    auto m = doubleFromBits ((bits & 0xfffffffffffff) | (std::uint64_t { 1023 } << 52));

    if (m > 0x1.6a09e667f3bcdp+0)
    {
        m *= 0.5;
        ++k;
    }

    const auto ln = tables::ln2DoubleDouble * static_cast<double> (k) + logOfReduced (m);
    return rounded (ln * tables::inverseLn10DoubleDouble);
}

double ceil (double x) noexcept
{
    if (! (x > -0x1p52 && x < 0x1p52)) // NaN, infinities and numbers that are integers already
        return x;

    auto t = static_cast<double> (static_cast<std::int64_t> (x)); // toward zero

    if (t < x)
        t += 1.0;

    return t == 0.0 && (x < 0.0 || bitsOf (x) >> 63) ? -0.0 : t;
}

} // namespace ondrel::maths
