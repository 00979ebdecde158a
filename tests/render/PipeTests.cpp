// "-" as input and output: the command between sox processes in a shell pipeline,
// and output paths that are not regular files refused.

#include "RenderTestSupport.h"

#include <sys/stat.h>

using namespace ondrel::test;

namespace
{
/** Runs a shell command line; returns its exit status and what it printed. */
ToolRun runShell (const juce::String& commandLine)
{
    juce::ChildProcess child;
    ToolRun run;

    if (! child.start (juce::StringArray { "/bin/sh", "-c", commandLine }))
    {
        ADD_FAILURE() << "cannot start /bin/sh";
        return run;
    }

    run.output = child.readAllProcessOutput();
    child.waitForProcessToFinish (60000);
    run.exitCode = static_cast<int> (child.getExitCode());
    return run;
}

juce::String quoted (const juce::String& text)
{
    return "'" + text.replace ("'", "'\\''") + "'";
}
} // namespace

TEST_F (RenderTest, PipesBetweenSoxProcesses)
{
    constexpr double rate = 44100.0;
    writeInt24 (file ("in.wav"), programme (2, 3 * 44100, rate, 7), rate);
    const auto tool = quoted (ONDREL_RENDER_PATH);

    // what the same render into a file gives
    ASSERT_EQ (runTool ({ path ("in.wav"), path ("expected.wav"), "--quiet" }).exitCode, 0);
    const auto expected = readInt24 (file ("expected.wav"));

    struct Case
    {
        const char* inputType;
        const char* format;
    };

    for (const auto c : { Case { "wav", "wav" }, Case { "flac", "flac" }, Case { "aiff", "wav" }, Case { "wav", "flac" } })
    {
        SCOPED_TRACE (juce::String (c.inputType) + " in, " + c.format + " out");
        const auto commandLine = "sox -V1 " + quoted (path ("in.wav")) + " -t " + c.inputType + " - | " + tool
                               + " --format " + c.format + " - - 2> " + quoted (path ("report.txt"))
                               + " | sox -V1 -t " + c.format + " - " + quoted (path ("piped.wav"));
        const auto run = runShell (commandLine);
        ASSERT_EQ (run.exitCode, 0) << run.output << file ("report.txt").loadFileAsString();

        const auto piped = readInt24 (file ("piped.wav"));
        EXPECT_EQ (piped.sampleRate, rate);
        EXPECT_TRUE (piped.samples == expected.samples);

        // the report moves to stderr, out of the audio's way
        const auto report = file ("report.txt").loadFileAsString();
        EXPECT_TRUE (report.contains ("standard input -> standard output")) << report;
        EXPECT_TRUE (report.contains ("integrated")) << report;
    }

    // nothing of the buffered input is left in the temporary folder
    EXPECT_EQ (juce::File::getSpecialLocation (juce::File::tempDirectory)
                   .findChildFiles (juce::File::findFiles, false, "ondrel-render-stdin*")
                   .size(),
               0);
}

TEST_F (RenderTest, RefusesStreamsAndDevicesItCannotUse)
{
    writeInt24 (file ("in.wav"), sine (2, 48000, 48000.0, -20.0), 48000.0);
    ASSERT_EQ (::mkfifo (path ("fifo.wav").toRawUTF8(), 0600), 0);
    const auto tool = quoted (ONDREL_RENDER_PATH);

    struct Case
    {
        juce::String commandLine, message;
    };

    const Case cases[] {
        { tool + " " + quoted (path ("in.wav")) + " /dev/stdout.wav", "/dev holds devices, not files (write to - for standard output)" },
        { tool + " --force " + quoted (path ("in.wav")) + " " + quoted (path ("fifo.wav")), "not a regular file" },
        { tool + " - " + quoted (path ("a.wav")) + " < /dev/null", "cannot read standard input: nothing came in" },
        { "echo not audio | " + tool + " - " + quoted (path ("a.wav")), "not a WAV, AIFF, FLAC, Ogg Vorbis or MP3 stream" },
        { tool + " - --output-dir " + quoted (path ("out")) + " < /dev/null", "standard input (-) takes the form IN OUT" },
        { tool + " --plot " + quoted (path ("p.png")) + " " + quoted (path ("in.wav")) + " -", "--plot goes with an output file" },
        { tool + " --format flac " + quoted (path ("in.wav")) + " " + quoted (path ("a.wav")), "--format goes with --output-dir" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.commandLine);
        const auto run = runShell (c.commandLine + " > /dev/null");
        EXPECT_EQ (run.exitCode, 1);
        EXPECT_TRUE (run.output.contains (c.message)) << run.output;
    }

    // audio is not written to a terminal (script gives the command one)
    const auto terminal = runShell ("script -qec " + quoted (tool + " --demo -") + " /dev/null");
    EXPECT_EQ (terminal.exitCode, 1);
    EXPECT_TRUE (terminal.output.contains ("standard output (-) is a terminal")) << terminal.output;

    EXPECT_FALSE (juce::File ("/dev/stdout.wav").exists());
    EXPECT_EQ (fileNames (folder), juce::StringArray ({ "fifo.wav", "in.wav" }));
}
