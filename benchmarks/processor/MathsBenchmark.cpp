// The engine's own maths (engine/Maths.h) against the platform's library: ns per
// call over a spread of arguments of the kind the engine passes.

#include "engine/Maths.h"

#include <benchmark/benchmark.h>

#include <math.h>

#include <random>
#include <vector>

namespace
{
// Uses a fixed seed of 11, so every run, and both the engine's and the platform's benchmark on the
// same set, see the same 4096 arguments drawn uniformly between low and high.
template <typename T>
std::vector<T> uniformArguments (T low, T high)
{
    std::mt19937 rng (11);
    std::uniform_real_distribution<T> spread (low, high);
    std::vector<T> values (4096);

    for (auto& v : values)
        v = spread (rng);

    return values;
}

template <typename T, typename Function>
void callEach (benchmark::State& state, const std::vector<T>& arguments, Function function)
{
    for (auto _ : state)
        for (const auto x : arguments)
            benchmark::DoNotOptimize (function (x));

    state.SetItemsProcessed (static_cast<int64_t> (state.iterations() * arguments.size()));
    // seconds per call (printed with an SI prefix, e.g. 5n = 5 ns)
    state.counters["per_call"] = benchmark::Counter (static_cast<double> (state.iterations() * arguments.size()),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// These argument sets are built during static initialisation, before any benchmark runs, so
// generating them is never timed. The float sets feed float lambdas and the double sets feed
// double lambdas, which picks the matching overload of each function.
const auto gainExponents = uniformArguments (-2.4f, 2.4f);          // the leveler's exp (dB * ln 10 / 20)
const auto decibelRatios = uniformArguments (1.0e-6f, 1.0f);        // log10 of levels and gains
const auto powers = uniformArguments (-3.0f, 0.5f);                 // exp10 of level exponents
const auto coefficientExponents = uniformArguments (-0.2, -1.0e-7); // exp (-1 / (T fs))
const auto angles = uniformArguments (1.0e-4, 0.25);                // filter design angles
const auto pitches = uniformArguments (-4.0, 4.0);                  // the demo programme's 2^(semitones / 12)
const auto peaks = uniformArguments (1.0e-3, 2.0);                  // the renderer's peak levels in dB

// Each engine benchmark uses the same argument set as its platform counterpart further down, so
// the two rows compare like for like.
void oursExpf (benchmark::State& s)
{
    callEach (s, gainExponents, [] (float x) { return ondrel::maths::exp (x); });
}
void oursExp10f (benchmark::State& s)
{
    callEach (s, powers, [] (float x) { return ondrel::maths::exp10 (x); });
}
void oursLog10f (benchmark::State& s)
{
    callEach (s, decibelRatios, [] (float x) { return ondrel::maths::log10 (x); });
}
void oursExp (benchmark::State& s)
{
    callEach (s, coefficientExponents, [] (double x) { return ondrel::maths::exp (x); });
}
void oursSin (benchmark::State& s)
{
    callEach (s, angles, [] (double x) { return ondrel::maths::sin (x); });
}
void oursCos (benchmark::State& s)
{
    callEach (s, angles, [] (double x) { return ondrel::maths::cos (x); });
}
void oursTan (benchmark::State& s)
{
    callEach (s, angles, [] (double x) { return ondrel::maths::tan (x); });
}

void oursExp2 (benchmark::State& s)
{
    callEach (s, pitches, [] (double x) { return ondrel::maths::exp2 (x); });
}
void oursLog10 (benchmark::State& s)
{
    callEach (s, peaks, [] (double x) { return ondrel::maths::log10 (x); });
}

// Registers each engine benchmark with the library's registry at static initialisation.
BENCHMARK (oursExpf);
BENCHMARK (oursExp10f);
BENCHMARK (oursLog10f);
BENCHMARK (oursExp);
BENCHMARK (oursSin);
BENCHMARK (oursCos);
BENCHMARK (oursTan);
BENCHMARK (oursExp2);
BENCHMARK (oursLog10);

#if defined(__GLIBC__)
// These are compiled only when the C library is glibc, because exp10f is a GNU extension.
void glibcExpf (benchmark::State& s)
{
    callEach (s, gainExponents, [] (float x) { return ::expf (x); });
}
void glibcExp10f (benchmark::State& s)
{
    callEach (s, powers, [] (float x) { return ::exp10f (x); });
}
void glibcLog10f (benchmark::State& s)
{
    callEach (s, decibelRatios, [] (float x) { return ::log10f (x); });
}
void glibcExp (benchmark::State& s)
{
    callEach (s, coefficientExponents, [] (double x) { return ::exp (x); });
}
void glibcSin (benchmark::State& s)
{
    callEach (s, angles, [] (double x) { return ::sin (x); });
}
void glibcCos (benchmark::State& s)
{
    callEach (s, angles, [] (double x) { return ::cos (x); });
}
void glibcTan (benchmark::State& s)
{
    callEach (s, angles, [] (double x) { return ::tan (x); });
}

// The platform's side of exp2 is measured as pow (2.0, x).
void glibcExp2 (benchmark::State& s)
{
    callEach (s, pitches, [] (double x) { return ::pow (2.0, x); });
}
void glibcLog10 (benchmark::State& s)
{
    callEach (s, peaks, [] (double x) { return ::log10 (x); });
}

// Registers the platform counterparts, in the same order as the engine rows.
BENCHMARK (glibcExpf);
BENCHMARK (glibcExp10f);
BENCHMARK (glibcLog10f);
BENCHMARK (glibcExp);
BENCHMARK (glibcSin);
BENCHMARK (glibcCos);
BENCHMARK (glibcTan);
BENCHMARK (glibcExp2);
BENCHMARK (glibcLog10);
#endif
} // namespace
