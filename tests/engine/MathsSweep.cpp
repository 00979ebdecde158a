// Sweeps every one of the 2^32 float bit patterns through the engine's float
// functions and the platform's (glibc) and reports how many results differ in any
// bit. Run by scripts/check-maths.sh --exhaustive; splits the work over the cores.
// Exits 1 if any differ, except glibc's expf on its two inputs whose result
// depends on whether the processor has FMA (ours gives the answer without).

#include "engine/Maths.h"

#include <math.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace
{
std::uint32_t bitsOf (float x)
{
    std::uint32_t bits;
    // memcpy copies the float's bits into a same-sized integer, which is well defined where a
    // pointer cast would not be.
    std::memcpy (&bits, &x, sizeof bits);
    return bits;
}

float fromBits (std::uint32_t bits)
{
    float x;
    std::memcpy (&x, &bits, sizeof x);
    return x;
}

struct Function
{
    Function (const char* functionName, float (*ourFunction) (float), float (*platformFunction) (float),
              std::vector<float> inputsDependingOnFma)
        : name (functionName),
          ours (ourFunction),
          platform (platformFunction),
          fmaDependent (std::move (inputsDependingOnFma))
    {
    }

    const char* name;
    float (*ours) (float);
    float (*platform) (float);
    // Inputs where a difference is allowed; a mismatch there is counted but not flagged as
    // unexpected.
    std::vector<float> fmaDependent;
    // Atomic because every worker thread adds into the same Function; examples is also shared but
    // guarded by examplesLock.
    std::atomic<std::uint64_t> mismatches { 0 }, unexpected { 0 };
    std::vector<std::uint32_t> examples;
};

float ourExp (float x) { return ondrel::maths::exp (x); }
float ourExp10 (float x) { return ondrel::maths::exp10 (x); }
float ourLog (float x) { return ondrel::maths::log (x); }
float ourLog10 (float x) { return ondrel::maths::log10 (x); }
float platformExp (float x) { return ::expf (x); }
float platformExp10 (float x) { return ::exp10f (x); }
float platformLog (float x) { return ::logf (x); }
float platformLog10 (float x) { return ::log10f (x); }

std::mutex examplesLock;

// Each worker counts in locals and adds to the atomics once at the end, so the loop over patterns
// touches no shared counter.
void sweep (Function& f, std::uint64_t begin, std::uint64_t end)
{
    std::uint64_t count = 0, unexpectedCount = 0;

    for (auto u = begin; u < end; ++u)
    {
        const auto x = fromBits (static_cast<std::uint32_t> (u));

        // Comparing bit patterns rather than values tells +0 from -0 and makes NaNs match only
        // when all their bits agree.
        if (bitsOf (f.ours (x)) != bitsOf (f.platform (x)))
        {
            ++count;

            if (std::find (f.fmaDependent.begin(), f.fmaDependent.end(), x) == f.fmaDependent.end())
                ++unexpectedCount;

            const std::lock_guard<std::mutex> lock (examplesLock);

            // At most ten examples are kept per function; which ones depends on thread timing, so
            // they are sorted before printing.
            if (f.examples.size() < 10)
                f.examples.push_back (static_cast<std::uint32_t> (u));
        }
    }

    f.mismatches += count;
    f.unexpected += unexpectedCount;
}
} // namespace

int main()
{
    Function functions[] { { "exp", ourExp, platformExp, { -63.09946f, 32.564632f } },
                           { "exp10", ourExp10, platformExp10, {} },
                           { "log", ourLog, platformLog, {} },
                           { "log10", ourLog10, platformLog10, {} } };

    // hardware_concurrency may return 0, so at least one worker runs.
    const auto cores = std::max (1u, std::thread::hardware_concurrency());
    constexpr std::uint64_t patterns = std::uint64_t { 1 } << 32;
    auto status = 0;

    for (auto& f : functions)
    {
        std::vector<std::thread> workers;

        for (auto c = 0u; c < cores; ++c)
            workers.emplace_back (sweep, std::ref (f), patterns * c / cores, patterns * (c + 1) / cores);

        for (auto& w : workers)
            w.join();

        std::sort (f.examples.begin(), f.examples.end());
        std::printf ("%-6s %llu of %llu bit patterns differ", f.name,
                     static_cast<unsigned long long> (f.mismatches.load()), static_cast<unsigned long long> (patterns));

        for (auto u : f.examples)
            std::printf ("%s %a (ours %a, platform %a)", u == f.examples.front() ? ":" : ",",
                         static_cast<double> (fromBits (u)), static_cast<double> (f.ours (fromBits (u))),
                         static_cast<double> (f.platform (fromBits (u))));

        std::printf ("\n");
        std::fflush (stdout);
        // Any unexpected mismatch sets the exit status to 1; differences only at the listed
        // FMA-dependent inputs are printed but still pass.
        status |= f.unexpected > 0 ? 1 : 0;
    }

    return status;
}
