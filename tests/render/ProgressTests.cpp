// The progress display as a user sees it: in a pseudo-terminal of a given width,
// and on stderr that is not a terminal.

#include "RenderTestSupport.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace ondrel::test;

namespace
{
/** Runs ondrel-render with stderr on a pseudo-terminal of `columns` and stdout on
    /dev/null; returns what the terminal received and the exit status.
*/
ToolRun runInTerminal (const juce::StringArray& args, int columns)
{
    ToolRun run;
    int master = -1, slave = -1;
    winsize size {};
    size.ws_col = static_cast<unsigned short> (columns);
    size.ws_row = 24;

    if (::openpty (&master, &slave, nullptr, nullptr, &size) != 0)
    {
        ADD_FAILURE() << "openpty failed";
        return run;
    }

    std::vector<std::string> argStrings { ONDREL_RENDER_PATH };

    for (const auto& a : args)
        argStrings.push_back (a.toStdString());

    std::vector<char*> argv;

    for (auto& a : argStrings)
        argv.push_back (a.data());

    argv.push_back (nullptr);
    const auto pid = ::fork();

    if (pid == 0)
    {
        ::setsid();
        ::ioctl (slave, TIOCSCTTY, 0);
        const auto devNull = ::open ("/dev/null", O_RDWR);
        ::dup2 (devNull, 0);
        ::dup2 (devNull, 1);
        ::dup2 (slave, 2);
        ::close (master);
        ::execv (argv[0], argv.data());
        ::_exit (127);
    }

    ::close (slave);
    std::string received;
    char buffer[4096];

    for (;;)
    {
        const auto n = ::read (master, buffer, sizeof (buffer));

        if (n < 0 && errno == EINTR)
            continue;

        if (n <= 0)
            break; // EIO once the child's side is closed

        received.append (buffer, static_cast<size_t> (n));
    }

    ::close (master);
    int status = 0;
    ::waitpid (pid, &status, 0);
    run.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    run.output = juce::String::fromUTF8 (received.data(), static_cast<int> (received.size()));
    return run;
}

/** Every stretch the terminal draws from the left margin: split at CR and LF, escape sequences removed. */
juce::StringArray drawnSegments (const juce::String& output)
{
    juce::StringArray segments;
    segments.addTokens (output.replace ("\x1b[K", "").replace ("\r\n", "\n"), "\r\n", "");
    segments.removeEmptyStrings();
    return segments;
}
} // namespace

TEST_F (RenderTest, ProgressFitsTheTerminalOnOneLine)
{
    constexpr double rate = 48000.0;
    const juce::String longName = "an extremely long song title that goes on and on for ever (extended mix).wav";
    writeInt24 (file (longName), programme (2, 90 * 48000, rate, 1), rate); // long enough to be shown

    for (const auto name : { "one.wav", "two.wav", "three.wav" })
        writeInt24 (file (name), programme (2, 40 * 48000, rate, 2), rate);

    struct Case
    {
        const char* what;
        juce::StringArray args;
        juce::StringArray namesShown; // what the line must show of the files in progress at any width
        bool batch;
    };

    const Case cases[] {
        { "one file", { path (longName), path ("out.wav"), "--force" }, { "an extr", ".wav" }, false },
        { "a batch", { path ("one.wav"), path ("two.wav"), path ("three.wav"), "--output-dir", path ("batch"), "--jobs", "2", "--force" }, { "one.wav" }, true },
    };

    for (const auto columns : { 40, 80, 120 })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.what) + " at " + juce::String (columns) + " columns");
            const auto run = runInTerminal (c.args, columns);
            ASSERT_EQ (run.exitCode, 0) << run.output;

            // one line redrawn in place: no line feed, and no stretch as wide as the terminal
            EXPECT_FALSE (run.output.containsChar ('\n')) << run.output;
            const auto segments = drawnSegments (run.output);
            ASSERT_FALSE (segments.isEmpty()) << "no progress shown";

            for (const auto& segment : segments)
                EXPECT_LT (segment.length(), columns) << segment;

            const auto all = segments.joinIntoString ("|");

            for (const auto& name : c.namesShown)
                EXPECT_TRUE (all.contains (name)) << all;

            EXPECT_TRUE (all.contains ("%")) << all;

            // the files in progress count: two side by side are files 1-2 from the start
            if (c.batch)
            {
                EXPECT_TRUE (all.contains ("1-2/3")) << all;
                EXPECT_TRUE (columns < 80 || all.contains ("one.wav, two.wav")) << all;
            }
        }
    }
}

TEST_F (RenderTest, ProgressOffATerminalIsOneLinePerFile)
{
    for (const auto name : { "a.wav", "b.wav", "c.wav" })
        writeInt24 (file (name), sine (2, 48000, 48000.0, -20.0), 48000.0);

    const auto batch = runTool ({ path ("a.wav"), path ("b.wav"), path ("c.wav"), "--output-dir", path ("out"), "--json" });
    ASSERT_EQ (batch.exitCode, 0) << batch.output;
    EXPECT_FALSE (batch.output.containsChar ('\r'));

    // one line each, naming the file
    for (const auto name : { "a.wav", "b.wav", "c.wav" })
    {
        const auto line = "ondrel-render: rendered " + path (name);
        EXPECT_TRUE (batch.output.contains (line)) << batch.output;
        EXPECT_EQ (batch.output.indexOf (line), batch.output.lastIndexOf (line)) << batch.output;
    }

    for (const auto count : { "(1 of 3)", "(2 of 3)", "(3 of 3)" })
        EXPECT_TRUE (batch.output.contains (count)) << batch.output;

    const auto quiet = runTool ({ path ("a.wav"), path ("b.wav"), "--output-dir", path ("out2"), "--quiet" });
    ASSERT_EQ (quiet.exitCode, 0);
    EXPECT_TRUE (quiet.output.isEmpty()) << quiet.output;
}
