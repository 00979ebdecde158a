#include "Maths.h"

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
        constexpr auto roundingShift = 0x1.8p+52; // adding it rounds to an integer

        auto kd = z + roundingShift;
        const auto ki = bitsOf (kd); // k in the low bits
        kd -= roundingShift;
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
    // Double precision: double-double arithmetic (an unevaluated sum hi + lo, about
    // 106 bits), so that the final rounding to double is almost always correct.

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
        constexpr auto splitter = 0x1p27 + 1.0;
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

    /** Generated: 1 / n! for n = 0 to 28, each as the nearest double and the nearest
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
        { 0x1.27e4fb7789f5cp-22, 0x1.cbbc05b4fa99ap-76 },
        { 0x1.ae64567f544e4p-26, -0x1.c062e06d1f209p-80 },
        { 0x1.1eed8eff8d898p-29, -0x1.2aec959e14c06p-83 },
        { 0x1.6124613a86d09p-33, 0x1.f28e0cc748ebep-87 },
        { 0x1.93974a8c07c9dp-37, 0x1.05d6f8a2efd1fp-92 },
        { 0x1.ae7f3e733b81fp-41, 0x1.1d8656b0ee8cbp-97 },
        { 0x1.ae7f3e733b81fp-45, 0x1.1d8656b0ee8cbp-101 },
        { 0x1.952c77030ad4ap-49, 0x1.ac981465ddc6cp-103 },
        { 0x1.6827863b97d97p-53, 0x1.eec01221a8b0bp-107 },
        { 0x1.2f49b46814157p-57, 0x1.2650f61dbdcb4p-112 },
        { 0x1.e542ba4020225p-62, 0x1.ea72b4afe3c2fp-120 },
        { 0x1.71b8ef6dcf572p-66, -0x1.d043ae40c4647p-120 },
        { 0x1.0ce396db7f853p-70, -0x1.aebcdbd20331cp-124 },
        { 0x1.761b41316381ap-75, -0x1.3423c7d91404fp-130 },
        { 0x1.f2cf01972f578p-80, -0x1.9ada5fcc1ab14p-135 },
        { 0x1.3f3ccdd165fa9p-84, -0x1.58ddadf344487p-139 },
        { 0x1.88e85fc6a4e5ap-89, -0x1.71c37ebd16540p-143 },
        { 0x1.d1ab1c2dccea3p-94, 0x1.054d0c78aea14p-149 },
        { 0x1.0a18a2635085dp-98, 0x1.b9e2e28e1aa54p-153 }
    };

    /** e^a - 1 for |a| below 2^-9 or so, to 2^-104 relative (Taylor series to a^10). */
    DoubleDouble expMinusOneSeries (DoubleDouble a) noexcept
    {
        auto p = inverseFactorials[10];

        for (auto n = 9; n >= 1; --n)
            p = p * a + inverseFactorials[n];

        return p * a;
    }

    /** sin (a) for |a| <= pi / 4, to 2^-104 relative (Taylor series to a^27). */
    DoubleDouble sinSeries (DoubleDouble a) noexcept
    {
        const auto a2 = a * a;
        auto p = inverseFactorials[27];

        for (auto n = 25; n >= 1; n -= 2)
            p = inverseFactorials[n] + -(p * a2);

        return p * a;
    }

    /** cos (a) for |a| <= pi / 4, to 2^-104 relative (Taylor series to a^28). */
    DoubleDouble cosSeries (DoubleDouble a) noexcept
    {
        const auto a2 = a * a;
        auto p = inverseFactorials[28];

        for (auto n = 26; n >= 0; n -= 2)
            p = inverseFactorials[n] + -(p * a2);

        return p;
    }

    /** Generated: pi / 2 as four parts; the first three have 33 significant bits, so
        k times each is exact for |k| < 2^20.
    */
    constexpr double halfPiParts[] { 0x1.921fb54400000p+0, 0x1.0b4611a600000p-34, 0x1.3198a2e000000p-69,
                                     0x1.b839a252049c1p-104 };
    constexpr double twoOverPi = 0x1.45f306dc9c883p-1; // generated

    struct Reduced
    {
        DoubleDouble r; // x - quadrant * pi / 2, |r| <= pi / 4 (a hair more far out)
        int quadrant;   // modulo 4
    };

    /** The integer nearest to v (v itself from 2^52 on, where every double is one). */
    double nearestInteger (double v) noexcept
    {
        constexpr auto roundingShift = 0x1.8p+52;
        const auto magnitude = v < 0.0 ? -v : v;
        return magnitude < 0x1p52 ? (v + roundingShift) - roundingShift : v;
    }

    /** k modulo 4 for an integer-valued double (from 2^54 on, every one is a multiple of 4). */
    int quadrantOf (double k) noexcept
    {
        const auto magnitude = k < 0.0 ? -k : k;
        return magnitude < 0x1p54 ? static_cast<int> (static_cast<std::int64_t> (k) & 3) : 0;
    }

    /** x - k pi / 2 with the integer k nearest to x * 2 / pi, for |x| < 2^20: exact to
        2^-157 k, since k times each of the first three parts is exact.
    */
    Reduced reduceByHalfPiNear (double x) noexcept
    {
        const auto k = nearestInteger (x * twoOverPi);

        DoubleDouble r { x - k * halfPiParts[0], 0.0 }; // exact: the two are close
        r = r + twoSum (-k * halfPiParts[1], -k * halfPiParts[2]);
        r = r + -twoProduct (k, halfPiParts[3]);

        return { r, quadrantOf (k) };
    }

    constexpr int chunkBits = 24;

    /** Generated: 2 / pi in 24-bit chunks, the first just below the binary point:
        enough bits for the largest doubles.
    */
    constexpr std::uint32_t twoOverPiChunks[] {
        0xa2f983, 0x6e4e44, 0x1529fc, 0x2757d1, 0xf534dd, 0xc0db62, 0x95993c, 0x439041, 0xfe5163, 0xabdebb,
        0xc561b7, 0x246e3a, 0x424dd2, 0xe00649, 0x2eea09, 0xd1921c, 0xfe1deb, 0x1cb129, 0xa73ee8, 0x8235f5,
        0x2ebb44, 0x84e99c, 0x7026b4, 0x5f7e41, 0x3991d6, 0x398353, 0x39f49c, 0x845f8b, 0xbdf928, 0x3b1ff8,
        0x97ffde, 0x05980f, 0xef2f11, 0x8b5a0a, 0x6d1f6d, 0x367ecf, 0x27cb09, 0xb74f46, 0x3f669e, 0x5fea2d,
        0x7527ba, 0xc7ebe5, 0xf17b3d, 0x0739f7, 0x8a5292, 0xea6bfb, 0x5fb11f, 0x8d5d08, 0x560330, 0x46fc7b
    };

    /** x - k pi / 2 for 2^20 <= |x| < infinity (Payne and Hanek's method): x = m 2^e
        with an integer m, and x * 2 / pi modulo 4 is m times the few chunks of 2 / pi
        whose bits land near the binary point, worked out exactly in integers.
    */
    Reduced reduceByHalfPiFar (double x) noexcept
    {
        constexpr int chunksUsed = 10; // 240 bits: over 160 correct bits after the point

        const auto bits = bitsOf (x);
        const auto e = static_cast<int> ((bits >> 52) & 0x7ff) - 1075;
        const auto m = (bits & 0xfffffffffffff) | (std::uint64_t { 1 } << 52);

        // chunks before the first one are worth multiples of 4 once multiplied by m 2^e;
        // for small e the first ones lie above the binary point and count as zero
        const auto first = (e - 2 + 2 * chunkBits) / chunkBits - 2; // rounded down: e >= -32 here
        const auto chunk = [first] (int j) -> std::uint64_t { return first + j >= 0 ? twoOverPiChunks[first + j] : 0; };

        // digits[i] holds base-2^24 digit i of m times chunks [first, first + chunksUsed),
        // most significant first; digits[0] is the one above the chunks' top
        std::uint64_t digits[chunksUsed + 1] {};
        const auto mHigh = m >> 26, mLow = m & 0x3ffffff;

        for (auto j = 0; j < chunksUsed; ++j)
        {
            const auto c = chunk (j);
            digits[j + 1] += mLow * c;
            digits[j] += (mHigh * c) << 2; // mHigh is worth 2^26 = 4 digits' units of 2^24
        }

        for (auto i = chunksUsed; i > 0; --i)
        {
            digits[i - 1] += digits[i] >> chunkBits;
            digits[i] &= 0xffffff;
        }

        // the binary point lies fractionBits above the product's lowest bit
        const auto fractionBits = chunkBits * (first + chunksUsed) - e;
        const auto digitOf = [] (int bitIndex) { return chunksUsed - bitIndex / chunkBits; };
        const auto bitAt = [&digits, &digitOf] (int bitIndex) { return static_cast<int> ((digits[digitOf (bitIndex)] >> (bitIndex % chunkBits)) & 1); };

        auto quadrant = bitAt (fractionBits) + 2 * bitAt (fractionBits + 1);

        // keep only the fraction; from a half on, take it as fraction - 1 (negated)
        const auto pointDigit = digitOf (fractionBits);
        const auto bitsBelowPoint = fractionBits % chunkBits;

        for (auto i = 0; i < pointDigit; ++i)
            digits[i] = 0;

        digits[pointDigit] &= (std::uint64_t { 1 } << bitsBelowPoint) - 1;

        const auto negative = bitAt (fractionBits - 1) == 1;

        if (negative)
        {
            quadrant = (quadrant + 1) & 3;
            std::uint64_t borrow = 0;

            for (auto i = chunksUsed; i >= pointDigit; --i) // 2^fractionBits - fraction
            {
                const auto d = std::uint64_t { 0 } - digits[i] - borrow;
                digits[i] = d & 0xffffff;
                borrow = (d >> chunkBits) != 0 ? 1 : 0;
            }

            digits[pointDigit] &= (std::uint64_t { 1 } << bitsBelowPoint) - 1;
        }

        DoubleDouble fraction { 0.0, 0.0 };

        for (auto i = pointDigit; i <= chunksUsed; ++i) // each digit times its power of 2, exactly
        {
            const auto weight = chunkBits * (chunksUsed - i) - fractionBits;
            const auto scale = doubleFromBits (static_cast<std::uint64_t> (1023 + weight) << 52);
            fraction = fraction + DoubleDouble { static_cast<double> (digits[i]) * scale, 0.0 };
        }

        constexpr DoubleDouble halfPi { 0x1.921fb54442d18p+0, 0x1.1a62633145c07p-54 };
        auto r = fraction * halfPi;

        if (negative)
            r = -r;

        if (x < 0.0)
            return { -r, (4 - quadrant) & 3 };

        return { r, quadrant };
    }

    Reduced reduceByHalfPi (double x) noexcept
    {
        const auto magnitude = x < 0.0 ? -x : x;
        return magnitude < 0x1p20 ? reduceByHalfPiNear (x) : reduceByHalfPiFar (x);
    }

    //==============================================================================
    /** Generated: ln 2 as three parts; the first two have 33 significant bits. */
    constexpr double ln2Parts[] { 0x1.62e42ff000000p-1, -0x1.718432a200000p-35, 0x1.3c7673007e5edp-69 };

    /** e^x for x in the normal range: x = k ln 2 + r, |r| <= ln2 / 2; e^(r / 256) - 1
        from the series, then squared eight times as e - 1 (2e + e^2), so that the
        small e keeps its relative accuracy.
    */
    double expNormal (double x) noexcept
    {
        constexpr auto roundingShift = 0x1.8p+52;
        const auto k = (x * (1.0 / ln2) + roundingShift) - roundingShift;

        DoubleDouble r { x - k * ln2Parts[0], 0.0 };
        r = r + twoSum (-k * ln2Parts[1], -k * ln2Parts[2]);

        auto e = expMinusOneSeries (r * 0x1p-8);

        for (auto i = 0; i < 8; ++i)
            e = e * 2.0 + e * e;

        const auto y = DoubleDouble { 1.0, 0.0 } + e;
        const auto ki = static_cast<int> (k);

        // scale by 2^k in two steps so that neither factor overflows
        const auto half = ki / 2;
        const auto scale1 = doubleFromBits (static_cast<std::uint64_t> (1023 + half) << 52);
        const auto scale2 = doubleFromBits (static_cast<std::uint64_t> (1023 + ki - half) << 52);

        if (ki > -1000)
            return rounded (y) * scale1 * scale2;

        // the result is subnormal: round once, at the subnormal precision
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
    if (x != x)
        return x + x;

    if (x > 0x1.62e42fefa39efp+9) // beyond log (DBL_MAX)
        return std::numeric_limits<double>::infinity();

    if (x < -0x1.74910d52d3052p+9) // below log (2^-1075)
        return 0.0;

    const auto magnitude = x < 0.0 ? -x : x;

    if (magnitude < 0x1p-54)
        return 1.0 + x;

    return expNormal (x);
}

double sin (double x) noexcept
{
    const auto magnitude = x < 0.0 ? -x : x;

    if (! (magnitude < std::numeric_limits<double>::infinity()))
        return x - x; // NaN for infinities and NaN

    if (magnitude < 0x1p-27)
        return x;

    const auto [r, quadrant] = reduceByHalfPi (x);

    switch (quadrant)
    {
        case 0: return rounded (sinSeries (r));
        case 1: return rounded (cosSeries (r));
        case 2: return rounded (-sinSeries (r));
        default: return rounded (-cosSeries (r));
    }
}

double cos (double x) noexcept
{
    const auto magnitude = x < 0.0 ? -x : x;

    if (! (magnitude < std::numeric_limits<double>::infinity()))
        return x - x;

    if (magnitude < 0x1p-27)
        return 1.0;

    const auto [r, quadrant] = reduceByHalfPi (x);

    switch (quadrant)
    {
        case 0: return rounded (cosSeries (r));
        case 1: return rounded (-sinSeries (r));
        case 2: return rounded (-cosSeries (r));
        default: return rounded (sinSeries (r));
    }
}

double tan (double x) noexcept
{
    const auto magnitude = x < 0.0 ? -x : x;

    if (! (magnitude < std::numeric_limits<double>::infinity()))
        return x - x;

    if (magnitude < 0x1p-27)
        return x;

    const auto [r, quadrant] = reduceByHalfPi (x);
    const auto s = sinSeries (r), c = cosSeries (r);
    return rounded ((quadrant & 1) == 0 ? s / c : -(c / s));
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
