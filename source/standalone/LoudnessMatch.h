#pragma once

#include "BackgroundJob.h"
#include "RenderBridge.h"

namespace ondrel::desk
{

/** Measures a song in the background as it is and as its master will be, and
    the gain that plays the dry song as loud as the master (EBU R 128 integrated
    loudness), for the A/B. The gain is for listening only; it never reaches a file.
*/
class LoudnessMatch : public BackgroundJob
{
public:
    LoudnessMatch() : BackgroundJob ("loudness match") {}
    ~LoudnessMatch() override { stop(); }

    void start (const juce::File& song);

    /** The figures, once the state is `finished`. */
    const Measurement& getMeasurement() const noexcept { return measurement; }

    /** Dry gain in dB that brings the song's loudness to the master's; 0 when either is silent. */
    float getGainDb() const noexcept { return gainFor (measurement); }

    static float gainFor (const Measurement&) noexcept;

private:
    juce::String work() override;

    juce::File song;
    Measurement measurement;
};

} // namespace ondrel::desk
