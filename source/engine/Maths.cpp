#include "Maths.h"
#include "MathsTables.h"

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <cstring>
#include <limits>

// The results are only the same everywhere with every operation rounded once, to its
// own type: no fast-math, no wider intermediates (x87), no contraction (the build
// passes -ffp-contract=off, which no macro reveals).
#if defined(__FAST_MATH__)
#error "Maths.cpp must be compiled without fast-math"
#endif

#if FLT_EVAL_METHOD != 0
#error "Maths.cpp needs float and double operations evaluated in their own precision"
#endif

// Tables and constants marked "generated" are printed (and checked) by
// scripts/maths-tables.py; the others are fixed data, as their comments say.

namespace ondrel::maths
{

namespace
{
    std::uint32_t bitsOf (float x) noexcept
    {
        std::uint32_t bits;
        std::memcpy (&bits, &x, sizeof bits);
        return bits;
    }

    float floatFromBits (std::uint32_t bits) noexcept
    {
        float x;
        std::memcpy (&x, &bits, sizeof x);
        return x;
    }

    std::uint64_t bitsOf (double x) noexcept
    {
        std::uint64_t bits;
        std::memcpy (&bits, &x, sizeof bits);
        return bits;
    }

    double doubleFromBits (std::uint64_t bits) noexcept
    {
        double x;
        std::memcpy (&x, &bits, sizeof x);
        return x;
    }

    constexpr auto floatInfinity = std::numeric_limits<float>::infinity();

    /** Adding it to a double below 2^51 in magnitude rounds it to an integer, which
        then sits in the low bits of the sum.
    */
    constexpr double integerShift = 0x1.8p52;

    //==============================================================================
    // Single precision: 2^(z/32) for the float exponentials

    constexpr int exp2TableBits = 5;
    constexpr int exp2TableSize = 1 << exp2TableBits;

    /** Generated: the bits of 2^(i/32) rounded to nearest, less i << 47, so that
        adding k << 47 for any integer k gives the bits of 2^(k/32).
    */
    constexpr std::uint64_t exp2Table[exp2TableSize] {
        0x3ff0000000000000, 0x3fefd9b0d3158574, 0x3fefb5586cf9890f, 0x3fef9301d0125b51,
        0x3fef72b83c7d517b, 0x3fef54873168b9aa, 0x3fef387a6e756238, 0x3fef1e9df51fdee1,
        0x3fef06fe0a31b715, 0x3feef1a7373aa9cb, 0x3feedea64c123422, 0x3feece086061892d,
        0x3feebfdad5362a27, 0x3feeb42b569d4f82, 0x3feeab07dd485429, 0x3feea47eb03a5585,
        0x3feea09e667f3bcd, 0x3fee9f75e8ec5f74, 0x3feea11473eb0187, 0x3feea589994cce13,
        0x3feeace5422aa0db, 0x3feeb737b0cdc5e5, 0x3feec49182a3f090, 0x3feed503b23e255d,
        0x3feee89f995ad3ad, 0x3feeff76f2fb5e47, 0x3fef199bdd85529c, 0x3fef3720dcef9069,
        0x3fef5818dcfba487, 0x3fef7c97337b9b5f, 0x3fefa4afa2a490da, 0x3fefd0765b6e4540
    };

    /** Fixed data: the degree-3 minimax fit of 2^x - 1 on |x| <= 1/64 (relative
        error 1.7 * 2^-34) that glibc uses, each coefficient divided by 32 per power
        of x so that the polynomial takes r = z - k directly.
    */
    constexpr double exp2Poly[] { 0x1.c6af84b912394p-5 / 32 / 32 / 32,
                                  0x1.ebfce50fac4f3p-3 / 32 / 32,
                                  0x1.62e42ff0c52d6p-1 / 32 };

    constexpr double log2e = 0x1.71547652b82fep+0;    // generated
    constexpr double log2of10 = 0x1.a934f0979a371p+1; // generated

    /** 2^(z/32) for |z| below 2^22, to about 2^-33 relative: z = k + r with an integer
        k and |r| <= 1/2, 2^(k/32) from the table and 2^(r/32) from the polynomial.
    */
    double exp2Scaled (double z) noexcept
    {
        auto kd = z + integerShift;
        const auto ki = bitsOf (kd); // k in the low bits
        kd -= integerShift;
        const auto r = z - kd;

        const auto scale = doubleFromBits (exp2Table[ki % exp2TableSize] + (ki << (52 - exp2TableBits)));
        const auto high = exp2Poly[0] * r + exp2Poly[1];
        const auto r2 = r * r;
        const auto low = exp2Poly[2] * r + 1.0;
        return (high * r2 + low) * scale;
    }

    //==============================================================================
    // Single precision: the natural logarithm of a float in [1/2, 2)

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

    constexpr double ln2 = 0x1.62e42fefa39efp-1; // generated

    /** log (x) for a normal x in [1/2, 2), rounded to float: x = 2^k z with z in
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
        const auto y0 = entry.logC + static_cast<double> (k) * ln2;
        const auto r2 = r * r;
        auto y = logPoly[1] * r + logPoly[2];
        y = logPoly[0] * r2 + y;
        y = y * r2 + (y0 + r);
        return static_cast<float> (y);
    }

    constexpr float inverseLn10 = 0.43429449201f;  // generated: 1 / ln 10 (0x3ede5bd9)
    constexpr float log10of2Head = 0.30102920532f; // generated: log10 (2) cut to 19 bits (0x3e9a2080)

    /** Fixed data: the rest of log10 (2) as fdlibm-derived libraries carry it, three
        float steps below the exact remainder (0x355427db).
    */
    constexpr float log10of2Tail = 7.9034151668e-07f;

    //==============================================================================
    // Double precision: exp, sin, cos and tan by the methods of glibc 2.36 as it runs
    // on a processor without FMA, with the tables of MathsTables.h. The expressions
    // keep glibc's order of operations, on which every last bit depends.

    constexpr auto doubleInfinity = std::numeric_limits<double>::infinity();
    constexpr std::uint64_t signBit = std::uint64_t { 1 } << 63;

    std::uint32_t lowWord (double x) noexcept { return static_cast<std::uint32_t> (bitsOf (x)); }
    std::uint32_t highWordMagnitude (double x) noexcept { return static_cast<std::uint32_t> (bitsOf (x) >> 32) & 0x7fffffff; }
    double magnitudeOf (double x) noexcept { return doubleFromBits (bitsOf (x) & ~signBit); }
    double withSignOf (double magnitude, double sign) noexcept { return doubleFromBits ((bitsOf (magnitude) & ~signBit) | (bitsOf (sign) & signBit)); }

    //==============================================================================
    // exp: x = k ln 2 / 128 + r with an integer k and |r| <= ln 2 / 256, and
    // e^x = 2^(k/128) e^r, 2^(k/128) from the table.

    constexpr double expInvLn2N = log2e * 128;
    constexpr double expNegLn2HiN = -0x1.62e42fefa0000p-8;  // generated: ln 2 / 128 cut to 36 bits after the point
    constexpr double expNegLn2LoN = -0x1.cf79abc9e3b3ap-47; // generated: the rest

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

    //==============================================================================
    // sin and cos: x = a + da near a point i/128 of the table, whose sine and cosine
    // are combined with short series in the distance from it.

    /** Fixed data: glibc's series for sin near 0 (|x| < 0.126), from x^3. */
    constexpr double sinSmall[] { -0x1.5555555555555p-3, 0x1.1111111110ecep-7, -0x1.a01a019db08b8p-13,
                                  0x1.71de27b9a7ed9p-19, -0x1.addffc2fcdf59p-26 };

    /** Fixed data: glibc's short series for sin and cos next to a table point. */
    constexpr double sinNear[] { -0x1.5555555555515p-3, 0x1.11110e829872fp-7 };
    constexpr double cosNear[] { 0x1.0000000000000p-1, -0x1.5555555555535p-5, 0x1.6c16bedd9e239p-10 };

    constexpr double tablePointShift = 0x1.8p45;       // adding it rounds to a multiple of 1/128
    constexpr double halfPiHi = 0x1.921fb54442d18p+0;  // generated: pi / 2
    constexpr double halfPiLo = 0x1.1a62633145c07p-54; // generated: the rest
    constexpr double twoOverPi = 0x1.45f306dc9c883p-1; // generated

    /** Fixed data: glibc's parts of pi / 2 for the reduction of moderate arguments. */
    constexpr double halfPiPart1 = 0x1.921fb58000000p+0, halfPiPart2 = -0x1.dde973c000000p-27;
    constexpr double halfPiPart3 = -0x1.cb3b398000000p-55, halfPiPart4 = -0x1.d747f23e32ed7p-83;

    struct Reduced
    {
        double a, da;    // x - n pi / 2 = a + da, |a| <= pi / 4 (a hair more far out)
        std::uint32_t n; // n modulo 4
    };

    struct TablePoint
    {
        double sin, sinRest, cos, cosRest;
        double distance; // |x| less the point
    };

    TablePoint nearestTablePoint (double magnitude) noexcept
    {
        const auto u = tablePointShift + magnitude;
        const auto* entry = tables::sinCos + 4 * lowWord (u);
        return { entry[0], entry[1], entry[2], entry[3], magnitude - (u - tablePointShift) };
    }

    double sinOfSmall (double x, double dx) noexcept
    {
        const auto xx = x * x;
        const auto series = ((((sinSmall[4] * xx + sinSmall[3]) * xx + sinSmall[2]) * xx + sinSmall[1]) * xx) + sinSmall[0];
        return x + ((series * x - 0.5 * dx) * xx + dx);
    }

    /** sin (x + dx) for |x| <= pi / 4 or so. */
    double sinOfReduced (double x, double dx) noexcept
    {
        if (magnitudeOf (x) < 0.126)
            return sinOfSmall (x, dx);

        if (x <= 0.0)
            dx = -dx;

        const auto p = nearestTablePoint (magnitudeOf (x));
        const auto y = p.distance;
        const auto yy = y * y;
        const auto s = y + (dx + y * yy * (sinNear[0] + yy * sinNear[1]));
        const auto c = y * dx + yy * (cosNear[0] + yy * (cosNear[1] + yy * cosNear[2]));
        const auto correction = (p.sinRest + s * p.cosRest - p.sin * c) + p.cos * s;
        return withSignOf (p.sin + correction, x);
    }

    /** cos (x + dx) for |x| <= pi / 4 or so. */
    double cosOfReduced (double x, double dx) noexcept
    {
        if (x < 0.0)
            dx = -dx;

        const auto p = nearestTablePoint (magnitudeOf (x));
        const auto y = p.distance + dx;
        const auto yy = y * y;
        const auto s = y + y * yy * (sinNear[0] + yy * sinNear[1]);
        const auto c = yy * (cosNear[0] + yy * (cosNear[1] + yy * cosNear[2]));
        const auto correction = (p.cosRest - s * p.sinRest - p.cos * c) - p.sin * s;
        return p.cos + correction;
    }

    /** sin of the reduced argument in quadrant n (cos for odd n). */
    double sinInQuadrant (const Reduced& r) noexcept
    {
        const auto y = (r.n & 1) != 0 ? cosOfReduced (r.a, r.da) : sinOfReduced (r.a, r.da);
        return (r.n & 2) != 0 ? -y : y;
    }

    struct FirstReduction
    {
        double xn, y;    // x - xn pi / 2 = y with the first two parts of pi / 2
        std::uint32_t n; // xn modulo 4
    };

    /** The nearest multiple of pi / 2 to x and the first steps of taking it away. */
    FirstReduction reduceFirstParts (double x) noexcept
    {
        const auto t = x * twoOverPi + integerShift;
        const auto xn = t - integerShift;
        return { xn, (x - xn * halfPiPart1) - xn * halfPiPart2, lowWord (t) & 3 };
    }

    /** x - n pi / 2 for |x| < 105414350, to 136 bits. */
    Reduced reduceModerate (double x) noexcept
    {
        const auto [xn, y, n] = reduceFirstParts (x);
        auto t1 = xn * halfPiPart3;
        const auto t2 = y - t1;
        auto db = (y - t2) - t1;
        t1 = xn * halfPiPart4;
        const auto b = t2 - t1;
        db += (t2 - b) - t1;
        return { b, db, n };
    }

    /** Generated: 2 / pi in 24-bit digits, the first just below the binary point. */
    constexpr double twoOverPiChunks[] {
        10680707.0, 7228996.0, 1387004.0, 2578385.0, 16069853.0, 12639074.0, 9804092.0, 4427841.0,
        16666979.0, 11263675.0, 12935607.0, 2387514.0, 4345298.0, 14681673.0, 3074569.0, 13734428.0,
        16653803.0, 1880361.0, 10960616.0, 8533493.0, 3062596.0, 8710556.0, 7349940.0, 6258241.0,
        3772886.0, 3769171.0, 3798172.0, 8675211.0, 12450088.0, 3874808.0, 9961438.0, 366607.0,
        15675153.0, 9132554.0, 7151469.0, 3571407.0, 2607881.0, 12013382.0, 4155038.0, 6285869.0,
        7677882.0, 13102053.0, 15825725.0, 473591.0, 9065106.0, 15363067.0, 6271263.0, 9264392.0
    };

    constexpr double splitter = 0x1p27 + 1.0; // splits a double into halves of 26 bits

    /** Fixed data: glibc's second part of pi / 2 for the reduction of huge arguments. */
    constexpr double hugeHalfPiPart2 = -0x1.dde9740000000p-27;

    struct Partial
    {
        double sum, b, bb; // integer part (modulo 4, within +-2) and fraction b + bb
    };

    /** The product of a 26-bit part of x (scaled by 2^-600) with 2 / pi, modulo 4. */
    Partial reduceHugePart (double part) noexcept
    {
        constexpr auto quadShift = 0x1.8p54; // adding it rounds to a multiple of 4

        auto k = static_cast<int> ((bitsOf (part) >> 52) & 2047);
        k = std::max (0, (k - 450) / 24);

        auto scale = doubleFromBits (static_cast<std::uint64_t> (1023 + 576 - 24 * k) << 52);
        double r[6];

        for (auto i = 0; i < 6; ++i)
        {
            r[i] = part * twoOverPiChunks[k + i] * scale;
            scale *= 0x1p-24;
        }

        auto sum = 0.0;

        for (auto i = 0; i < 3; ++i)
        {
            const auto s = (r[i] + integerShift) - integerShift;
            sum += s;
            r[i] -= s;
        }

        auto t = 0.0;

        for (auto i = 0; i < 6; ++i)
            t += r[5 - i];

        auto bb = (((((r[0] - t) + r[1]) + r[2]) + r[3]) + r[4]) + r[5];
        auto s = (t + integerShift) - integerShift;
        sum += s;
        t -= s;
        const auto b = t + bb;
        bb = (t - b) + bb;
        s = (sum + quadShift) - quadShift;
        sum -= s;
        return { sum, b, bb };
    }

    /** x - n pi / 2 for 105414350 <= |x| < infinity, with 2 / pi to 1152 bits. */
    Reduced reduceHuge (double x) noexcept
    {
        x *= 0x1p-600;
        const auto t0 = x * splitter;
        const auto x1 = t0 - (t0 - x);
        const auto x2 = x - x1;

        const auto p1 = reduceHugePart (x1);
        const auto p2 = reduceHugePart (x2);

        auto sum = p1.sum + p2.sum;
        auto b = p1.b + p2.b;
        auto bb = magnitudeOf (p1.b) > magnitudeOf (p2.b) ? (p1.b - b) + p2.b : (p2.b - b) + p1.b;

        if (b > 0.5)
        {
            b -= 1.0;
            sum += 1.0;
        }
        else if (b < -0.5)
        {
            b += 1.0;
            sum -= 1.0;
        }

        auto s = b + (bb + p1.bb + p2.bb);
        const auto t = ((b - s) + bb) + (p1.bb + p2.bb);
        b = s * splitter;
        const auto t1 = b - (b - s);
        const auto t2 = s - t1;
        b = s * halfPiHi;
        bb = (((t1 * halfPiPart1 - b) + t1 * hugeHalfPiPart2) + t2 * halfPiPart1)
           + (t2 * hugeHalfPiPart2 + s * halfPiLo + t * halfPiHi);
        s = b + bb;
        return { s, (b - s) + bb, static_cast<std::uint32_t> (static_cast<int> (sum)) & 3 };
    }

    /** Arguments from 2.426265 on; below, sin and cos reduce by pi / 2 on their own. */
    Reduced reduceByHalfPi (double x) noexcept
    {
        return highWordMagnitude (x) < 0x419921fb ? reduceModerate (x) : reduceHuge (x);
    }

    //==============================================================================
    // tan: |x| near a point x_i of the table, tan (x_i + z) from tan (x_i), cot (x_i)
    // and a short series in z; small arguments by a series alone.

    /** Fixed data: glibc's series for tan near 0, from x^3. */
    constexpr double tanSmall[] { 0x1.5555555555555p-2, 0x1.11111111107c6p-3, 0x1.ba1ba1cdb8745p-5,
                                  0x1.664ed49cfc666p-6, 0x1.2385a3cf2e4eap-7 };

    /** Fixed data: glibc's series for tan (z) - z next to a table point, from z^3. */
    constexpr double tanNear[] { 0x1.5555555554dbdp-2, 0x1.11112e0a6b45fp-3 };

    /** Fixed data: glibc's bounds between the methods. */
    constexpr double tanTiny = 0x1.b096c00000000p-27;      // 1.259e-8
    constexpr double tanSmallLimit = 0x1.f212d00000000p-5; // 0.0608
    constexpr double tanTableLimit = 0x1.92f1a00000000p-1; // 0.787
    constexpr double tanModerateLimit = 25.0;
    constexpr double tanLargeLimit = 0x1.7d78400000000p+26;   // 1e8
    constexpr double tanHalfPiPart3 = -0x1.cb3b399d747f2p-55; // fixed data: for up to 25

    double tanSeries (double x2) noexcept
    {
        auto t = tanSmall[3] + x2 * tanSmall[4];
        t = tanSmall[2] + x2 * t;
        t = tanSmall[1] + x2 * t;
        return tanSmall[0] + x2 * t;
    }

    /** x + y exactly, as the rounded sum and the rest (Dekker). */
    Reduced exactSum (double x, double y, std::uint32_t n) noexcept
    {
        const auto a = x + y;
        return { a, magnitudeOf (x) > magnitudeOf (y) ? (x - a) + y : (y - a) + x, n };
    }

    /** 1 / (b + db) as a double (Dekker's division). */
    double inverseOf (double b, double db) noexcept
    {
        const auto c = 1.0 / b;

        // c * b exactly, split in halves
        auto p = splitter * c;
        const auto hc = (c - p) + p, tc = c - hc;
        p = splitter * b;
        const auto hb = (b - p) + p, tb = b - hb;
        p = hc * hb;
        const auto q = hc * tb + tc * hb;
        const auto u = p + q;
        const auto uu = ((p - u) + q) + tc * tb;

        const auto cc = (((1.0 - u) - uu) + 0.0 - c * db) / b;
        const auto z = c + cc;
        return z + ((c - z) + cc);
    }

    /** tan (a + da), or -cot (a + da) for odd n, with |a| <= pi / 4 or so. */
    double tanOfReduced (const Reduced& r) noexcept
    {
        const auto a = r.a, da = r.da;
        const auto n = r.n & 1;

        const auto sign = a < 0.0 ? -1.0 : 1.0;
        const auto ya = a < 0.0 ? -a : a;
        const auto yya = a < 0.0 ? -da : da;

        if (ya <= tanSmallLimit)
        {
            const auto a2 = a * a;
            const auto t2 = da + a * a2 * tanSeries (a2);

            if (n == 0)
                return a + t2;

            const auto b = exactSum (a, t2, n);
            return -inverseOf (b.a, b.da);
        }

        const auto& entry = tables::tan[static_cast<int> (-15.5 + 256 * ya)];
        const auto z = (ya - entry.x) + yya;
        const auto z2 = z * z;
        const auto pz = z + z * z2 * (tanNear[0] + z2 * tanNear[1]);

        if (n == 0)
            return sign * (entry.tanX + pz * (entry.cotX + entry.tanX) / (entry.cotX - pz));

        return -sign * (entry.cotX - pz * (entry.tanX + entry.cotX) / (entry.tanX + pz));
    }

    //==============================================================================
    // Double-double arithmetic (an unevaluated sum hi + lo, about 106 bits), for the
    // functions that are correctly rounded instead: exp2 and the double log10.

    struct DoubleDouble
    {
        double hi, lo;
    };

    /** a + b exactly, for |a| >= |b| or a == 0. */
    DoubleDouble quickTwoSum (double a, double b) noexcept
    {
        const auto s = a + b;
        return { s, b - (s - a) };
    }

    /** a + b exactly. */
    DoubleDouble twoSum (double a, double b) noexcept
    {
        const auto s = a + b;
        const auto bv = s - a;
        const auto av = s - bv;
        return { s, (a - av) + (b - bv) };
    }

    /** The halves of a, 26 bits each, whose products are exact. */
    DoubleDouble split (double a) noexcept
    {
        const auto t = splitter * a;
        const auto hi = t - (t - a);
        return { hi, a - hi };
    }

    /** a * b exactly (without a fused multiply-add). */
    DoubleDouble twoProduct (double a, double b) noexcept
    {
        const auto p = a * b;
        const auto as = split (a), bs = split (b);
        const auto err = ((as.hi * bs.hi - p) + as.hi * bs.lo + as.lo * bs.hi) + as.lo * bs.lo;
        return { p, err };
    }

    DoubleDouble operator+ (DoubleDouble a, DoubleDouble b) noexcept
    {
        const auto s = twoSum (a.hi, b.hi);
        const auto t = twoSum (a.lo, b.lo);
        auto r = quickTwoSum (s.hi, s.lo + t.hi);
        return quickTwoSum (r.hi, r.lo + t.lo);
    }

    DoubleDouble operator- (DoubleDouble a) noexcept { return { -a.hi, -a.lo }; }

    DoubleDouble operator* (DoubleDouble a, DoubleDouble b) noexcept
    {
        const auto p = twoProduct (a.hi, b.hi);
        return quickTwoSum (p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
    }

    DoubleDouble operator* (DoubleDouble a, double b) noexcept
    {
        const auto p = twoProduct (a.hi, b);
        return quickTwoSum (p.hi, p.lo + a.lo * b);
    }

    DoubleDouble operator/ (DoubleDouble a, DoubleDouble b) noexcept
    {
        const auto q1 = a.hi / b.hi;
        auto rest = a + -(b * q1);
        const auto q2 = rest.hi / b.hi;
        rest = rest + -(b * q2);
        const auto q3 = rest.hi / b.hi;
        return quickTwoSum (q1, q2) + DoubleDouble { q3, 0.0 };
    }

    /** The double nearest to hi + lo. */
    double rounded (DoubleDouble a) noexcept { return a.hi + a.lo; }

    constexpr DoubleDouble ln2DoubleDouble { 0x1.62e42fefa39efp-1, 0x1.abc9e3b39803fp-56 };         // generated
    constexpr DoubleDouble inverseLn10DoubleDouble { 0x1.bcb7b1526e50ep-2, 0x1.95355baaafad3p-57 }; // generated

    /** Generated: 1 / n! for n = 0 to 10, each as the nearest double and the nearest
        double to the rest.
    */
    constexpr DoubleDouble inverseFactorials[] {
        { 0x1.0000000000000p+0, 0x0.0p+0 },
        { 0x1.0000000000000p+0, 0x0.0p+0 },
        { 0x1.0000000000000p-1, 0x0.0p+0 },
        { 0x1.5555555555555p-3, 0x1.5555555555555p-57 },
        { 0x1.5555555555555p-5, 0x1.5555555555555p-59 },
        { 0x1.1111111111111p-7, 0x1.1111111111111p-63 },
        { 0x1.6c16c16c16c17p-10, -0x1.f49f49f49f49fp-65 },
        { 0x1.a01a01a01a01ap-13, 0x1.a01a01a01a01ap-73 },
        { 0x1.a01a01a01a01ap-16, 0x1.a01a01a01a01ap-76 },
        { 0x1.71de3a556c734p-19, -0x1.c154f8ddc6c00p-73 },
        { 0x1.27e4fb7789f5cp-22, 0x1.cbbc05b4fa99ap-76 }
    };

    /** e^r for |r| <= ln 2 / 2, to about 2^-100: e^(r / 256) - 1 from the Taylor
        series, then squared eight times as e - 1 (2e + e^2), so that the small e keeps
        its relative accuracy.
    */
    DoubleDouble expOfReduced (DoubleDouble r) noexcept
    {
        const auto a = r * 0x1p-8;
        auto e = inverseFactorials[10];

        for (auto n = 9; n >= 1; --n)
            e = e * a + inverseFactorials[n];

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

    return static_cast<float> (exp2Scaled (log2e * exp2TableSize * static_cast<double> (x)));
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

    return static_cast<float> (exp2Scaled (log2of10 * exp2TableSize * static_cast<double> (x)));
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

    const auto z = y * log10of2Tail + inverseLn10 * logOfReduced (m);
    return z + y * log10of2Head;
}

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
    const auto r = x + kd * expNegLn2HiN + kd * expNegLn2LoN;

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

double sin (double x) noexcept
{
    const auto top = highWordMagnitude (x);

    if (top < 0x3e500000) // |x| < 2^-26
        return x;

    if (top < 0x3feb6000) // |x| < 0.855469
        return sinOfReduced (x, 0.0);

    if (top < 0x400368fd) // |x| < 2.426265: sin (x) = cos (pi / 2 - |x|), signed
        return withSignOf (cosOfReduced (halfPiHi - magnitudeOf (x), halfPiLo), x);

    if (top < 0x7ff00000)
        return sinInQuadrant (reduceByHalfPi (x));

    return x / x; // NaN for infinities and NaN
}

double cos (double x) noexcept
{
    const auto top = highWordMagnitude (x);

    if (top < 0x3e400000) // |x| < 2^-27
        return 1.0;

    if (top < 0x3feb6000) // |x| < 0.855469
        return cosOfReduced (x, 0.0);

    if (top < 0x400368fd) // |x| < 2.426265: cos (x) = sin (pi / 2 - |x|)
    {
        const auto y = halfPiHi - magnitudeOf (x);
        const auto a = y + halfPiLo;
        return sinOfReduced (a, (y - a) + halfPiLo);
    }

    if (top < 0x7ff00000)
    {
        auto reduced = reduceByHalfPi (x);
        ++reduced.n; // cos (x) = sin (x + pi / 2)
        return sinInQuadrant (reduced);
    }

    return x / x;
}

double tan (double x) noexcept
{
    if ((highWordMagnitude (x) & 0x7ff00000) == 0x7ff00000)
        return x - x; // NaN for infinities and NaN

    const auto w = magnitudeOf (x);

    if (w <= tanTiny)
        return x;

    if (w <= tanTableLimit)
        return tanOfReduced ({ x, 0.0, 0 });

    const auto [xn, t1, n] = reduceFirstParts (x);

    if (w <= tanModerateLimit)
    {
        auto da = xn * tanHalfPiPart3;
        const auto a = t1 - da;
        da = (t1 - a) - da;
        return tanOfReduced ({ a, da, n });
    }

    if (w <= tanLargeLimit)
    {
        auto da = xn * halfPiPart3;
        const auto t2 = t1 - da;
        da = (t1 - t2) - da;
        const auto t3 = xn * halfPiPart4;
        const auto a = t2 - t3;
        da = ((t2 - a) - t3) + da;
        return tanOfReduced (exactSum (a, da, n));
    }

    const auto reduced = reduceHuge (x);
    return tanOfReduced (exactSum (reduced.a, reduced.da, reduced.n));
}

double exp2 (double x) noexcept
{
    if (x != x)
        return x + x;

    if (x >= 1024.0)
        return doubleInfinity;

    if (x < -1075.0)
        return 0.0;

    const auto k = nearestInteger (x);
    const auto y = expOfReduced (ln2DoubleDouble * (x - k)); // x - k is exact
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

    const auto ln = ln2DoubleDouble * static_cast<double> (k) + logOfReduced (m);
    return rounded (ln * inverseLn10DoubleDouble);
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
