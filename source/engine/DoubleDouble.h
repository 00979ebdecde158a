#pragma once

// Double-double arithmetic (an unevaluated sum hi + lo, about 106 bits), for the
// functions that are correctly rounded: exp2 and the double log10.

#include "MathsBits.h"

namespace ondrel::maths::detail
{

struct DoubleDouble
{
    double hi, lo;
};

/** a + b exactly, for |a| >= |b| or a == 0. */
inline DoubleDouble quickTwoSum (double a, double b) noexcept
{
    const auto s = a + b;
    return { s, b - (s - a) };
}

/** a + b exactly. */
inline DoubleDouble twoSum (double a, double b) noexcept
{
    const auto s = a + b;
    const auto bv = s - a;
    const auto av = s - bv;
    return { s, (a - av) + (b - bv) };
}

/** The halves of a, 26 bits each, whose products are exact. */
inline DoubleDouble split (double a) noexcept
{
    const auto t = splitter * a;
    const auto hi = t - (t - a);
    return { hi, a - hi };
}

/** a * b exactly (without a fused multiply-add). */
inline DoubleDouble twoProduct (double a, double b) noexcept
{
    const auto p = a * b;
    const auto as = split (a), bs = split (b);
    const auto err = ((as.hi * bs.hi - p) + as.hi * bs.lo + as.lo * bs.hi) + as.lo * bs.lo;
    return { p, err };
}

inline DoubleDouble operator+ (DoubleDouble a, DoubleDouble b) noexcept
{
    const auto s = twoSum (a.hi, b.hi);
    const auto t = twoSum (a.lo, b.lo);
    auto r = quickTwoSum (s.hi, s.lo + t.hi);
    return quickTwoSum (r.hi, r.lo + t.lo);
}

inline DoubleDouble operator- (DoubleDouble a) noexcept { return { -a.hi, -a.lo }; }

inline DoubleDouble operator* (DoubleDouble a, DoubleDouble b) noexcept
{
    const auto p = twoProduct (a.hi, b.hi);
    return quickTwoSum (p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

inline DoubleDouble operator* (DoubleDouble a, double b) noexcept
{
    const auto p = twoProduct (a.hi, b);
    return quickTwoSum (p.hi, p.lo + a.lo * b);
}

inline DoubleDouble operator/ (DoubleDouble a, DoubleDouble b) noexcept
{
    const auto q1 = a.hi / b.hi;
    auto rest = a + -(b * q1);
    const auto q2 = rest.hi / b.hi;
    rest = rest + -(b * q2);
    const auto q3 = rest.hi / b.hi;
    return quickTwoSum (q1, q2) + DoubleDouble { q3, 0.0 };
}

/** The double nearest to hi + lo. */
inline double rounded (DoubleDouble a) noexcept { return a.hi + a.lo; }

} // namespace ondrel::maths::detail
