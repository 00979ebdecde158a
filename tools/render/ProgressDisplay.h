#pragma once

#include <juce_core/juce_core.h>

namespace ondrel::render
{

/** Where the run stands, as the progress display shows it. */
struct ProgressSnapshot
{
    double fraction = 0.0; // of the whole run, 0 to 1
    int filesDone = 0;
    int files = 1;
    double elapsedSeconds = 0.0;
    juce::StringArray running; // the files in progress
};

/** The run's progress on stderr.

    On a terminal: one line, redrawn in place, that fits the terminal's width as it
    is now (asked of the terminal at every redraw), naming the files in progress.
    Elsewhere (a file, a pipe): one plain line per finished file, no animation.
    With --quiet: nothing.
*/
class ProgressDisplay
{
public:
    enum class Mode
    {
        silent,
        terminal,
        lines
    };

    /** The mode for stderr: silent when quiet, terminal when it is one, else lines. */
    static Mode modeForStandardError (bool quiet);

    explicit ProgressDisplay (Mode, int fileDescriptor = 2);
    ~ProgressDisplay();

    /** Redraws the terminal line (nothing in the first second, so short runs stay quiet). */
    void update (const ProgressSnapshot&);

    /** A file finished and was written; in lines mode, says so. */
    void fileRendered (const juce::String& name, int filesDone, int files);

    /** Removes the terminal line, e.g. before an error message is printed. */
    void clear();

    /** The terminal line for a width in columns: never longer than width - 1 characters. */
    static juce::String formatLine (const ProgressSnapshot&, int width);

    /** The text shortened to at most maxLength characters by dropping its middle. */
    static juce::String elideMiddle (const juce::String& text, int maxLength);

    /** Seconds as m:ss. */
    static juce::String formatDuration (double seconds);

private:
    Mode mode;
    int fd;
    bool shown = false;

    int terminalWidth() const;
    void write (const juce::String&) const;
};

} // namespace ondrel::render
