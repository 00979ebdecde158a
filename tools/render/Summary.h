#pragma once

#include <juce_core/juce_core.h>

#include <limits>
#include <map>
#include <vector>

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
    /** Adds one report's tracks, failures, skipped tracks and albums; returns an error message or an empty string. */
    juce::String addReport (const juce::String& json, const juce::String& shownAs);

    /** Tracks of the run that no report holds (a shard missing or interrupted), as one message, or empty. */
    juce::String missingTracks() const;

    juce::String formatText() const;
    juce::String formatCsv() const;

    /** 0 when every track was rendered, analysed or skipped; 3 when one warned of damage; 1 otherwise. */
    int exitStatus() const;

    /** Why the exit status is not 0: a warning line for each damaged track and an error line for each failed one, on stderr. */
    void printReasons() const;

    const std::map<int, SummaryTrack>& getTracks() const noexcept { return tracks; }

private:
    std::map<int, SummaryTrack> tracks; // by index: the run's order
    std::map<juce::String, SummaryAlbum> albums;
    std::map<int, juce::String> reportOfTrack;
    int runTracks = -1, shards = 0, reports = 0;
    bool analysed = false; // reports of --analyse

    juce::String checkRun (const juce::var& run, const juce::String& shownAs);
    juce::String addTrack (SummaryTrack, const juce::String& shownAs);
    juce::String addTracks (const juce::var& report, const juce::String& shownAs);
    void addAlbumFigures (const juce::var& report);
    std::vector<const SummaryAlbum*> albumsInOrder() const;
    std::map<TrackStatus, int> countByStatus() const;
    juce::String formatTrackTable() const;
    juce::String formatAlbumTable() const;
    juce::String formatTrackList (TrackStatus, const juce::String& heading) const;
};

struct CommandLine;

/** --summarise: reads the reports named on the command line, prints the table
    (and writes the CSV), and returns the exit status (see exitStatus()).
*/
int summariseReports (const CommandLine&);

} // namespace ondrel::render
