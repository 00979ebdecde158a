#include "ProgressDisplay.h"

#include <cerrno>
#include <sys/ioctl.h>
#include <unistd.h>

namespace ondrel::render
{

namespace
{
    constexpr double quietSeconds = 0.5; // no line for runs shorter than this
    constexpr int fallbackWidth = 80;    // when the terminal does not say
    constexpr int minBarCells = 10, maxBarCells = 30;
    constexpr int minNameLength = 8; // a name elided shorter than this says little
    constexpr int namesShare = 3;    // the names keep at least a third of the line
    constexpr auto eraseToEnd = "\x1b[K";

    /** The part after the last slash: the file name of a path as typed. */
    juce::String shortName (const juce::String& name)
    {
        return name.containsChar ('/') ? name.fromLastOccurrenceOf ("/", false, false) : name;
    }

    juce::String bar (double fraction, int cells)
    {
        const auto filled = juce::jlimit (0, cells, static_cast<int> (fraction * cells));
        return "[" + juce::String::repeatedString ("#", filled) + juce::String::repeatedString ("-", cells - filled) + "]";
    }

    /** Which files the run is at: "file 2/4" (one in progress), "files 2-3/4"
        (several), "4/4 files" (none): the files in progress count, not only the finished.
    */
    juce::String filesText (const ProgressSnapshot& p, bool withWord)
    {
        const auto total = "/" + juce::String (p.files);
        const auto running = p.running.size();

        if (running == 0)
            return juce::String (p.filesDone) + total + (withWord ? " files" : "");

        const auto first = juce::String (p.filesDone + 1);
        const auto range = running == 1 ? first : first + "-" + juce::String (p.filesDone + running);
        return (withWord ? (running == 1 ? "file " : "files ") : "") + range + total;
    }

    /** Percentage, files, time and estimate, shortened step by step until it fits. */
    juce::String status (const ProgressSnapshot& p, int maxLength)
    {
        const auto percent = juce::String (juce::jlimit (0, 100, static_cast<int> (p.fraction * 100.0))).paddedLeft (' ', 3) + "%";
        const auto batch = p.files > 1;
        const auto elapsed = ProgressDisplay::formatDuration (p.elapsedSeconds);
        const auto left = p.fraction > 0.02 ? ProgressDisplay::formatDuration (p.elapsedSeconds * (1.0 - p.fraction) / p.fraction)
                                            : juce::String();
        const auto join = [] (const juce::StringArray& parts) {
            juce::StringArray present;

            for (const auto& part : parts)
                if (part.isNotEmpty())
                    present.add (part);

            return present.joinIntoString ("  ");
        };

        const juce::String candidates[] {
            join ({ percent, batch ? filesText (p, true) : "", elapsed + (left.isEmpty() ? "" : ", " + left + " left") }),
            join ({ percent, batch ? filesText (p, false) : "", elapsed + (left.isEmpty() ? "" : " +" + left) }),
            join ({ percent, batch ? filesText (p, false) : "" }),
        };

        for (const auto& candidate : candidates)
            if (candidate.length() <= maxLength)
                return candidate;

        return percent.trimStart().substring (0, maxLength);
    }

    /** The names of the files in progress in at most maxLength characters, each elided in its middle. */
    juce::String namesText (const juce::StringArray& running, int maxLength)
    {
        juce::StringArray names;

        for (const auto& name : running)
            names.add (shortName (name));

        const auto full = names.joinIntoString (", ");

        if (full.length() <= maxLength)
            return full;

        // every name an equal share; too many for that, the first and how many more
        const auto share = (maxLength - 2 * (names.size() - 1)) / names.size();

        if (share >= minNameLength)
        {
            for (auto& name : names)
                name = ProgressDisplay::elideMiddle (name, share);

            return names.joinIntoString (", ");
        }

        const auto more = " +" + juce::String (names.size() - 1);
        return ProgressDisplay::elideMiddle (names[0], maxLength - more.length()) + more;
    }
} // namespace

ProgressDisplay::Mode ProgressDisplay::modeForStandardError (bool quiet)
{
    if (quiet)
        return Mode::silent;

    return isatty (STDERR_FILENO) != 0 ? Mode::terminal : Mode::lines;
}

ProgressDisplay::ProgressDisplay (Mode m, int fileDescriptor) : mode (m),
                                                                fd (fileDescriptor) {}

ProgressDisplay::~ProgressDisplay()
{
    clear();
}

juce::String ProgressDisplay::formatDuration (double seconds)
{
    const auto s = juce::jmax (0, juce::roundToInt (seconds));
    return juce::String (s / 60) + ":" + juce::String (s % 60).paddedLeft ('0', 2);
}

juce::String ProgressDisplay::elideMiddle (const juce::String& text, int maxLength)
{
    if (text.length() <= maxLength)
        return text;

    if (maxLength <= 3)
        return text.substring (0, juce::jmax (0, maxLength));

    const auto keep = maxLength - 3;
    const auto head = (keep + 1) / 2;
    return text.substring (0, head) + "..." + text.substring (text.length() - (keep - head));
}

juce::String ProgressDisplay::formatLine (const ProgressSnapshot& p, int width)
{
    const auto room = juce::jmax (1, width - 1); // the last column would wrap on some terminals
    const auto wantsNames = ! p.running.isEmpty();
    const auto namesRoom = wantsNames ? juce::jmin (p.running.joinIntoString (", ").length(), room / namesShare) + 2 : 0;
    const auto statusText = status (p, room - namesRoom);
    auto left = room - statusText.length();

    // the bar takes a fifth of the width, between its limits, if it leaves the names their room
    const auto cells = juce::jlimit (minBarCells, maxBarCells, room / 5);
    const auto barText = left - namesRoom >= cells + 3 ? bar (p.fraction, cells) + " " : juce::String();
    left -= barText.length();

    auto line = barText + statusText;

    if (wantsNames && left >= minNameLength + 2)
        line << "  " << namesText (p.running, left - 2);

    return line.substring (0, room);
}

void ProgressDisplay::update (const ProgressSnapshot& p)
{
    if (mode != Mode::terminal || p.elapsedSeconds < quietSeconds)
        return;

    write ("\r" + formatLine (p, terminalWidth()) + eraseToEnd);
    shown = true;
}

void ProgressDisplay::fileRendered (const juce::String& name, int filesDone, int files)
{
    if (mode != Mode::lines)
        return;

    write ("ondrel-render: rendered " + name + (files > 1 ? " (" + juce::String (filesDone) + " of " + juce::String (files) + ")" : juce::String()) + "\n");
}

void ProgressDisplay::clear()
{
    if (shown)
        write (juce::String ("\r") + eraseToEnd);

    shown = false;
}

int ProgressDisplay::terminalWidth() const
{
    winsize size {};

    if (::ioctl (fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;

    return fallbackWidth;
}

void ProgressDisplay::write (const juce::String& text) const
{
    const auto* data = text.toRawUTF8();

    for (auto length = text.getNumBytesAsUTF8(); length > 0;)
    {
        const auto n = ::write (fd, data, length);

        if (n < 0 && errno == EINTR)
            continue;

        if (n <= 0)
            return; // a display that cannot be written is not worth failing for

        data += n;
        length -= static_cast<size_t> (n);
    }
}

} // namespace ondrel::render
