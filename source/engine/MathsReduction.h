#pragma once

// The reduction of a double argument by multiples of pi / 2 for sin, cos and tan,
// by glibc 2.36's methods: to 136 bits up to 105414350, beyond with 2 / pi to 1152
// bits. The expressions keep glibc's order of operations.

#include "MathsBits.h"
#include "MathsTables.h"

namespace ondrel::maths::detail
{

/** Fixed data: glibc's parts of pi / 2 for the reduction of moderate arguments. */
constexpr double halfPiPart1 = 0x1.921fb58000000p+0, halfPiPart2 = -0x1.dde973c000000p-27;
constexpr double halfPiPart3 = -0x1.cb3b398000000p-55, halfPiPart4 = -0x1.d747f23e32ed7p-83;

struct Reduced
{
    double a, da;    // x - n pi / 2 = a + da, |a| <= pi / 4 (a hair more far out)
    std::uint32_t n; // n modulo 4
};

struct FirstReduction
{
    double xn, y;    // x - xn pi / 2 = y with the first two parts of pi / 2
    std::uint32_t n; // xn modulo 4
};

/** The nearest multiple of pi / 2 to x and the first steps of taking it away. */
inline FirstReduction reduceFirstParts (double x) noexcept
{
    const auto t = x * tables::twoOverPi + integerShift;
    const auto xn = t - integerShift;
    return { xn, (x - xn * halfPiPart1) - xn * halfPiPart2, lowWord (t) & 3 };
}

/** x - n pi / 2 for |x| < 105414350, to 136 bits. */
inline Reduced reduceModerate (double x) noexcept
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

/** x - n pi / 2 for 105414350 <= |x| < infinity, with 2 / pi to 1152 bits. */
Reduced reduceHuge (double x) noexcept;

/** Arguments from 2.426265 on; below, sin and cos reduce by pi / 2 on their own. */
inline Reduced reduceByHalfPi (double x) noexcept
{
    return highWordMagnitude (x) < 0x419921fb ? reduceModerate (x) : reduceHuge (x);
}

} // namespace ondrel::maths::detail
