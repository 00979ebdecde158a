// The double exp, by the method of glibc 2.36 as it runs on a processor without FMA,
// with the tables of MathsTables.h. The expressions keep glibc's order of
// operations, on which every last bit depends.

#include "Maths.h"
#include "MathsBits.h"
#include "MathsTables.h"

namespace ondrel::maths
{

using namespace detail;

namespace
{
    // x = k ln 2 / 128 + r with an integer k and |r| <= ln 2 / 256, and
    // e^x = 2^(k/128) e^r, 2^(k/128) from the table.

    constexpr double expInvLn2N = tables::log2e * 128;

    /** Fixed data: glibc's fit of e^r - 1 - r on |r| <= ln 2 / 256, r^2 to r^5. */
    constexpr double expPoly[] { 0x1.ffffffffffdbdp-2, 0x1.555555555543cp-3, 0x1.55555cf172b91p-5, 0x1.1111167a4d017p-7 };

    /** scale (1 + tmp) where the result may overflow (k > 0) or be subnormal. */
    double expNearTheLimits (double tmp, std::uint64_t scaleBits, std::uint64_t k) noexcept
    {
        if ((k & 0x80000000) == 0)
        {
            const auto scale = doubleFromBits (scaleBits - (std::uint64_t { 1009 } << 52));
            return 0x1p1009 * (scale + scale * tmp);
        }

        const auto scale = doubleFromBits (scaleBits + (std::uint64_t { 1022 } << 52));
        auto y = scale + scale * tmp;

        if (y < 1.0)
        {
            // round once, at the subnormal precision
            auto lo = scale - y + scale * tmp;
            const auto hi = 1.0 + y;
            lo = 1.0 - hi + y + lo;
            y = (hi + lo) - 1.0;

            if (y == 0.0)
                y = 0.0; // never -0
        }

        return 0x1p-1022 * y;
    }
} // namespace

double exp (double x) noexcept
{
    // the top 12 bits of 2^-54, 512, 1024 and infinity
    constexpr std::uint32_t tinyTop = 0x3c9, largeTop = 0x408, overflowTop = 0x409, infinityTop = 0x7ff;

    auto abstop = static_cast<std::uint32_t> (bitsOf (x) >> 52) & 0x7ff;

    if (abstop - tinyTop >= largeTop - tinyTop)
    {
        if (abstop - tinyTop >= 0x80000000) // |x| < 2^-54
            return 1.0 + x;

        if (abstop >= overflowTop)
        {
            if (x == -doubleInfinity)
                return 0.0;

            if (abstop >= infinityTop)
                return 1.0 + x;

            return (bitsOf (x) & signBit) != 0 ? 0.0 : doubleInfinity;
        }

        abstop = 0; // |x| >= 512: the result may overflow or be subnormal
    }

    const auto z = expInvLn2N * x;
    auto kd = z + integerShift;
    const auto k = bitsOf (kd); // k in the low bits
    kd -= integerShift;
    const auto r = x + kd * tables::expNegLn2HiN + kd * tables::expNegLn2LoN;

    const auto index = 2 * (k % 128);
    const auto tail = doubleFromBits (tables::exp[index]);
    const auto scaleBits = tables::exp[index + 1] + (k << 45);

    const auto r2 = r * r;
    const auto tmp = tail + r + r2 * (expPoly[0] + r * expPoly[1]) + r2 * r2 * (expPoly[2] + r * expPoly[3]);

    if (abstop == 0)
        return expNearTheLimits (tmp, scaleBits, k);

    const auto scale = doubleFromBits (scaleBits);
    return scale + scale * tmp;
}

} // namespace ondrel::maths
