#pragma once

#include "render/core/RenderOutcome.h"

#include <juce_core/juce_core.h>

namespace ondrel::render
{

/** Where a run stands, as the progress display shows it. */
struct ProgressState
{
    double fraction = 0.0; // of the whole run
    int filesDone = 0, files = 1;
    double elapsedSeconds = 0.0;
    juce::StringArray running; // names of the files being rendered
};

/** A file of a batch that has just finished, as its line names it. */
struct FinishedFile
{
    juce::String name; // the output, or the input where nothing is written (--analyse) or it failed
    RenderOutcome::Kind outcome = RenderOutcome::Kind::done;
    int number = 1, files = 1; // files finished so far, this one included, of all
    double elapsedSeconds = 0.0;
};

/** "  finished 3/6: NAME (0:04)": the line of a finished file when stderr is not a terminal. */
juce::String formatFinishedLine (const FinishedFile&);

/** The progress line for a terminal `width` columns wide (40 at the least): bar,
    percent, files done, elapsed time, an estimate and the files in progress, as
    many of the last ones as fit; names elided in the middle. Never as wide as the
    terminal, so it cannot wrap.
*/
juce::String formatProgressLine (const ProgressState&, int width);

/** The progress on stderr: one line redrawn in place on a terminal, or, when stderr
    is not a terminal, one line per finished file of a batch.
*/
class ProgressDisplay
{
public:
    enum class Mode
    {
        none,
        terminal,
        lines
    };

    /** The mode for stderr as it is: a terminal, something else, or nothing with quiet. */
    static Mode modeFor (bool quiet);

    explicit ProgressDisplay (Mode m) : mode (m) {}
    ~ProgressDisplay() { clear(); }

    void update (const ProgressState&);
    void fileFinished (const FinishedFile&);

    /** Removes the terminal line, before another message is printed. */
    void clear();

private:
    Mode mode;
    bool shown = false;
};

juce::String formatDuration (double seconds);

} // namespace ondrel::render
