#pragma once

/** The engine's own elementary functions, written in plain IEEE-754 arithmetic so
    that their results depend on nothing but this code: the same bits on every
    system and compiler the product is built with (Maths.cpp is compiled without
    contraction into fused multiply-adds and without fast-math).

    The float functions return the bits glibc 2.36 returns on x86-64 for every input
    (expf: as on a processor without FMA), which is what the engine computed with
    before it had its own. The double functions work in double-double arithmetic and
    are correctly rounded (error below 2^-100 before the final rounding), but for exp
    of results below 2^-1022 (within an ulp). sin, cos and tan reduce large arguments
    with 2 / pi to 1200 bits.
    docs/maths.md says where they differ from glibc's.
*/
namespace ondrel::maths
{

float exp (float x) noexcept;
float exp10 (float x) noexcept;
float log10 (float x) noexcept;

double exp (double x) noexcept;
double sin (double x) noexcept;
double cos (double x) noexcept;
double tan (double x) noexcept;

/** The smallest integer not below x (x itself for NaN, infinities and zeros). */
double ceil (double x) noexcept;

} // namespace ondrel::maths
