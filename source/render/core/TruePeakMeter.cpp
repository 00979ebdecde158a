#include "render/core/TruePeakMeter.h"
#include "render/core/VectorExtensions.h"

#include <algorithm>
#include <cstring>

namespace ondrel::render
{

const bool TruePeakMeter::hasVectorPath = ONDREL_VECTOR_EXTENSIONS != 0;

namespace
{
    // The interpolation filters. A point d of a sample past x[n - L / 2] is the sum over
    // j of taps[j] * x[n - j], tap j being sinc (t) (1 + cos (2 pi t / L)) / 2 at
    // t = L / 2 - j - d, the distance of x[n - j] from the point; each point's L taps
    // are scaled to add up to 1 (a gain of 1 at 0 Hz). These are the floats nearest to
    // those numbers. Before the scaling they are libebur128's interpolators.

    // Four times: the points 1/4, 2/4 and 3/4 of the way from x[n - 6] to x[n - 5].
    constexpr int quarterTapCount = 12;
    constexpr int quarterPointCount = 3;
    constexpr float quarterTaps[quarterPointCount][quarterTapCount] = {
        { -0.000167361679f, 0.0048936354f, -0.0185171217f, 0.0462428667f, -0.103407115f, 0.288544923f,
          0.896035254f, -0.161381096f, 0.0691253021f, -0.0300933104f, 0.0103549864f, -0.00163094362f },
        { -0.000985122286f, 0.0103496173f, -0.0336731486f, 0.0800664872f, -0.180965975f, 0.625208139f,
          0.625208139f, -0.180965975f, 0.0800664872f, -0.0336731486f, 0.0103496173f, -0.000985122286f },
        { -0.00163094362f, 0.0103549864f, -0.0300933104f, 0.0691253021f, -0.161381096f, 0.896035254f,
          0.288544923f, -0.103407115f, 0.0462428667f, -0.0185171217f, 0.0048936354f, -0.000167361679f }
    };

    // Twice: the point halfway from x[n - 12] to x[n - 11].
    constexpr int halfTapCount = 24;
    constexpr float halfTaps[1][halfTapCount] = {
        { -0.000118385928f, 0.00115367374f, -0.00346159004f, 0.00732476311f, -0.0130983787f, 0.0212869775f,
          -0.032710623f, 0.0488968752f, -0.0731466562f, 0.114155464f, -0.204106793f, 0.633824646f,
          0.633824646f, -0.204106793f, 0.114155464f, -0.0731466562f, 0.0488968752f, -0.032710623f,
          0.0212869775f, -0.0130983787f, 0.00732476311f, -0.00346159004f, 0.00115367374f, -0.000118385928f }
    };

    /** Keeps the larger; a NaN candidate never replaces the peak. */
    inline float larger (float peak, float candidate) noexcept
    {
        return candidate > peak ? candidate : peak;
    }

    inline float magnitude (float x) noexcept
    {
        return x < 0.0f ? -x : x;
    }

    /** One interpolated point: the taps' products with x[0], x[-1], ... added in that order. */
    template <int numTaps>
    float interpolate (const float (&taps)[numTaps], const float* x) noexcept
    {
        auto sum = taps[0] * x[0];

        for (auto j = 1; j < numTaps; ++j)
            sum = sum + taps[j] * x[-j];

        return sum;
    }

    /** Peaks of x[0 .. n) and of the points the filter interpolates; x[-23 .. 0) is the history. */
    template <int numPoints, int numTaps>
    void scalarPeaks (const float (&taps)[numPoints][numTaps], const float* x, int n, float& truePeak,
                      float& samplePeak) noexcept
    {
        for (auto i = 0; i < n; ++i)
        {
            samplePeak = larger (samplePeak, magnitude (x[i]));

            for (const auto& point : taps)
                truePeak = larger (truePeak, magnitude (interpolate (point, x + i)));
        }
    }

    void scalarSamplePeak (const float* x, int n, float& samplePeak) noexcept
    {
        for (auto i = 0; i < n; ++i)
            samplePeak = larger (samplePeak, magnitude (x[i]));
    }

#if ONDREL_VECTOR_EXTENSIONS
    using Lanes = float __attribute__ ((vector_size (16)));
    using LaneBits = unsigned int __attribute__ ((vector_size (16)));

    constexpr int numLanes = 4;

    inline Lanes load (const float* x) noexcept
    {
        Lanes v;
        std::memcpy (&v, x, sizeof v);
        return v;
    }

    inline Lanes magnitude (Lanes v) noexcept
    {
        return reinterpret_cast<Lanes> (reinterpret_cast<LaneBits> (v) & 0x7fffffffu);
    }

    inline Lanes larger (Lanes peak, Lanes candidate) noexcept
    {
        return candidate > peak ? candidate : peak;
    }

    inline float largest (Lanes v, float peak) noexcept
    {
        for (auto k = 0; k < numLanes; ++k)
            peak = larger (peak, v[k]);

        return peak;
    }

    /** A filter's taps, each in all four lanes, ready to multiply. */
    template <int numPoints, int numTaps>
    struct TapLanes
    {
        Lanes taps[numPoints][numTaps];

        explicit TapLanes (const float (&scalars)[numPoints][numTaps]) noexcept
        {
            for (auto k = 0; k < numPoints; ++k)
                for (auto j = 0; j < numTaps; ++j)
                    taps[k][j] = Lanes {} + scalars[k][j];
        }
    };

    const TapLanes quarterLanes (quarterTaps);
    const TapLanes halfLanes (halfTaps);

    /** As scalarPeaks, four samples at a time; returns how many it measured. */
    template <int numPoints, int numTaps>
    int vectorPeaks (const TapLanes<numPoints, numTaps>& filter, const float* x, int n, float& truePeak,
                     float& samplePeak) noexcept
    {
        const auto& taps = filter.taps;
        Lanes truePeaks {}, samplePeaks {};
        auto i = 0;

        for (; i + numLanes <= n; i += numLanes)
        {
            const auto newest = load (x + i);
            Lanes sums[numPoints];

#pragma GCC unroll 3
            for (auto k = 0; k < numPoints; ++k)
                sums[k] = taps[k][0] * newest;

#pragma GCC unroll 23
            for (auto j = 1; j < numTaps; ++j)
            {
                const auto older = load (x + i - j);

#pragma GCC unroll 3
                for (auto k = 0; k < numPoints; ++k)
                    sums[k] = sums[k] + taps[k][j] * older;
            }

#pragma GCC unroll 3
            for (auto k = 0; k < numPoints; ++k)
                truePeaks = larger (truePeaks, magnitude (sums[k]));

            samplePeaks = larger (samplePeaks, magnitude (newest));
        }

        truePeak = largest (truePeaks, truePeak);
        samplePeak = largest (samplePeaks, samplePeak);
        return i;
    }

    int vectorSamplePeak (const float* x, int n, float& samplePeak) noexcept
    {
        Lanes peaks {};
        auto i = 0;

        for (; i + numLanes <= n; i += numLanes)
            peaks = larger (peaks, magnitude (load (x + i)));

        samplePeak = largest (peaks, samplePeak);
        return i;
    }
#endif

    /** Peaks of x[0 .. n) at the given oversampling, in the vector path as far as it goes. */
    void peaks (const float* x, int n, int oversampling, bool vectorised, float& truePeak, float& samplePeak) noexcept
    {
        auto done = 0;

#if ONDREL_VECTOR_EXTENSIONS
        if (vectorised)
            done = oversampling == 4 ? vectorPeaks (quarterLanes, x, n, truePeak, samplePeak)
                 : oversampling == 2 ? vectorPeaks (halfLanes, x, n, truePeak, samplePeak)
                                     : vectorSamplePeak (x, n, samplePeak);
#else
        (void) vectorised;
#endif

        x += done;
        n -= done;

        if (oversampling == 4)
            scalarPeaks (quarterTaps, x, n, truePeak, samplePeak);
        else if (oversampling == 2)
            scalarPeaks (halfTaps, x, n, truePeak, samplePeak);
        else
            scalarSamplePeak (x, n, samplePeak);
    }
} // namespace

int TruePeakMeter::oversamplingFor (double sampleRate) noexcept
{
    return sampleRate < 96000.0 ? 4 : sampleRate < 192000.0 ? 2
                                                            : 1;
}

TruePeakMeter::TruePeakMeter (int numChannels, double sampleRate, Path path)
    : channels (static_cast<size_t> (std::max (0, numChannels))),
      oversampling (oversamplingFor (sampleRate)),
      vectorised (path == Path::vector && hasVectorPath)
{
    for (auto& channel : channels)
        channel.window.assign (historyLength + blockLength, 0.0f);
}

void TruePeakMeter::add (const float* const* samples, int startSample, int numSamples) noexcept
{
    for (size_t ch = 0; ch < channels.size(); ++ch)
        measure (channels[ch], samples[ch] + startSample, numSamples);
}

/** Runs the samples through the window a block at a time, keeping the last ones as the next block's history. */
void TruePeakMeter::measure (Channel& channel, const float* samples, int numSamples) noexcept
{
    auto* window = channel.window.data();

    while (numSamples > 0)
    {
        const auto n = std::min (numSamples, blockLength);
        std::memcpy (window + historyLength, samples, sizeof (float) * static_cast<size_t> (n));
        peaks (window + historyLength, n, oversampling, vectorised, channel.truePeak, channel.samplePeak);
        std::memmove (window, window + n, sizeof (float) * historyLength);
        samples += n;
        numSamples -= n;
    }
}

float TruePeakMeter::truePeak (int channel) const noexcept
{
    const auto& c = channels[static_cast<size_t> (channel)];
    return larger (c.truePeak, c.samplePeak);
}

float TruePeakMeter::samplePeak (int channel) const noexcept
{
    return channels[static_cast<size_t> (channel)].samplePeak;
}

} // namespace ondrel::render
