// The progress display as a user sees it: on a terminal of 40, 80 and 120 columns
// (a pseudo-terminal) it stays on one line and names the files in progress; when
// stderr is not a terminal there is one line per finished file and no animation,
// numbered in the order the files finish, in every kind of run.

#include "RenderTestSupport.h"

#include <chrono>
#include <numeric>
#include <csignal>
#include <fcntl.h>
#include <thread>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

using namespace ondrel::test;

namespace
{
/** True once a temporary output file has appeared in the folder. */
bool isWriting (const juce::File& folder)
{
    return ! folder.findChildFiles (juce::File::findFiles, false, "*_temp*").isEmpty();
}

/** Runs ondrel-render with stderr on a pseudo-terminal `columns` wide; what it wrote there.
    Once it writes into `outputs`, it is stopped for a while (SIGSTOP), so the run lasts
    long enough for the progress line on any machine.
*/
juce::String runOnTerminal (const juce::StringArray& args, int columns, const juce::File& outputs)
{
    int master = -1, slave = -1;
    winsize size {};
    size.ws_row = 24;
    size.ws_col = static_cast<unsigned short> (columns);

    if (openpty (&master, &slave, nullptr, nullptr, &size) != 0)
    {
        ADD_FAILURE() << "no pseudo-terminal";
        return {};
    }

    ChildSetup setup;
    setup.arguments = toolArguments (args);
    setup.output = ChildStream::discarded();
    setup.errors = ChildStream::toDescriptor (slave);
    Child child (setup);
    EXPECT_TRUE (child.started()) << describe (child.result());

    for (auto waited = 0; ! isWriting (outputs) && waited < 30000; waited += 2)
        std::this_thread::sleep_for (std::chrono::milliseconds (2));

    child.signal (SIGSTOP);
    std::this_thread::sleep_for (std::chrono::milliseconds (1200));
    child.signal (SIGCONT);

    // The slave stays open here until the child has gone and all it wrote is read:
    // a pseudo-terminal whose last slave closes may drop what is still unread.
    fcntl (master, F_SETFL, fcntl (master, F_GETFL) | O_NONBLOCK);
    juce::MemoryOutputStream written;
    char buffer[4096];
    auto exited = false;

    for (auto drained = false; ! drained;)
    {
        exited = exited || child.hasEnded();
        pollfd readable { master, POLLIN, 0 };
        poll (&readable, 1, exited ? 0 : 20);
        const auto n = read (master, buffer, sizeof (buffer));

        if (n > 0)
            written.write (buffer, static_cast<size_t> (n));

        drained = exited && n <= 0;
    }

    close (master);
    close (slave);
    EXPECT_TRUE (child.result().succeeded());
    return written.toString();
}
} // namespace

TEST_F (RenderTest, ProgressStaysOnOneLineAtAnyTerminalWidth)
{
    for (auto i = 0; i < 3; ++i)
        writeInt24 (file ("a rather long file name number " + juce::String (i) + ".wav"), quietLoudPassages (2, 20 * 48000, 48000.0, 50u + static_cast<unsigned> (i)), 48000.0);

    writeInt24 (file ("a rather long single file.wav"), quietLoudPassages (2, 120 * 48000, 48000.0, 53), 48000.0);

    struct Case
    {
        int columns;
        bool batch;
    };
    const Case cases[] { { 40, true }, { 80, true }, { 120, true }, { 80, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.columns) + (c.batch ? " columns, batch" : " columns, one file"));
        file ("out").deleteRecursively();
        file ("out").createDirectory();
        juce::StringArray args;

        if (c.batch)
            args = { path ("a rather long file name number 0.wav"), path ("a rather long file name number 1.wav"),
                     path ("a rather long file name number 2.wav"), "--output-dir", path ("out"), "--jobs", "2" };
        else
            args = { path ("a rather long single file.wav"), path ("single.wav"), "--force" };

        const auto shown = runOnTerminal (args, c.columns, c.batch ? file ("out") : folder).replace ("\x1b[K", "");
        EXPECT_FALSE (shown.containsChar ('\n')) << "a line was left behind: " << shown;

        auto lines = 0, linesNamingAFile = 0;

        for (const auto& line : juce::StringArray::fromTokens (shown, "\r", ""))
        {
            EXPECT_LT (line.length(), c.columns) << line;
            lines += line.contains ("%") ? 1 : 0;
            linesNamingAFile += line.contains (".wav") ? 1 : 0;

            if (c.batch && c.columns >= 80 && line.contains ("%"))
            {
                EXPECT_TRUE (line.contains ("/3 files")) << line;
            }
        }

        EXPECT_GT (lines, 0) << "no progress shown";

        // between one file's end and the next one's start, a line may name none
        if (c.columns >= 80)
        {
            EXPECT_GT (linesNamingAFile, 0) << "no file named: " << shown;
        }
    }
}

TEST_F (RenderTest, ProgressOffATerminalIsOneLinePerFinishedFile)
{
    for (auto i = 0; i < 3; ++i)
        writeInt24 (file ("f" + juce::String (i) + ".wav"), quietLoudPassages (2, 4800, 48000.0, 60u + static_cast<unsigned> (i)), 48000.0);

    const auto run = runTool ({ path ("f0.wav"), path ("f1.wav"), path ("f2.wav"), "--output-dir", path ("out"), "--jobs", "1" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_FALSE (run.output.containsChar ('\r')) << run.output;

    for (auto i = 0; i < 3; ++i)
        EXPECT_TRUE (run.output.contains ("  finished " + juce::String (i + 1) + "/3: " + path ("out") + "/f" + juce::String (i) + ".wav")) << run.output;

    const auto quiet = runTool ({ path ("f0.wav"), path ("f1.wav"), "--output-dir", path ("out2"), "--quiet" });
    EXPECT_EQ (quiet.exitCode, 0);
    EXPECT_TRUE (quiet.output.isEmpty()) << quiet.output;
}

namespace
{
/** The lines "  finished 3/6: NAME (0:01)" of a run, as "finished NAME", and the numbers they carry. */
void readFinishedLines (const juce::String& output, juce::StringArray& named, std::vector<int>& numbers, int& files)
{
    for (const auto& line : juce::StringArray::fromLines (output))
    {
        const auto verb = line.trimStart().upToFirstOccurrenceOf (" ", false, false);

        if (! line.startsWith ("  ") || ! juce::StringArray { "finished", "failed" }.contains (verb))
            continue;

        const auto count = line.fromFirstOccurrenceOf (verb + " ", false, false).upToFirstOccurrenceOf (": ", false, false);
        numbers.push_back (count.upToFirstOccurrenceOf ("/", false, false).getIntValue());
        files = count.fromFirstOccurrenceOf ("/", false, false).getIntValue();
        named.add (verb + " " + line.fromFirstOccurrenceOf (": ", false, false).upToLastOccurrenceOf (" (", false, false));
    }
}
} // namespace

TEST_F (RenderTest, ProgressOffATerminalCountsAndNamesEveryFileInEveryKindOfRun)
{
    // a manifest in a folder of its own: an album of six tracks, a single and a file that is not audio
    ASSERT_TRUE (file ("lists/A").createDirectory());

    for (auto i = 1; i <= 6; ++i)
        writeInt24 (file ("lists/A/0" + juce::String (i) + ".wav"), quietLoudPassages (2, 4800, 48000.0, 70u + static_cast<unsigned> (i)), 48000.0);

    writeInt24 (file ("lists/single.wav"), quietLoudPassages (2, 4800, 48000.0, 77), 48000.0);
    ASSERT_TRUE (file ("lists/broken.wav").replaceWithText ("not audio\n"));
    ASSERT_TRUE (file ("lists/m.txt").replaceWithText ("A\nsingle.wav\nbroken.wav\n"));

    const auto album = [this] (const juce::String& verb, const juce::String& folderName) {
        juce::StringArray names;

        for (auto i = 1; i <= 6; ++i)
            names.add (verb + " " + path (folderName) + "/0" + juce::String (i) + ".wav");

        return names;
    };
    const auto withAlbum = [] (juce::StringArray names, const juce::StringArray& more) {
        names.addArray (more);
        return names;
    };
    const auto failed = "failed " + path ("lists/broken.wav");

    struct Case
    {
        const char* what;
        juce::StringArray args, lines;
    };
    // two jobs at once, so that files finish together; outputs named, inputs where nothing is written
    const Case cases[] {
        { "a shard", { "--files-from", path ("lists/m.txt"), "--output-dir", path ("out"), "--shard", "1/2", "--jobs", "2" }, album ("finished", "out/A") },
        { "the rest, resumed", { "--files-from", path ("lists/m.txt"), "--output-dir", path ("out"), "--skip-existing", "--jobs", "2" }, { "finished " + path ("out/single.wav"), failed } },
        { "--analyse", { "--analyse", "--files-from", path ("lists/m.txt"), "--jobs", "2" }, withAlbum (album ("finished", "lists/A"), { "finished " + path ("lists/single.wav"), failed }) },
        { "files", { path ("lists/single.wav"), path ("lists/broken.wav"), path ("lists/A/01.wav"), "--output-dir", path ("files"), "--jobs", "2" }, { "finished " + path ("files/single.wav"), failed, "finished " + path ("files/01.wav") } },
        { "--album", { "--album", path ("lists/A"), "--output-dir", path ("albums"), "--jobs", "2" }, album ("finished", "albums/A") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto run = runTool (c.args);
        juce::StringArray named;
        std::vector<int> numbers;
        auto files = 0;
        readFinishedLines (run.output, named, numbers, files);

        std::sort (numbers.begin(), numbers.end());
        std::vector<int> eachOnce (static_cast<size_t> (c.lines.size()));
        std::iota (eachOnce.begin(), eachOnce.end(), 1);
        EXPECT_EQ (numbers, eachOnce) << run.output;
        EXPECT_EQ (files, c.lines.size()) << run.output;

        auto expected = c.lines;
        named.sort (false);
        expected.sort (false);
        EXPECT_EQ (named.joinIntoString ("\n"), expected.joinIntoString ("\n")) << run.output;
    }
}
