/*
 * Formats and prints progress on stderr. formatProgressLine fits the bar, counts, estimate and
 * running names into the width, in that order of priority. formatFinishedLine makes the per-file
 * line used when stderr is not a terminal. ProgressDisplay picks which of the two it prints from
 * its mode, and remembers whether a terminal line is on screen so that clear erases only then.
 */
#include "ProgressDisplay.h"

#include "Platform.h"

#include <iostream>

namespace ondrel::render
{

namespace
{
    constexpr int minimumWidth = 40;
    constexpr int maximumBarCells = 30, minimumBarCells = 8;
    constexpr int minimumNameColumns = 8;

    /** The text shortened to `columns` by taking out its middle. */
    juce::String elideMiddle (const juce::String& text, int columns)
    {
        if (text.length() <= columns)
            return text;

        // Example: a 30-character text in 20 columns keeps a head of 8 and a tail of 9 around
        // "...", for exactly 20.
        const auto head = (columns - 3) / 2;
        return text.substring (0, head) + "..." + text.substring (text.length() - (columns - 3 - head));
    }

    /** The names in `columns`: each elided alike, or the first and how many more when they do not fit. */
    juce::String runningNames (const juce::StringArray& names, int columns)
    {
        const auto count = names.size();
        // Each name's share after the ", " separators: 3 names in 40 columns get (40 - 4) / 3 =
        // 12. The caller passes a non-empty list, and a single name gets every column.
        const auto each = (columns - 2 * (count - 1)) / count;

        if (each >= minimumNameColumns)
        {
            juce::StringArray elided;

            for (const auto& name : names)
                elided.add (elideMiddle (name, each));

            return elided.joinIntoString (", ");
        }

        // When even the shares are too narrow, shows the first name plus a count, e.g. " +4" for
        // five names.
        const auto more = " +" + juce::String (count - 1);
        return elideMiddle (names[0], columns - more.length()) + more;
    }

    juce::String bar (double fraction, int cells)
    {
        // Rounds down, so the bar fills completely only at 1.0; a fraction of 0.5 with 30 cells
        // fills 15.
        const auto filled = juce::jlimit (0, cells, static_cast<int> (fraction * cells));
        return "[" + juce::String::repeatedString ("#", filled) + juce::String::repeatedString ("-", cells - filled) + "]";
    }
} // namespace

juce::String formatDuration (double seconds)
{
    // Rounded to whole seconds, with negatives shown as 0:00: 125.4 gives "2:05" and 3725 gives
    // "62:05", since minutes are not capped.
    const auto s = juce::jmax (0, juce::roundToInt (seconds));
    return juce::String (s / 60) + ":" + juce::String (s % 60).paddedLeft ('0', 2);
}

juce::String formatFinishedLine (const FinishedFile& file)
{
    const auto* verb = file.outcome == RenderOutcome::Kind::failed    ? "failed"
                     : file.outcome == RenderOutcome::Kind::cancelled ? "interrupted"
                                                                      : "finished";
    return juce::String ("  ") + verb + " " + juce::String (file.number) + "/" + juce::String (file.files) + ": "
         + file.name + " (" + formatDuration (file.elapsedSeconds) + ")";
}

juce::String formatProgressLine (const ProgressState& state, int width)
{
    const auto limit = std::max (minimumWidth, width) - 1; // the last column would wrap on some terminals
    const auto fraction = juce::jlimit (0.0, 1.0, state.fraction);

    juce::String counts;
    // Percent is truncated and right-aligned in three columns, so 0.456 shows as " 45%" and the
    // line keeps its shape.
    counts << " " << juce::String (static_cast<int> (fraction * 100.0)).paddedLeft (' ', 3) << "%";

    if (state.files > 1)
        counts << "  " << state.filesDone << "/" << state.files << " files";

    counts << "  " << formatDuration (state.elapsedSeconds);

    // the bar takes a third of what is left, so the estimate and the names fit beside it
    const auto cells = juce::jlimit (minimumBarCells, maximumBarCells, (limit - 4 - counts.length()) / 3);
    auto line = "  " + bar (fraction, cells) + counts;

    // The estimate assumes the pace so far: 30 s elapsed at 0.25 done gives 90 s, "1:30". It is
    // added only past 2% and only if it fits.
    if (const auto estimate = ", about " + formatDuration (state.elapsedSeconds * (1.0 - fraction) / fraction) + " left";
        fraction > 0.02 && line.length() + estimate.length() <= limit)
        line << estimate;

    // The names get what is left after two separating spaces, and are dropped when fewer than
    // eight columns remain.
    if (const auto room = limit - line.length() - 2; ! state.running.isEmpty() && room >= minimumNameColumns)
        line << "  " << runningNames (state.running, room);

    return line;
}

ProgressDisplay::Mode ProgressDisplay::modeFor (bool quiet)
{
    if (quiet)
        return Mode::none;

    return platform::stderrIsTerminal() ? Mode::terminal : Mode::lines;
}

void ProgressDisplay::update (const ProgressState& state)
{
    // Nothing is drawn during the first second, so short runs leave no progress line.
    if (mode != Mode::terminal || state.elapsedSeconds < 1.0)
        return;

    // the rest of a longer line before it erased
    std::cerr << "\r" << formatProgressLine (state, platform::terminalWidth()) << "\033[K" << std::flush;
    shown = true;
}

void ProgressDisplay::fileFinished (const FinishedFile& file)
{
    if (mode != Mode::lines || file.files < 2) // a single file's report follows at once
        return;

    std::cerr << formatFinishedLine (file) << std::endl;
}

void ProgressDisplay::clear()
{
    // Erases only when update drew a line, so a clear in the other modes writes nothing.
    if (shown)
        std::cerr << "\r\033[K" << std::flush;

    shown = false;
}

} // namespace ondrel::render
