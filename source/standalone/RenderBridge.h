#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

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
    juce::String loudnessNote; // why there is no loudness (too short), or empty
};

/** Runs the song through the master chain without writing anything, measuring both sides. */
Measurement measure (const juce::File& song, const Progress&, const std::atomic<bool>& cancelled);

/** The song's and the master's course over time, one value every `hopSeconds`. */
struct LoudnessHistory
{
    double hopSeconds = 0.1;
    double seconds = 0.0;                  // the song's length
    std::vector<float> input, master;      // short-term loudness, LUFS; -inf in silence
    std::vector<float> levelerGainDb;      // at the end of each hop
    std::vector<float> limiterReductionDb; // the deepest in each hop, positive
};

/** A saved master: the command's report and the loudness history, or why there is none. */
struct SavedMaster
{
    juce::String error; // empty on success
    juce::String report;
    juce::String page; // the report as ondrel-render --html writes it
    LoudnessHistory history;
    Loudness input, master;
    juce::String loudnessNote; // why there is no loudness (too short), or empty
};

/** Saves the master of `song` to `target` (.wav or .flac, replaced if it exists) the
    way `ondrel-render song target` does, bit for bit. A failed or cancelled save
    leaves nothing behind.
*/
SavedMaster saveMaster (const juce::File& song, const juce::File& target, const Progress&,
                        const std::atomic<bool>& cancelled);

/** Writes a master's page (SavedMaster::page) to `target`, replacing it, as the
    command writes its outputs: complete and in place, or absent. Why it could not
    be, or an empty string.
*/
juce::String savePage (const juce::String& page, const juce::File& target);

/** "-inf" for silence, else one decimal with an explicit sign where asked. */
juce::String formatDecibels (double value, bool withSign = false);

/** A time as m:ss (h:mm:ss from an hour on), with tenths when `step` is below a second. */
juce::String formatTime (double seconds, double step = 1.0);

/** Seconds between time ticks: a step of the clock that gives at most `maxTicks` intervals. */
double timeTickStep (double seconds, int maxTicks);

} // namespace ondrel::desk
