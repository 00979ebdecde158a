#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <memory>

namespace ondrel
{
class OndrelProcessor;
} // namespace ondrel

namespace ondrel::desk
{

/** Plays a song through the processor: the file is read and processed at its own
    sample rate, and only the processed signal is resampled to the device's rate.

    With the processor's power off, the dry signal is played at the loudness-match
    gain, so that the A/B compares sound, not level. Transport calls come from the
    message thread, getNextAudioBlock() from the audio thread.
*/
class Player : public juce::AudioSource
{
public:
    /** Reading ahead of the audio thread: a thread that decodes the song in advance,
        and how long a block waits for data that is not there yet (then it plays
        silence; -1 waits as long as it takes).
    */
    struct ReadAhead
    {
        juce::TimeSliceThread* thread = nullptr; // none: the audio thread reads the file itself
        int timeoutMs = 20;
    };

    explicit Player (OndrelProcessor&);
    Player (OndrelProcessor&, ReadAhead);
    ~Player() override;

    /** Takes the song's reader, stops and rewinds. Null unloads. */
    void load (std::unique_ptr<juce::AudioFormatReader>);
    bool hasSong() const noexcept { return length.load() > 0; }

    void play();
    void pause();
    bool isPlaying() const noexcept { return playing.load(); }

    /** In samples of the song; takes effect at the next block. */
    void seek (juce::int64 sample);
    juce::int64 getPosition() const noexcept;
    juce::int64 getLength() const noexcept { return length.load(); }
    double getSongRate() const noexcept { return songRate.load(); }

    void setLooping (bool);
    bool isLooping() const noexcept { return looping.load(); }

    /** Gain for the dry signal (power off); 0 dB plays it as it is. */
    void setDryGainDb (float);

    void prepareToPlay (int samplesPerBlockExpected, double deviceRate) override;
    void releaseResources() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo&) override;

    /** Largest block handed to the processor; longer requests are split. */
    static constexpr int maxProcessorBlock = 2048;

    static constexpr double readAheadSeconds = 2.0;

private:
    class SongStage;

    void prepareChain();
    void updateRatio();

    OndrelProcessor& processor;
    ReadAhead readAhead;
    juce::CriticalSection chainLock; // held by the audio thread while it plays, briefly by load()
    std::unique_ptr<SongStage> song;
    juce::ResamplingAudioSource resampler;

    std::atomic<bool> playing { false }, looping { false };
    std::atomic<juce::int64> position { 0 }, pendingSeek { -1 }, length { 0 };
    std::atomic<double> songRate { 0.0 };
    std::atomic<float> dryGain { 1.0f };

    double deviceRate = 0.0;
    int deviceBlock = 512;

    JUCE_DECLARE_NON_COPYABLE (Player)
};

} // namespace ondrel::desk
