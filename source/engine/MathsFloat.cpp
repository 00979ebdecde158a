// The float functions: exp, exp10, log and log10, by glibc 2.36's methods. The
// constants marked "fixed data" must be exactly these numbers; the ones that follow
// from a definition are in MathsTables.h.

#include "Maths.h"
#include "MathsBits.h"
#include "MathsTables.h"

#include <iterator>

namespace ondrel::maths
{

using namespace detail;

namespace
{
    //==============================================================================
    // 2^(z/32) for the exponentials

    constexpr int exp2TableBits = 5;
    constexpr int exp2TableSize = 1 << exp2TableBits;
    static_assert (std::size (tables::floatExp2) == exp2TableSize);

    /** Fixed data: the degree-3 minimax fit of 2^x - 1 on |x| <= 1/64 (relative
        error 1.7 * 2^-34) that glibc uses, each coefficient divided by 32 per power
        of x so that the polynomial takes r = z - k directly.
    */
    constexpr double exp2Poly[] { 0x1.c6af84b912394p-5 / 32 / 32 / 32,
                                  0x1.ebfce50fac4f3p-3 / 32 / 32,
                                  0x1.62e42ff0c52d6p-1 / 32 };

    /** 2^(z/32) for |z| below 2^22, to about 2^-33 relative: z = k + r with an integer
        k and |r| <= 1/2, 2^(k/32) from the table and 2^(r/32) from the polynomial.
    */
    double exp2Scaled (double z) noexcept
    {
        auto kd = z + integerShift;
        const auto ki = bitsOf (kd); // k in the low bits
        kd -= integerShift;
        const auto r = z - kd;

        const auto scale = doubleFromBits (tables::floatExp2[ki % exp2TableSize] + (ki << (52 - exp2TableBits)));
        const auto high = exp2Poly[0] * r + exp2Poly[1];
        const auto r2 = r * r;
        const auto low = exp2Poly[2] * r + 1.0;
        return (high * r2 + low) * scale;
    }

    //==============================================================================
    // The natural logarithm of a float in [1/2, 2)

    constexpr int logTableSize = 16;
    constexpr std::uint32_t logTableOffset = 0x3f330000; // z is reduced into [this, 2 * this)

    /** Fixed data (glibc's): for the 16 subintervals of [0x1.66p-1, 0x1.66p0), a double
        near 1/c, c near the middle, chosen so that log (c) rounds with a tiny error,
        and log (c) rounded to nearest. The interval around 1 has c = 1 exactly.
    */
    struct LogEntry
    {
        double invC, logC;
    };

    constexpr LogEntry logTable[logTableSize] {
        { 0x1.661ec79f8f3bep+0, -0x1.57bf7808caadep-2 }, { 0x1.571ed4aaf883dp+0, -0x1.2bef0a7c06ddbp-2 }, { 0x1.49539f0f010bp+0, -0x1.01eae7f513a67p-2 }, { 0x1.3c995b0b80385p+0, -0x1.b31d8a68224e9p-3 }, { 0x1.30d190c8864a5p+0, -0x1.6574f0ac07758p-3 }, { 0x1.25e227b0b8eap+0, -0x1.1aa2bc79c81p-3 }, { 0x1.1bb4a4a1a343fp+0, -0x1.a4e76ce8c0e5ep-4 }, { 0x1.12358f08ae5bap+0, -0x1.1973c5a611cccp-4 }, { 0x1.0953f419900a7p+0, -0x1.252f438e10c1ep-5 }, { 0x1p+0, 0x0p+0 }, { 0x1.e608cfd9a47acp-1, 0x1.aa5aa5df25984p-5 }, { 0x1.ca4b31f026aap-1, 0x1.c5e53aa362eb4p-4 }, { 0x1.b2036576afce6p-1, 0x1.526e57720db08p-3 }, { 0x1.9c2d163a1aa2dp-1, 0x1.bc2860d22477p-3 }, { 0x1.886e6037841edp-1, 0x1.1058bc8a07ee1p-2 }, { 0x1.767dcf5534862p-1, 0x1.4043057b6ee09p-2 }
    };

    /** Fixed data: glibc's fit of log1p (r) - r on the table's subintervals, highest power first. */
    constexpr double logPoly[] { -0x1.00ea348b88334p-2, 0x1.5575b0be00b6ap-2, -0x1.ffffef20a4123p-2 };

    /** log (x) for a positive normal x, rounded to float: x = 2^k z with z in
        [0x1.66p-1, 0x1.66p0), log (x) = k ln 2 + log (c) + log1p (z / c - 1).
    */
    float logOfReduced (float x) noexcept
    {
        const auto ix = bitsOf (x);
        const auto tmp = ix - logTableOffset;
        const auto i = (tmp >> 19) % logTableSize;
        const auto k = static_cast<std::int32_t> (tmp) >> 23;
        const auto z = static_cast<double> (floatFromBits (ix - (tmp & 0xff800000)));
        const auto& entry = logTable[i];

        const auto r = z * entry.invC - 1.0;
        const auto y0 = entry.logC + static_cast<double> (k) * tables::ln2;
        const auto r2 = r * r;
        auto y = logPoly[1] * r + logPoly[2];
        y = logPoly[0] * r2 + y;
        y = y * r2 + (y0 + r);
        return static_cast<float> (y);
    }

    /** Fixed data: the rest of log10 (2) below tables::log10of2Head as fdlibm-derived
        libraries carry it, three float steps below the exact remainder (0x355427db).
    */
    constexpr float log10of2Tail = 7.9034151668e-07f;
} // namespace

//==============================================================================
float exp (float x) noexcept
{
    const auto abstop = (bitsOf (x) >> 20) & 0x7ff;

    if (abstop >= (bitsOf (88.0f) >> 20)) // |x| >= 88, infinities and NaN
    {
        if (x == -floatInfinity)
            return 0.0f;

        if (abstop >= (bitsOf (floatInfinity) >> 20))
            return x + x;

        if (x > 0x1.62e42ep6f) // beyond log (2^128)
            return floatInfinity;

        if (x < -0x1.9fe368p6f) // below log (2^-150)
            return 0.0f;
    }

    return static_cast<float> (exp2Scaled (tables::log2e * exp2TableSize * static_cast<double> (x)));
}

float exp10 (float x) noexcept
{
    const auto abstop = (bitsOf (x) >> 19) & 0xfff;

    if (abstop >= (bitsOf (38.0f) >> 19)) // |x| >= 38, infinities and NaN
    {
        if (x == -floatInfinity)
            return 0.0f;

        if (abstop >= (bitsOf (floatInfinity) >> 19))
            return x + x;

        if (x > 0x26.8826ap0f) // 10^x would reach 2^128
            return floatInfinity;

        if (x < -0x2d.278d4p0f) // 10^x would be below 2^-150
            return 0.0f;
    }

    return static_cast<float> (exp2Scaled (tables::log2of10 * exp2TableSize * static_cast<double> (x)));
}

float log (float x) noexcept
{
    auto ix = bitsOf (x);

    if (ix - 0x00800000 >= 0x7f800000 - 0x00800000) // below the normal floats, infinities and NaN
    {
        if ((ix & 0x7fffffff) == 0)
            return -floatInfinity;

        if (ix == 0x7f800000)
            return x;

        if ((ix & 0x80000000) != 0 || ix * 2 >= 0xff000000)
            return (x - x) / (x - x); // NaN: glibc's for negatives, the payload kept for NaNs

        ix = bitsOf (x * 0x1p23f) - (23u << 23); // subnormal: normalised, the exponent kept
    }

    return logOfReduced (floatFromBits (ix));
}

float log10 (float x) noexcept
{
    auto hx = static_cast<std::int32_t> (bitsOf (x));
    std::int32_t k = 0;

    if (hx < 0x00800000) // below the normal floats, zeros and negatives
    {
        if ((hx & 0x7fffffff) == 0)
            return -floatInfinity;

        if (x < 0.0f)
            return std::numeric_limits<float>::quiet_NaN();

        if (hx < 0)
            return x + x; // a NaN with the sign bit keeps its payload

        k -= 25;
        x *= 0x1p25f; // subnormal: scale into the normal range
        hx = static_cast<std::int32_t> (bitsOf (x));
    }

    if (hx >= 0x7f800000)
        return x + x;

    // x = 2^(k + i) m with m in [1, 2), or [1/2, 1) when k is negative (i = 1)
    k += (hx >> 23) - 127;
    const auto i = k < 0 ? 1 : 0;
    const auto m = floatFromBits (static_cast<std::uint32_t> ((hx & 0x007fffff) | ((0x7f - i) << 23)));
    const auto y = static_cast<float> (k + i);

    const auto z = y * log10of2Tail + tables::inverseLn10 * logOfReduced (m);
    return z + y * tables::log10of2Head;
}

} // namespace ondrel::maths
