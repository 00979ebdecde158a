// The engine's own maths against the platform's: every function must give glibc's
// bits (as glibc runs without FMA), but exp2 and the double log10, which are
// correctly rounded. The comparisons need glibc on x86-64; elsewhere they are skipped.

#include "engine/ConditioningFilters.h"
#include "engine/Leveler.h"
#include "engine/LookAheadLimiter.h"
#include "engine/Maths.h"

#include <gtest/gtest.h>

#include <math.h>

#include <cfloat>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <random>
#include <vector>

#if defined(__GLIBC__) && defined(__x86_64__)
// Set only when the build targets glibc on x86-64; every comparison with the platform below, and
// floatFromBits with it, compiles only then.
#define ONDREL_PLATFORM_IS_GLIBC_X86_64 1
#else
#define ONDREL_PLATFORM_IS_GLIBC_X86_64 0
#endif

namespace maths = ondrel::maths;

namespace
{
// Reads the float's representation through memcpy, so comparisons tell -0.0f from 0.0f and NaNs
// apart by payload, where == would call the zeros equal and any NaN unequal to itself.
std::uint32_t bitsOf (float x)
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    return bits;
}

// The double counterpart, used for DoubleCheck results and for the fingerprint.
std::uint64_t bitsOf (double x)
{
    std::uint64_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    return bits;
}

#if ONDREL_PLATFORM_IS_GLIBC_X86_64

// The inverse of bitsOf, used to build NaNs with chosen payloads and to walk float bit patterns.
float floatFromBits (std::uint32_t bits)
{
    float x;
    std::memcpy (&x, &bits, sizeof x);
    return x;
}

// Pairs an engine function with the platform function it must match bit for bit; the table's
// captureless lambdas pick one overload of each name and convert to these plain function pointers.
struct FloatFunction
{
    const char* name;
    float (*ours) (float);
    float (*platform) (float);
};

// Order matters: isFmaDependentExpInput recognises exp by comparing with entry 0's pointer.
const FloatFunction floatFunctions[] {
    { "exp", [] (float x) { return maths::exp (x); }, [] (float x) { return ::expf (x); } },
    { "exp10", [] (float x) { return maths::exp10 (x); }, [] (float x) { return ::exp10f (x); } },
    { "log", [] (float x) { return maths::log (x); }, [] (float x) { return ::logf (x); } },
    { "log10", [] (float x) { return maths::log10 (x); }, [] (float x) { return ::log10f (x); } },
};

/** glibc's expf gives other bits here on processors with FMA; ours gives the answer without. */
bool isFmaDependentExpInput (const FloatFunction& f, float x)
{
    // Exact float equality selects just the two arguments; any other input, or any other function
    // at these inputs, is compared as usual.
    return f.ours == floatFunctions[0].ours && (x == -63.09946f || x == 32.564632f);
}

// Builds the boundary inputs: signed zeros, infinities, extreme normals and subnormals, the listed
// constants, six NaN patterns, and then each value's two bit-pattern neighbours.
std::vector<float> specialFloats()
{
    const auto inf = std::numeric_limits<float>::infinity();
    std::vector<float> values { 0.0f, -0.0f, inf, -inf, FLT_MIN, -FLT_MIN, FLT_MAX, -FLT_MAX,
                                FLT_TRUE_MIN, -FLT_TRUE_MIN, 1.0f, -1.0f, 10.0f, 0.1f, 0.5f, 2.0f,
                                // the functions' own boundaries and the engine's constants
                                88.0f, -88.0f, 0x1.62e42ep6f, -0x1.9fe368p6f, -0x1.9d1d9ep6f, 38.0f, -38.0f,
                                0x26.8826ap0f, -0x2d.278d4p0f, -0x25.ee060p0f, 0x1.66p-1f, 0x1.66p0f, 0x1p-126f,
                                -2.25f, -1.0f, 0.4f, -0.015f, -1.5f, -0.75f, 0.11512925f, 0.000001f };

    for (const auto bits : { 0x7fc00000u, 0xffc00000u, 0x7f800001u, 0xff800001u, 0x7fc12345u, 0xffbfffffu })
        values.push_back (floatFromBits (bits)); // quiet and signalling NaNs, with payloads

    // The count is taken first, so neighbours are added for the original values only, not for
    // neighbours of neighbours.
    const auto count = values.size();

    for (size_t i = 0; i < count; ++i) // and each one's neighbours
    {
        const auto bits = bitsOf (values[i]);
        // Adding or subtracting 1 steps to the adjacent float of the same sign; at the ends it
        // crosses into other classes, so 0.0f minus one step gives the pattern 0xffffffff, a NaN,
        // and infinity plus one a signalling NaN.
        values.push_back (floatFromBits (bits + 1));
        values.push_back (floatFromBits (bits - 1));
    }

    return values;
}

// The two exempt exp inputs are checked against fixed bits in
// ExpWithoutFmaOnGlibcsTwoProcessorDependentInputs instead. std::hexfloat stays set on the message
// stream, so both results print in hex as well.
void expectSameBits (const FloatFunction& f, float x)
{
    if (isFmaDependentExpInput (f, x))
        return;

    EXPECT_EQ (bitsOf (f.ours (x)), bitsOf (f.platform (x)))
        << f.name << " (" << std::hexfloat << x << "): ours " << f.ours (x) << ", platform " << f.platform (x);
}

TEST (Maths, FloatFunctionsGivePlatformBitsOnSpecialAndBoundaryInputs)
{
    for (const auto& f : floatFunctions)
        for (const auto x : specialFloats())
            expectSameBits (f, x);
}

TEST (Maths, FloatFunctionsGivePlatformBitsOverAStrideOfAllFloats)
{
    // an odd stride visits every exponent with varied mantissas; the whole sweep
    // is scripts/check-maths.sh --exhaustive
    constexpr std::uint64_t stride = 1021;

    for (const auto& f : floatFunctions)
    {
        auto mismatches = 0;

        // A 64-bit counter lets the loop reach 2^32 and stop, where a 32-bit one would wrap and
        // never end; with stride 1021 that is about 4.2 million inputs per function.
        for (std::uint64_t u = 0; u < (std::uint64_t { 1 } << 32); u += stride)
        {
            const auto x = floatFromBits (static_cast<std::uint32_t> (u));

            // Every real, non-exempt mismatch is counted, since ++mismatches runs only after both
            // tests before it hold, but only the first five are reported in full; the EXPECT_EQ
            // after the loop gives the total.
            if (bitsOf (f.ours (x)) != bitsOf (f.platform (x)) && ! isFmaDependentExpInput (f, x) && ++mismatches <= 5)
                expectSameBits (f, x);
        }

        EXPECT_EQ (mismatches, 0) << f.name;
    }
}

//==============================================================================
// The double functions, on the arguments the engine forms from a sample rate

struct DoubleCheck
{
    const char* name;
    // Both results are computed when a record is built, so a check only compares the stored
    // values.
    double argument, ours, platform;
};

/** Every double-function call of the engine's prepare for one sample rate. */
std::vector<DoubleCheck> engineCalls (double fs)
{
    std::vector<DoubleCheck> calls;

    using L = ondrel::Leveler;
    using LA = ondrel::LookAheadLimiter;

    // For each time constant the argument is -1/(seconds·fs): a constant of 0.001 s at 48 kHz
    // gives -1/48, about -0.0208.
    for (const auto seconds : { L::averageSeconds, L::peakAttackSeconds, L::peakReleaseSeconds, L::fastSeconds,
                                L::returnSeconds, LA::fastReleaseSeconds, LA::slowReleaseSeconds })
    {
        const auto x = -1.0 / (seconds * fs);
        calls.push_back ({ "exp", x, maths::exp (x), ::exp (x) });
    }

    calls.push_back ({ "exp", -1.0 / fs, maths::exp (-1.0 / fs), ::exp (-1.0 / fs) });

    constexpr auto twoPi = 6.283185307179586; // as ConditioningFilters::hpf2 has it

    for (const auto cutoff : { ondrel::ConditioningFilters::rumbleCutoffHz, ondrel::ConditioningFilters::detectorCutoffHz })
    {
        // The parentheses keep the order cutoff·twoPi first, then /fs, since another grouping can
        // round differently and the test needs the engine's exact argument.
        const auto w = (cutoff * twoPi) / fs;
        calls.push_back ({ "sin", w, maths::sin (w), ::sin (w) });
        calls.push_back ({ "cos", w, maths::cos (w), ::cos (w) });
    }

    for (const auto c : ondrel::ConditioningFilters::rotatorBreakConstants)
        calls.push_back ({ "tan", c / fs, maths::tan (c / fs), ::tan (c / fs) });

    return calls;
}

void expectSameBits (const DoubleCheck& c)
{
    // Compares bits, so a -0.0 against a 0.0 counts as a mismatch, and two NaNs of one pattern as
    // equal.
    EXPECT_EQ (bitsOf (c.ours), bitsOf (c.platform))
        << c.name << " (" << std::hexfloat << c.argument << "): ours " << c.ours << ", platform " << c.platform;
}

/** glibc picks FMA versions of its double functions where the processor has FMA,
    and they round some results the other way: the comparisons need the versions
    without, which GLIBC_TUNABLES=glibc.cpu.hwcaps=-FMA,-FMA4 selects (ctest sets it).
*/
bool platformRunsWithoutFma()
{
    // volatile stops the compiler evaluating tan itself, which would answer for the compiler's
    // library rather than the glibc running the test.
    volatile auto x = 0x1.ef4d7c23fdf41p-5; // one of the tangents the two round apart
    return ::tan (x) == 0x1.efe83819c8054p-5;
}

// When glibc still runs its FMA versions: with GLIBC_TUNABLES set the setting did not take effect
// and the test fails, and ASSERT_EQ returns at once, so the skip is reached only with the variable
// unset.
#define ONDREL_REQUIRE_GLIBC_WITHOUT_FMA()                                                             \
    if (! platformRunsWithoutFma())                                                                    \
    {                                                                                                  \
        ASSERT_EQ (std::getenv ("GLIBC_TUNABLES"), nullptr) << "glibc still runs its FMA versions";    \
        GTEST_SKIP() << "glibc runs its FMA versions: set GLIBC_TUNABLES=glibc.cpu.hwcaps=-FMA,-FMA4"; \
    }

// Every integer rate from 8000 to 384000 Hz, 376001 rates, then sixteen more: 44.1 kHz and 48 kHz
// times 9 to 16, up to 705.6 and 768 kHz.
std::vector<double> allEngineSampleRates()
{
    std::vector<double> rates;

    for (auto fs = 8000; fs <= 384000; ++fs)
        rates.push_back (fs);

    for (auto k = 9; k <= 16; ++k) // the 44.1k and 48k families beyond 384 kHz
    {
        rates.push_back (44100.0 * k);
        rates.push_back (48000.0 * k);
    }

    return rates;
}

TEST (Maths, DoubleFunctionsGivePlatformResultsAtEverySampleRate)
{
    ONDREL_REQUIRE_GLIBC_WITHOUT_FMA();

    for (const auto fs : allEngineSampleRates())
        for (const auto& c : engineCalls (fs))
            if (c.ours != c.platform)
                expectSameBits (c);
}

TEST (Maths, SinAndCosOfTheTruePeakKernelArgumentsGivePlatformResults)
{
    ONDREL_REQUIRE_GLIBC_WITHOUT_FMA();
    constexpr auto pi = 3.141592653589793; // as TruePeakEstimator::prepare forms them

    for (auto k = 1; k <= 3; ++k)
    {
        for (auto n = 0; n < 8; ++n)
        {
            // For k = 1 and n = 0 the argument is -3.25π; over n up to 7, x runs from -(k/4 + 3)π
            // to (4 - k/4)π, and cos takes x/4.5 of it.
            const auto x = (n - (k * 0.25 + 3.0)) * pi;
            expectSameBits ({ "sin", x, maths::sin (x), ::sin (x) });
            expectSameBits ({ "cos", x / 4.5, maths::cos (x / 4.5), ::cos (x / 4.5) });
        }
    }
}

TEST (Maths, DoubleFunctionsGivePlatformResultsOnARandomSampleOfTheirDomains)
{
    ONDREL_REQUIRE_GLIBC_WITHOUT_FMA();
    // A fixed seed draws the same sample on every run, so a failure repeats.
    std::mt19937_64 rng (17);
    std::uniform_real_distribution<double> angles (-1.0e6, 1.0e6), smallAngles (-4.0, 4.0), exponents (-746.0, 710.0);
    // 0x7fefffffffffffff is DBL_MAX's pattern, so each draw is a finite, non-negative double,
    // subnormals included; -any supplies the negatives.
    std::uniform_int_distribution<std::uint64_t> patterns (0, 0x7fefffffffffffff); // every finite double

    for (auto i = 0; i < 40000; ++i)
    {
        const auto pattern = patterns (rng);
        double any;
        std::memcpy (&any, &pattern, sizeof any);

        for (const auto x : { angles (rng), smallAngles (rng), any, -any })
        {
            for (const auto& c : { DoubleCheck { "sin", x, maths::sin (x), ::sin (x) }, DoubleCheck { "cos", x, maths::cos (x), ::cos (x) },
                                   DoubleCheck { "tan", x, maths::tan (x), ::tan (x) }, DoubleCheck { "exp", x, maths::exp (x), ::exp (x) } })
                if (bitsOf (c.ours) != bitsOf (c.platform))
                    expectSameBits (c);
        }

        // Separate exp draws over the span from underflow to overflow: DoubleSpecialValues expects
        // exp (-746) to be 0 and exp (710) infinity.
        const auto e = exponents (rng);
        expectSameBits ({ "exp", e, maths::exp (e), ::exp (e) });
    }
}

/** exp2 and the double log10 are correctly rounded, and glibc's pow (2, x) and log10
    nearly so: one ulp apart at most, and ours the nearer to the long-double result.
*/
void expectCorrectlyRounded (const DoubleCheck& c, long double reference)
{
    // Equal results pass outright; only a disagreement must meet both conditions.
    if (c.ours == c.platform)
        return;

    // For two results of one sign, the difference of their unsigned bit patterns, read as signed,
    // is their distance in ulps: ±1 for neighbours.
    const auto apart = static_cast<std::int64_t> (bitsOf (c.ours) - bitsOf (c.platform));
    EXPECT_TRUE (apart == 1 || apart == -1) << c.name << " (" << std::hexfloat << c.argument << ")";
    EXPECT_LE (fabsl (c.ours - reference), fabsl (c.platform - reference)) << c.name << " (" << std::hexfloat << c.argument << ")";
}

TEST (Maths, Exp2AndLog10AreCorrectlyRounded)
{
    for (auto note = 0; note < 128; ++note) // the demo programme's pitches
    {
        // Note 69 gives x = 0 and 2^0 = 1; note 81 gives x = 1, and 2.
        const auto x = (note - 69) / 12.0;
        expectCorrectlyRounded ({ "exp2", x, maths::exp2 (x), ::pow (2.0, x) }, powl (2.0L, x));
    }

    std::mt19937_64 rng (29);
    std::uniform_real_distribution<double> exponents (-1020.0, 1023.0), levels (-12.0, 12.0);

    for (auto i = 0; i < 100000; ++i)
    {
        // From 2^-1020 to 2^1023 every result stays a finite normal double.
        const auto x = exponents (rng);
        expectCorrectlyRounded ({ "exp2", x, maths::exp2 (x), ::pow (2.0, x) }, powl (2.0L, x));

        // v is 10 raised to a level in (-12, 12), so log10 (v) should come back near that level.
        const auto v = ::exp10 (levels (rng));
        expectCorrectlyRounded ({ "log10", v, maths::log10 (v), ::log10 (v) }, log10l (v));
    }

    // Powers of ten from 1e-300 to 1e300 made by glibc's exp10, where ours must equal glibc's
    // log10; this compares by value, not by bits.
    for (auto n = -300; n <= 300; ++n)
        EXPECT_EQ (maths::log10 (::exp10 (static_cast<double> (n))), ::log10 (::exp10 (static_cast<double> (n)))) << n;
}

#else

// A visible skipped test, so the report shows the comparisons did not run here.
TEST (Maths, ComparisonsWithThePlatform)
{
    GTEST_SKIP() << "compares with glibc on x86-64";
}

#endif

/** FNV-1a over the bits of a spread of results: over every 4099th float bit pattern
    for the float functions, and for the double ones over the engine's arguments at
    every 7th integer sample rate and a pseudo-random sample of all doubles.
*/
struct ResultFingerprint
{
    // Both hashes start at the same value and take each result's bytes lowest first, computed with
    // shifts, so the hashes depend on the values' bits and not on the host's byte order.
    std::uint64_t floats = 1469598103934665603u, doubles = 1469598103934665603u;

    // A float's 32 bits are widened to 64 before they come here, so each float result also mixes
    // in four zero bytes.
    static void mix (std::uint64_t& hash, std::uint64_t bits)
    {
        for (auto i = 0; i < 8; ++i)
        {
            hash ^= (bits >> (8 * i)) & 0xff;
            hash *= 1099511628211u;
        }
    }

    ResultFingerprint()
    {
        // About 1.05 million float patterns, 2^32/4099, each through exp, exp10 and log10.
        for (std::uint64_t u = 0; u < (std::uint64_t { 1 } << 32); u += 4099)
        {
            const auto pattern = static_cast<std::uint32_t> (u);
            float x;
            std::memcpy (&x, &pattern, sizeof x);

            for (const auto y : { maths::exp (x), maths::exp10 (x), maths::log10 (x) })
                mix (floats, bitsOf (y));
        }

        for (auto fs = 8000; fs <= 384000; fs += 7)
        {
            const auto rate = static_cast<double> (fs);

            // The time constants and cutoffs are written here as numbers, so the fingerprint
            // follows these literals; the rotator constants are read from ConditioningFilters.
            for (const auto seconds : { 0.3, 0.001, 0.06, 0.15, 20.0, 0.04, 0.35000000000000003, 1.0 })
                mix (doubles, bitsOf (maths::exp (-1.0 / (seconds * rate))));

            for (const auto w : { 30.0 * 6.283185307179586 / rate, 120.0 * 6.283185307179586 / rate })
            {
                mix (doubles, bitsOf (maths::sin (w)));
                mix (doubles, bitsOf (maths::cos (w)));
            }

            for (const auto c : ondrel::ConditioningFilters::rotatorBreakConstants)
                mix (doubles, bitsOf (maths::tan (c / rate)));

            mix (doubles, bitsOf (maths::ceil (0.002 * rate)));
        }

        // The generator is a 64-bit linear congruential step written out, so its sequence does not
        // rest on a library's distributions, whose results can differ between standard libraries.
        std::uint64_t state = 0x123456789abcdef;

        for (auto i = 0; i < 20000; ++i)
        {
            state = state * 6364136223846793005u + 1442695040888963407u;
            const auto pattern = state & 0x7fefffffffffffff; // finite, positive
            double x;
            std::memcpy (&x, &pattern, sizeof x);

            for (const auto y : { maths::sin (x), maths::cos (x), maths::tan (x), maths::exp (x), maths::exp (-x), maths::log10 (x) })
                mix (doubles, bitsOf (y));

            // pattern >> 10 is below 2^53 and converts to double exactly; scaled by 2^-44 it is
            // below 512, so y lies in [-1000, -488) and every exp2 result is a small normal
            // double.
            const auto y = static_cast<double> (static_cast<std::int64_t> (pattern >> 10)) * 0x1p-44 - 1000.0;
            mix (doubles, bitsOf (maths::exp2 (y)));
        }
    }
};

TEST (Maths, ResultsAreTheSameBitsOnEverySystem)
{
    // recorded with GCC 12 on Linux; GCC 12 and Clang 16 with -march=native and
    // MinGW-w64 GCC 12 (under Wine) agree
    const ResultFingerprint fingerprint;
    EXPECT_EQ (fingerprint.floats, 0x2348d60f36202b89u) << std::hex << fingerprint.floats;
    EXPECT_EQ (fingerprint.doubles, 0x2eaed2f7d6599240u) << std::hex << fingerprint.doubles;
}

TEST (Maths, ExpWithoutFmaOnGlibcsTwoProcessorDependentInputs)
{
    // Pins the two inputs that the comparisons exempt to the results without FMA.
    EXPECT_EQ (bitsOf (maths::exp (-63.09946f)), bitsOf (0x1.f45324p-92f));
    EXPECT_EQ (bitsOf (maths::exp (32.564632f)), bitsOf (0x1.f93e36p+46f));
}

TEST (Maths, DoubleSpecialValues)
{
    const auto inf = std::numeric_limits<double>::infinity();

    EXPECT_EQ (maths::exp (0.0), 1.0);
    EXPECT_EQ (maths::exp (-inf), 0.0);
    EXPECT_EQ (maths::exp (inf), inf);
    // 710 is past exp's overflow and -746 past its underflow, giving infinity and 0.
    EXPECT_EQ (maths::exp (710.0), inf);
    EXPECT_EQ (maths::exp (-746.0), 0.0);
    // Compared by bits, since -0.0 == 0.0 would also accept a positive zero.
    EXPECT_EQ (bitsOf (maths::sin (-0.0)), bitsOf (-0.0));
    EXPECT_EQ (bitsOf (maths::tan (-0.0)), bitsOf (-0.0));
    EXPECT_EQ (maths::cos (0.0), 1.0);

    for (const auto x : { inf, -inf, std::numeric_limits<double>::quiet_NaN() })
    {
        EXPECT_TRUE (std::isnan (maths::sin (x)));
        EXPECT_TRUE (std::isnan (maths::cos (x)));
        EXPECT_TRUE (std::isnan (maths::tan (x)));
    }

    EXPECT_TRUE (std::isnan (maths::exp (std::numeric_limits<double>::quiet_NaN())));

    EXPECT_EQ (maths::exp2 (0.0), 1.0);
    // 2^-1074 is the smallest subnormal and still exact; 2^-1076 is a quarter of it and rounds to
    // 0.
    EXPECT_EQ (maths::exp2 (-1074.0), 0x1p-1074);
    EXPECT_EQ (maths::exp2 (1024.0), inf);
    EXPECT_EQ (maths::exp2 (-1076.0), 0.0);
    EXPECT_EQ (maths::log10 (1.0), 0.0);
    EXPECT_EQ (maths::log10 (0.0), -inf);
    EXPECT_EQ (maths::log10 (inf), inf);
    // About -323.3, which is -1074 · log10 (2).
    EXPECT_EQ (maths::log10 (0x1p-1074), -0x1.434e6420f4374p+8);

    EXPECT_EQ (maths::exp2 (-inf), 0.0);
    EXPECT_TRUE (std::isnan (maths::exp2 (std::numeric_limits<double>::quiet_NaN())));

    for (const auto x : { -1.0, -inf, std::numeric_limits<double>::quiet_NaN() })
        EXPECT_TRUE (std::isnan (maths::log10 (x)));

    // huge arguments, as glibc gives them
    EXPECT_EQ (maths::sin (DBL_MAX), 0x1.452fc98b34e97p-8);
    EXPECT_EQ (maths::sin (0x1p20), 0x1.526ccb2fc8656p-2);
}

TEST (Maths, CeilTable)
{
    struct Case
    {
        double x, expected;
    };

    // The cases cover a ceiling of -0.0 for -0.5, checked by bits, values around 2^52, where
    // doubles stop carrying fractions, and the smallest subnormal rounding up to 1.
    for (const auto& c : std::vector<Case> { { 0.5, 1.0 }, { 1.0, 1.0 }, { 88.2, 89.0 }, { 88.0, 88.0 }, { -0.5, -0.0 }, { -1.5, -1.0 }, { 0x1p52 + 1.0, 0x1p52 + 1.0 }, { 0x1p52 - 0.5, 0x1p52 }, { -0.0, -0.0 }, { 1e300, 1e300 }, { 4.9e-324, 1.0 } })
        EXPECT_EQ (bitsOf (maths::ceil (c.x)), bitsOf (c.expected)) << c.x;

    EXPECT_TRUE (std::isnan (maths::ceil (std::numeric_limits<double>::quiet_NaN())));
}
} // namespace
