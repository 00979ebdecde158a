/*
 * Computes x - n pi / 2 and n modulo 4 for huge x. reduceHuge scales x down by 2^-600, splits it
 * into two halves and has reduceHugePart multiply each by the 2 / pi chunks. Each half's product
 * comes back as a quadrant count within +-2 and a fraction. The two results are summed, the
 * fraction is folded into [-1/2, 1/2] and then multiplied by pi / 2 in pieces.
 */
#include "MathsReduction.h"

#include <algorithm>

namespace ondrel::maths::detail
{

namespace
{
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
        // k indexes the first chunk used; it rises by one per 24 exponent steps above 450, and
        // scale is lowered to match.
        k = std::max (0, (k - 450) / 24);

        auto scale = doubleFromBits (static_cast<std::uint64_t> (1023 + 576 - 24 * k) << 52);
        double r[6];

        for (auto i = 0; i < 6; ++i)
        {
            r[i] = part * tables::twoOverPiChunks[k + i] * scale;
            scale *= 0x1p-24;
        }

        auto sum = 0.0;

        // The integer parts of the three largest products move into sum, leaving only fractions in
        // r.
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
        // For example, a sum of 7 rounds to 8 here and leaves -1.
        s = (sum + quadShift) - quadShift;
        sum -= s;
        return { sum, b, bb };
    }
} // namespace

Reduced reduceHuge (double x) noexcept
{
    x *= 0x1p-600;
    // x1 keeps the high 26 bits and x2 the exact remainder.
    const auto t0 = x * splitter;
    const auto x1 = t0 - (t0 - x);
    const auto x2 = x - x1;

    const auto p1 = reduceHugePart (x1);
    const auto p2 = reduceHugePart (x2);

    auto sum = p1.sum + p2.sum;
    auto b = p1.b + p2.b;
    auto bb = magnitudeOf (p1.b) > magnitudeOf (p2.b) ? (p1.b - b) + p2.b : (p2.b - b) + p1.b;

    // For example, b = 0.7 becomes -0.3 and sum gains one quadrant.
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
    b = s * tables::halfPiHi;
    bb = (((t1 * halfPiPart1 - b) + t1 * hugeHalfPiPart2) + t2 * halfPiPart1)
       + (t2 * hugeHalfPiPart2 + s * tables::halfPiLo + t * tables::halfPiHi);
    s = b + bb;
    // Masking the int gives n modulo 4 for negative sums too; for example, -1 becomes 3.
    return { s, (b - s) + bb, static_cast<std::uint32_t> (static_cast<int> (sum)) & 3 };
}

} // namespace ondrel::maths::detail
