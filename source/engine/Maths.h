#pragma once

/** The engine's own elementary functions, written in plain IEEE-754 arithmetic so
    that their results depend on nothing but this code: the same bits on every
    system and compiler the product is built with (they are compiled without
    contraction into fused multiply-adds and without fast-math). MathsFloat.cpp holds
    the float functions, MathsExp.cpp and MathsTrig.cpp the double exp, sin, cos and
    tan, MathsCorrectlyRounded.cpp the rest.

    float exp, exp10, log and log10 and double exp, sin, cos and tan return the bits glibc
    2.36 returns on x86-64 running without FMA, for every input: what the engine
    computed with before it had its own. exp2 and the double log10, which only the
    renderer uses, work in double-double arithmetic and are correctly rounded.
    docs/maths.md has the details.
*/
namespace ondrel::maths
{

float exp (float x) noexcept;
float exp10 (float x) noexcept;
float log (float x) noexcept;
float log10 (float x) noexcept;

double exp (double x) noexcept;
double sin (double x) noexcept;
double cos (double x) noexcept;
double tan (double x) noexcept;

/** 2^x, correctly rounded (but for results below 2^-1022: within an ulp). */
double exp2 (double x) noexcept;

/** log10 (x), correctly rounded. */
double log10 (double x) noexcept;

/** The smallest integer not below x (x itself for NaN, infinities and zeros). */
double ceil (double x) noexcept;

} // namespace ondrel::maths
