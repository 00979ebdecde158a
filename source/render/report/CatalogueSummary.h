#pragma once

#include "render/report/ReportFormat.h"

#include <algorithm>
#include <map>

namespace ondrel::render
{

/** Input and output figures of a track or an album, as a report gives them (NaN where it gives none). */
struct SummaryFigures
{
    double integratedLufs = std::numeric_limits<double>::quiet_NaN();
    double loudnessRangeLu = std::numeric_limits<double>::quiet_NaN();
    double samplePeakDbfs = std::numeric_limits<double>::quiet_NaN();
    double truePeakDbtp = std::numeric_limits<double>::quiet_NaN();
};

/** What became of a track; damaged: rendered or analysed as far as a damaged input decodes. */
enum class TrackStatus
{
    rendered,
    analysed,
    damaged,
    skipped,
    failed
};

/** The status as the summary's table and CSV name it. */
juce::String toString (TrackStatus);

/** One track of a catalogue, whatever became of it. */
struct SummaryTrack
{
    int index = 0;
    juce::String album, input, output;
    TrackStatus status = TrackStatus::rendered;
    double durationSeconds = std::numeric_limits<double>::quiet_NaN();
    SummaryFigures in, out;
    juce::String message; // the error of a failed track, the warning of a damaged one
    double levelerGainDb = std::numeric_limits<double>::quiet_NaN(), limiterReductionMaxDb = std::numeric_limits<double>::quiet_NaN();
    std::optional<json::ShortTermPerSecond> shortTermPerSecond;
};

/** An album folder of the run: its tracks counted by status, and the figures of those measured (NaN for none). */
struct SummaryAlbum
{
    juce::String name;
    int firstIndex = 0, tracks = 0, damaged = 0, skipped = 0, failed = 0; // tracks: measured, damaged ones too
    SummaryFigures in, out;
    double spreadInLu = std::numeric_limits<double>::quiet_NaN(), spreadOutLu = std::numeric_limits<double>::quiet_NaN();
};

/** The JSON reports of the shards of one run (ondrel-render --json), merged in the order of the run's inputs. */
class CatalogueSummary
{
public:
    /** Adds one report's tracks, failures, skipped tracks and albums; fails with the reason it does not fit. */
    [[nodiscard]] juce::Result addReport (const juce::String& json, const juce::String& shownAs);

    /** Tracks of the run that no report holds (a shard missing or interrupted), as one message, or empty. */
    juce::String missingTracks() const;

    const std::map<int, SummaryTrack>& getTracks() const noexcept { return tracks; }
    std::vector<const SummaryAlbum*> albumsInOrder() const;
    std::map<TrackStatus, int> countByStatus() const;

    /** The length of the tracks measured, in seconds. */
    double measuredSeconds() const;

    int getRunTracks() const noexcept { return std::max (0, runTracks); }
    int getShards() const noexcept { return shards; }
    int getReports() const noexcept { return reports; }

    /** Whether the reports are of --analyse. */
    bool isAnalysis() const noexcept { return analysed; }

private:
    std::map<int, SummaryTrack> tracks; // by index: the run's order
    std::map<juce::String, SummaryAlbum> albums;
    std::map<int, juce::String> reportOfTrack;
    int runTracks = -1, shards = 0, reports = 0;
    bool analysed = false; // reports of --analyse

    [[nodiscard]] juce::Result checkRun (const json::Run&, const juce::String& shownAs);
    [[nodiscard]] juce::Result addTrack (SummaryTrack, const juce::String& shownAs);
    [[nodiscard]] juce::Result addTracks (const json::Batch&, const juce::String& shownAs);
    void addAlbumFigures (const json::Batch&);
};

} // namespace ondrel::render
