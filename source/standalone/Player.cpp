/*
 * Plays a loaded song through the processor at the song's own rate and resamples the result to the
 * device rate. The nested stage reads the file in chunks of at most maxProcessorBlock, runs each
 * chunk through the processor, applies the smoothed dry gain, and copies the result to the device
 * channels. The player sends the audio thread through the resampler only when the two rates
 * differ. Transport state lives in atomics shared by both threads. The reader and resampler are
 * swapped and prepared under chainLock, which the audio thread only tries to take.
 */
#include "Player.h"

#include "OndrelProcessor.h"

namespace ondrel::desk
{

/** The song at its own rate, read and run through the processor: the resampler's input. */
class Player::SongStage : public juce::AudioSource
{
public:
    explicit SongStage (Player& p) : player (p) {}

    void prepareToPlay (int, double) override {}
    void releaseResources() override {}

    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override
    {
        auto done = 0;

        while (done < info.numSamples)
        {
            const auto n = std::min (info.numSamples - done, maxProcessorBlock);
            // Wraps the first n frames of the two-channel scratch buffer as a block, without
            // allocating.
            juce::AudioBuffer<float> block (scratch.getArrayOfWritePointers(), 2, n);
            readSong (block);
            player.processor.processBlock (block, midi);
            applyDryGain (block);

            for (auto ch = 0; ch < info.buffer->getNumChannels(); ++ch)
                info.buffer->copyFrom (ch, info.startSample + done, block, std::min (ch, 1), 0, n);

            done += n;
        }
    }

    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::AudioBuffer<float> scratch { 2, maxProcessorBlock };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Multiplicative> gain { 1.0f };

private:
    /** Fills the block from the song's position on, wrapping when looping, with
        silence after the end (where playing stops and the position rewinds).
    */
    void readSong (juce::AudioBuffer<float>& block)
    {
        // the song has ended earlier in this device block: the rest is the processor's tail
        if (! player.playing.load())
        {
            block.clear();
            return;
        }

        const auto length = player.length.load();
        auto position = player.position.load();
        auto filled = 0;

        while (filled < block.getNumSamples())
        {
            // For example, with length 1000, position 900 and a block of 256, 100 frames are read
            // and the end is reached. When looping, reading restarts at 0 for the other 156
            // frames; otherwise those 156 are silence and playing stops.
            if (position >= length)
            {
                if (! player.looping.load())
                {
                    block.clear (filled, block.getNumSamples() - filled);
                    player.playing.store (false);
                    position = 0;
                    break;
                }

                position = 0;
            }

            const auto n = static_cast<int> (std::min<juce::int64> (block.getNumSamples() - filled, length - position));
            reader->read (&block, filled, n, position, true, true);
            position += n;
            filled += n;
        }

        player.position.store (position);
    }

    void applyDryGain (juce::AudioBuffer<float>& block)
    {
        const auto target = player.processor.isPowerOn() ? 1.0f : player.dryGain.load();

        // With the power on, or the gain settled at unity, the block is left untouched and the
        // multiply is skipped.
        if (! gain.isSmoothing() && gain.getTargetValue() == target && target == 1.0f)
            return;

        gain.setTargetValue (target);
        gain.applyGain (block, block.getNumSamples());
    }

    Player& player;
    juce::MidiBuffer midi;
};

Player::Player (OndrelProcessor& p) : Player (p, ReadAhead {})
{
}

Player::Player (OndrelProcessor& p, ReadAhead ahead)
    : processor (p),
      readAhead (ahead),
      song (std::make_unique<SongStage> (*this)),
      resampler (song.get(), false, 2)
{
}

Player::~Player() = default;

void Player::load (std::unique_ptr<juce::AudioFormatReader> reader)
{
    if (reader != nullptr && readAhead.thread != nullptr)
    {
        // For example, a 44.1 kHz song buffers 88200 samples ahead.
        const auto samples = static_cast<int> (reader->sampleRate * readAheadSeconds);
        auto buffered = std::make_unique<juce::BufferingAudioReader> (reader.release(), *readAhead.thread, samples);
        buffered->setReadTimeout (readAhead.timeoutMs);
        reader = std::move (buffered);
    }

    // The lock is taken only after the buffering reader is built, so the audio thread waits only
    // for the swap. Because getNextAudioBlock only try-locks, it plays silence meanwhile.
    const juce::ScopedLock lock (chainLock);
    playing.store (false);
    pendingSeek.store (-1);
    position.store (0);
    song->reader = std::move (reader);
    length.store (song->reader != nullptr ? song->reader->lengthInSamples : 0);
    songRate.store (song->reader != nullptr ? song->reader->sampleRate : 0.0);
    prepareChain();
}

void Player::prepareChain()
{
    const auto rate = songRate.load();

    // With no song, there is no rate to prepare the processor at.
    if (rate <= 0.0)
        return;

    processor.setPlayConfigDetails (2, 2, rate, maxProcessorBlock);
    processor.prepareToPlay (rate, maxProcessorBlock);
    song->gain.reset (rate, 0.05);
    // reset() sets a 50 ms ramp at the song's rate. The gain then jumps to its target, so a new
    // song does not start with a fade.
    song->gain.setCurrentAndTargetValue (processor.isPowerOn() ? 1.0f : dryGain.load());
    updateRatio();
}

void Player::updateRatio()
{
    if (deviceRate > 0.0 && songRate.load() > 0.0)
    {
        // For example, 44100 / 48000 is about 0.919 song frames per device frame. Both rates must
        // be known before this is set.
        resampler.setResamplingRatio (songRate.load() / deviceRate);
        resampler.prepareToPlay (deviceBlock, deviceRate);
    }
}

void Player::play()
{
    if (hasSong())
        playing.store (true);
}

void Player::pause()
{
    playing.store (false);
}

void Player::seek (juce::int64 sample)
{
    // The seek is clamped to the last sample; with no song the range collapses to 0. A newer seek
    // replaces one that has not been taken yet.
    pendingSeek.store (juce::jlimit<juce::int64> (0, juce::jmax<juce::int64> (0, length.load() - 1), sample));
}

juce::int64 Player::getPosition() const noexcept
{
    const auto pending = pendingSeek.load();
    // A seek that has not been applied yet is reported, so the position does not appear to jump
    // back.
    return pending >= 0 ? pending : position.load();
}

void Player::setLooping (bool shouldLoop)
{
    looping.store (shouldLoop);
}

void Player::setDryGainDb (float db)
{
    // Anything at or below -200 dB becomes a gain of 0.
    dryGain.store (juce::Decibels::decibelsToGain (db, -200.0f));
}

void Player::prepareToPlay (int samplesPerBlockExpected, double rate)
{
    const juce::ScopedLock lock (chainLock);
    deviceRate = rate;
    deviceBlock = samplesPerBlockExpected;
    updateRatio();
}

void Player::releaseResources()
{
    const juce::ScopedLock lock (chainLock);
    resampler.releaseResources();
}

void Player::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    // A try-lock is used, so while load() holds the chain this block is silence rather than a wait
    // on the audio thread.
    const juce::ScopedTryLock lock (chainLock);

    if (! lock.isLocked() || song->reader == nullptr || ! playing.load())
    {
        info.clearActiveBufferRegion();
        return;
    }

    // exchange() takes the seek only once. Flushing drops the resampler's history from the old
    // position.
    if (const auto seekTo = pendingSeek.exchange (-1); seekTo >= 0)
    {
        position.store (seekTo);
        resampler.flushBuffers();
    }

    // at the song's own rate the resampler is left out, so the device gets the processor's bits
    if (deviceRate == songRate.load())
        song->getNextAudioBlock (info);
    else
        resampler.getNextAudioBlock (info);
}

} // namespace ondrel::desk
