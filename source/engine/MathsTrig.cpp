// The double sin, cos and tan, by the methods of glibc 2.36 as it runs on a
// processor without FMA, with the tables of MathsTables.h. The expressions keep
// glibc's order of operations, on which every last bit depends.

#include "Maths.h"
#include "MathsBits.h"
#include "MathsReduction.h"
#include "MathsTables.h"

namespace ondrel::maths
{

using namespace detail;

namespace
{
    //==============================================================================
    // sin and cos: x = a + da near a point i/128 of the table, whose sine and cosine
    // are combined with short series in the distance from it.

    /** Fixed data: glibc's series for sin near 0 (|x| < 0.126), from x^3. */
    constexpr double sinSmall[] { -0x1.5555555555555p-3, 0x1.1111111110ecep-7, -0x1.a01a019db08b8p-13,
                                  0x1.71de27b9a7ed9p-19, -0x1.addffc2fcdf59p-26 };

    /** Fixed data: glibc's short series for sin and cos next to a table point. */
    constexpr double sinNear[] { -0x1.5555555555515p-3, 0x1.11110e829872fp-7 };
    constexpr double cosNear[] { 0x1.0000000000000p-1, -0x1.5555555555535p-5, 0x1.6c16bedd9e239p-10 };

    constexpr double tablePointShift = 0x1.8p45; // adding it rounds to a multiple of 1/128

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
} // namespace

//==============================================================================
double sin (double x) noexcept
{
    const auto top = highWordMagnitude (x);

    if (top < 0x3e500000) // |x| < 2^-26
        return x;

    if (top < 0x3feb6000) // |x| < 0.855469
        return sinOfReduced (x, 0.0);

    if (top < 0x400368fd) // |x| < 2.426265: sin (x) = cos (pi / 2 - |x|), signed
        return withSignOf (cosOfReduced (tables::halfPiHi - magnitudeOf (x), tables::halfPiLo), x);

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
        const auto y = tables::halfPiHi - magnitudeOf (x);
        const auto a = y + tables::halfPiLo;
        return sinOfReduced (a, (y - a) + tables::halfPiLo);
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

} // namespace ondrel::maths
