#pragma once

// What the maths functions share: the views of a number's bits and the shifts that
// round to integers. Only the maths sources include it.

#include <cfloat>
#include <cstdint>
#include <cstring>
#include <limits>

// The results are only the same everywhere with every operation rounded once, to its
// own type: no fast-math, no wider intermediates (x87), no contraction (the build
// passes -ffp-contract=off, which no macro reveals).
#if defined(__FAST_MATH__)
#error "the maths must be compiled without fast-math"
#endif

#if FLT_EVAL_METHOD != 0
#error "the maths needs float and double operations evaluated in their own precision"
#endif

namespace ondrel::maths::detail
{

inline std::uint32_t bitsOf (float x) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    return bits;
}

inline float floatFromBits (std::uint32_t bits) noexcept
{
    float x;
    std::memcpy (&x, &bits, sizeof x);
    return x;
}

inline std::uint64_t bitsOf (double x) noexcept
{
    std::uint64_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    return bits;
}

inline double doubleFromBits (std::uint64_t bits) noexcept
{
    double x;
    std::memcpy (&x, &bits, sizeof x);
    return x;
}

constexpr auto floatInfinity = std::numeric_limits<float>::infinity();
constexpr auto doubleInfinity = std::numeric_limits<double>::infinity();
constexpr std::uint64_t signBit = std::uint64_t { 1 } << 63;

/** Adding it to a double below 2^51 in magnitude rounds it to an integer, which
    then sits in the low bits of the sum.
*/
constexpr double integerShift = 0x1.8p52;

constexpr double splitter = 0x1p27 + 1.0; // splits a double into halves of 26 bits

inline std::uint32_t lowWord (double x) noexcept { return static_cast<std::uint32_t> (bitsOf (x)); }
inline std::uint32_t highWordMagnitude (double x) noexcept { return static_cast<std::uint32_t> (bitsOf (x) >> 32) & 0x7fffffff; }
inline double magnitudeOf (double x) noexcept { return doubleFromBits (bitsOf (x) & ~signBit); }
inline double withSignOf (double magnitude, double sign) noexcept { return doubleFromBits ((bitsOf (magnitude) & ~signBit) | (bitsOf (sign) & signBit)); }

} // namespace ondrel::maths::detail
