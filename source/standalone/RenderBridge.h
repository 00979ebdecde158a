#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <functional>
#include <memory>

/** The desk's only door to ondrel-render's code: opening songs, measuring them
    and saving masters exactly as the command does. Nothing of the renderer's own
    types leaks out of here.
*/
namespace ondrel::desk
{

/** Integrated loudness, range and peaks of one signal; -inf where it is silent. */
struct Loudness
{
    double integratedLufs = -HUGE_VAL;
    double rangeLu = 0.0;
    double truePeakDbtp = -HUGE_VAL;
};

/** A song opened the command's way (every header claim checked), or why it cannot be. */
struct OpenedSong
{
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::String error;
    juce::String warning;
};

OpenedSong openSong (const juce::File&);

/** Called with (done, total) samples from a worker thread. */
using Progress = std::function<void (juce::int64 done, juce::int64 total)>;

/** What a measuring pass found: the song as it is and as the master will be. */
struct Measurement
{
    juce::String error;
    Loudness input, master;
};

/** Runs the song through the master chain without writing anything, measuring both sides. */
Measurement measure (const juce::File& song, const Progress&, const std::atomic<bool>& cancelled);

/** A saved master: the command's report and plot, or why there is none. */
struct SavedMaster
{
    juce::String error; // empty on success
    juce::String report;
    juce::Image plot;
    Loudness input, master;
};

/** Saves the master of `song` to `target` (.wav or .flac, replaced if it exists) the
    way `ondrel-render song target` does, bit for bit. A failed or cancelled save
    leaves nothing behind.
*/
SavedMaster saveMaster (const juce::File& song, const juce::File& target, const Progress&,
                        const std::atomic<bool>& cancelled);

/** "-inf" for silence, else one decimal with an explicit sign where asked. */
juce::String formatDecibels (double value, bool withSign = false);

} // namespace ondrel::desk
