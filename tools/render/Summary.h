#pragma once

#include <juce_core/juce_core.h>

#include <limits>
#include <map>
#include <set>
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

/** One track of a catalogue, whatever became of it. */
struct SummaryTrack
{
    int index = 0;
    juce::String album, input, output;
    juce::String status; // "rendered", "analysed", "skipped" or "failed"
    double durationSeconds = std::numeric_limits<double>::quiet_NaN();
    SummaryFigures in, out;
    juce::String message; // the error of a failed track, the warning of a damaged one
};

struct SummaryAlbum
{
    juce::String name;
    int firstIndex = 0, tracks = 0, skipped = 0, failed = 0;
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

    const std::map<int, SummaryTrack>& getTracks() const noexcept { return tracks; }

private:
    std::map<int, SummaryTrack> tracks; // by index: the run's order
    std::map<juce::String, SummaryAlbum> albums;
    std::map<int, juce::String> reportOfTrack;
    std::set<juce::String> firstOfAlbum;
    int runTracks = -1, shards = 0, reports = 0;

    juce::String addTrack (SummaryTrack, const juce::String& shownAs);
    std::vector<const SummaryAlbum*> albumsInOrder() const;
};

struct CommandLine;

/** --summarise: reads the reports named on the command line, prints the table
    (and writes the CSV), and returns the exit status (see exitStatus()).
*/
int summariseReports (const CommandLine&);

} // namespace ondrel::render
