#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

/** The JSON report of ondrel-render (--json) as plain data, its writer and its reader.
    Writing what was read gives the same bytes; docs/report-format.md describes every field.
*/
namespace ondrel::render::json
{

/** The value of the top-level "format" field. */
inline constexpr const char* formatName = "ondrel-render report";

/** The version written; a report without one is version 1 (written before reports carried it). */
inline constexpr int formatVersion = 1;

/** Loudness and peaks of one side; -inf for silence (null in the report), NaN throughout where a report read has none. */
struct Loudness
{
    double integratedLufs = -HUGE_VAL;
    double loudnessRangeLu = 0.0;
    double samplePeakDbfs = -HUGE_VAL;
    double truePeakDbtp = -HUGE_VAL;
};

struct AlbumLoudness : Loudness
{
    double spreadLu = 0.0;
};

/** What one streaming service would do to the input and the output; NaN where it has no figure (null). */
struct StreamingGain
{
    juce::String service;
    double referenceLufs = -14.0;
    bool downOnly = false;
    double inputGainDb = std::numeric_limits<double>::quiet_NaN();
    double outputGainDb = std::numeric_limits<double>::quiet_NaN();
};

struct TrackLoudness
{
    Loudness input;
    std::optional<Loudness> output; // none with --analyse
};

/** Short-term loudness (3 s) at the end of every whole second, in LUFS to 0.1 (-inf: silence, null in the report). */
struct ShortTermPerSecond
{
    std::vector<double> input;
    std::optional<std::vector<double>> output; // none with --analyse
};

/** One track: the whole report of a single render, or one of a batch's "tracks". */
struct Track
{
    int index = -1;     // in the run's list of inputs; -1 for a single render, which has neither index nor album
    juce::String album; // empty: null
    juce::String input;
    std::optional<juce::String> output; // none with --analyse
    juce::String plot;                  // empty: null
    double sampleRate = 0.0;
    int channels = 0;
    juce::int64 lengthSamples = 0;
    double durationSeconds = 0.0;
    std::optional<bool> power;                    // none with --analyse
    std::optional<int> blockSize, latencySamples; // none with --analyse
    TrackLoudness loudness;
    double levelerGainDb = std::numeric_limits<double>::quiet_NaN(); // NaN: nothing applied (null)
    double limiterReductionMaxDb = std::numeric_limits<double>::quiet_NaN();
    juce::String warning, loudnessNote;                   // empty: null
    std::optional<std::vector<StreamingGain>> streaming;  // none for a clip too short to measure
    std::optional<ShortTermPerSecond> shortTermPerSecond; // none where the render kept no loudness history (null)
};

/** A batch's tracks that failed, and why. */
struct Failure
{
    int index = -1; // -1: none in the report
    juce::String album, input, error;
};

/** A batch's tracks left alone because their output exists (--skip-existing). */
struct Skipped
{
    int index = 0;
    juce::String album, input, output;
};

/** Figures of several tracks taken as one programme. */
struct AlbumFigures
{
    int tracks = 0;
    AlbumLoudness input;
    std::optional<AlbumLoudness> output; // none with --analyse
    std::vector<StreamingGain> streaming;
};

/** A named album of a batch. */
struct Album : AlbumFigures
{
    juce::String name;
    int skipped = 0, failed = 0;
};

/** The whole run this report is one shard of. */
struct Run
{
    int tracks = 0, shard = 1, shards = 1;
    bool analyseOnly = false;
};

/** The report of a batch (several inputs, --output-dir or --analyse). */
struct Batch
{
    Run run;
    std::vector<Track> tracks;
    std::vector<Failure> failed;
    std::vector<Skipped> skipped;
    AlbumFigures album; // the tracks that belong to no named album
    std::vector<Album> albums;
};

/** Why a text could not be read as a report. */
struct ReadError
{
    enum class Kind
    {
        notABatch,    // not JSON, another format, or a single render's report
        notATrack,    // not JSON, another format, or a batch's report
        newerVersion, // written by a newer ondrel-render
        withoutIndex  // a batch's track, failure or skipped track without its index
    };

    Kind kind = Kind::notABatch;
    int version = 0;    // newerVersion: the report's
    juce::String entry; // withoutIndex: "track", "failed track" or "skipped track"

    /** The message for a report that the user knows as `shownAs`. */
    juce::String describe (const juce::String& shownAs) const;
};

template <typename Document>
struct [[nodiscard]] ReadResult
{
    std::optional<Document> document;
    ReadError error; // when there is no document
};

juce::String write (const Track&);
juce::String write (const Batch&);

/** Reads the report of a single render. */
ReadResult<Track> readTrack (const juce::String& text);

/** Reads the report of a batch. */
ReadResult<Batch> readBatch (const juce::String& text);

} // namespace ondrel::render::json
