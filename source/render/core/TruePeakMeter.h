#pragma once

#include <vector>

namespace ondrel::render
{

/** True and sample peak of each channel, measured as ITU-R BS.1770-4 Annex 2
    describes: the signal oversampled four times below 96 kHz, twice below 192 kHz
    and not at all from there, and the largest magnitude of the oversampled signal.

    The interpolation filters are Hann-windowed sincs (TruePeakMeter.cpp) in place of
    the Recommendation's example filter: the samples themselves are one of the
    phases, and the passband reaches nearer to half the sample rate, so hard-clipped
    material reads within 0.02 dB of libebur128 (the Recommendation's filter reads
    it up to 0.17 dB lower).

    The vector path works on four samples at a time, every lane doing the scalar
    path's arithmetic in the same order, so the two give the same bits, and so does
    any split of the programme into blocks. NaNs are passed over. No JUCE.
*/
class TruePeakMeter
{
public:
    enum class Path
    {
        scalar,
        vector
    };

    /** True where this build has the vector path; elsewhere it runs the scalar one. */
    static const bool hasVectorPath;

    /** 4, 2 or 1. */
    static int oversamplingFor (double sampleRate) noexcept;

    TruePeakMeter (int numChannels, double sampleRate, Path = Path::vector);

    void add (const float* const* channels, int startSample, int numSamples) noexcept;

    /** Linear; 0 before any sample. */
    float truePeak (int channel) const noexcept;
    float samplePeak (int channel) const noexcept;

    int getNumChannels() const noexcept { return static_cast<int> (channels.size()); }
    int getOversampling() const noexcept { return oversampling; }

private:
    static constexpr int historyLength = 23; // the longest filter's taps but one
    static constexpr int blockLength = 2048;

    struct Channel
    {
        std::vector<float> window; // the last samples of the previous block, then the new block
        float truePeak = 0.0f, samplePeak = 0.0f;
    };

    std::vector<Channel> channels;
    int oversampling;
    bool vectorised;

    void measure (Channel&, const float* samples, int numSamples) noexcept;
};

} // namespace ondrel::render
