// ondrel-render in a pipeline: "-" as input and output, end to end with sox, and
// the same bits as rendering the files.

#include "RenderTestSupport.h"

#include <cstring>
#include <sys/stat.h>
#include <utility>

using namespace ondrel::test;

namespace
{
/** Runs a bash command line (pipefail) in the folder, with ondrel-render on the PATH; its exit status. */
int runShell (const juce::File& folder, const juce::String& commandLine)
{
    const auto toolFolder = juce::File (ONDREL_RENDER_PATH).getParentDirectory().getFullPathName();
    ChildSetup shell;
    // The folder and the tool's folder are passed as $1 and $2 rather than pasted into the script,
    // so they need no quoting. pipefail makes a failure at any stage of the pipeline the script's
    // exit status.
    shell.arguments = { "/bin/bash", "-c", ("set -o pipefail && cd \"$1\" && PATH=\"$2:$PATH\" && " + commandLine).toStdString(),
                        "sh", folder.getFullPathName().toStdString(), toolFolder.toStdString() };
    // stderr is merged into the captured output, so the check below sees the tool's error lines.
    shell.errors = ChildStream::intoOutput();
    const auto run = runChild (shell, toolTimeLimit);
    const auto output = juce::String::fromUTF8 (run.out.data(), static_cast<int> (run.out.size()));
    // An "ondrel-render:" line counts as a failure even when the pipeline exits 0.
    EXPECT_TRUE (output.isEmpty() || ! output.contains ("ondrel-render:")) << output;
    return exitStatus (run);
}
} // namespace

TEST_F (RenderTest, PipesInAndOutGiveTheSameBitsAsFiles)
{
    writeInt24 (file ("in.wav"), quietLoudPassages (2, 48000, 48000.0, 70), 48000.0);
    // The same seed as in.wav, so both inputs carry the same samples.
    writeInt24 (file ("in.flac"), quietLoudPassages (2, 48000, 48000.0, 70), 48000.0);

    struct Case
    {
        const char* pipeline;
        const char* alone; // the same render from and to files
    };
    // Each pipeline is paired with the file-to-file render that must give the same samples.
    const Case cases[] {
        { "cat in.wav | ondrel-render - - --power off --quiet | sox -V1 -t wav - -b 24 piped.wav", "in.wav alone.wav --power off" },
        { "cat in.wav | ondrel-render - - --quiet | sox -V1 -t wav - -b 24 piped.wav", "in.wav alone.wav" },
        { "cat in.flac | ondrel-render - - --format flac --quiet | sox -V1 -t flac - -b 24 piped.wav", "in.flac alone.wav" },
        { "cat in.flac | ondrel-render - piped.wav --quiet", "in.flac alone.wav" },
        { "ondrel-render in.wav - --quiet | sox -V1 -t wav - -b 24 piped.wav", "in.wav alone.wav" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.pipeline);
        // Deleted first so a stale file cannot pass, and so the fourth case, which names piped.wav
        // without --force, is not refused.
        file ("piped.wav").deleteFile();
        ASSERT_EQ (runShell (folder, c.pipeline), 0);
        // --force is needed because alone.wav survives from the previous case.
        ASSERT_EQ (runShell (folder, "ondrel-render --quiet --force " + juce::String (c.alone)), 0);

        const auto piped = readInt24 (file ("piped.wav"));
        ASSERT_EQ (piped.samples.size(), 2u);
        EXPECT_EQ (piped.samples, readInt24 (file ("alone.wav")).samples);
    }

    // No temporary or stray files remain from any of the pipelines.
    EXPECT_EQ (fileNames (folder), juce::StringArray ({ "alone.wav", "in.flac", "in.wav", "piped.wav" })) << "something was left behind";
}

TEST_F (RenderTest, ReportGoesToStderrWhenTheAudioGoesToStdout)
{
    writeInt24 (file ("in.wav"), quietLoudPassages (2, 48000, 48000.0, 71), 48000.0);
    // 2> applies to ondrel-render alone, so the report lands in report.json while its stdout feeds
    // sox.
    ASSERT_EQ (runShell (folder, "ondrel-render in.wav - --json 2> report.json | sox -V1 -t wav - -b 24 out.wav"), 0);
    EXPECT_EQ (readInt24 (file ("out.wav")).samples[0].size(), 48000u);
    EXPECT_EQ (juce::JSON::parse (file ("report.json")).getProperty ("output", {}).toString(), "standard output");
}

TEST_F (RenderTest, OutputThatIsNotARegularFileIsRefused)
{
    writeInt24 (file ("in.wav"), quietLoudPassages (2, 4800, 48000.0, 72), 48000.0);
    // A named pipe at the output path; --force does not make it acceptable.
    ASSERT_EQ (mkfifo (path ("fifo.wav").toRawUTF8(), 0644), 0);

    const auto run = runTool ({ path ("in.wav"), path ("fifo.wav"), "--force" });
    EXPECT_EQ (run.exitCode, 1);
    EXPECT_TRUE (run.output.contains ("ondrel-render: " + path ("fifo.wav") + " is not a regular file")) << run.output;
}

TEST_F (RenderTest, OutputsAmongDevicesOrOnATerminalAreRefused)
{
    writeInt24 (file ("in.wav"), quietLoudPassages (2, 4800, 48000.0, 73), 48000.0);

    // as root a file would be made in /dev; nobody meant that
    const auto devices = runTool ({ path ("in.wav"), "/dev/stdout.wav" });
    EXPECT_EQ (devices.exitCode, 1);
    EXPECT_TRUE (devices.output.contains ("/dev holds devices, not files (use - for the standard output)")) << devices.output;
    EXPECT_FALSE (juce::File ("/dev/stdout.wav").exists());

    // audio is not written to a terminal (script gives the command one)
    ChildSetup terminal;
    // script runs the tool with a terminal as its stdout; -e passes on the tool's exit status, and
    // the typescript goes to /dev/null. The macro is joined into the single-quoted string by
    // literal concatenation.
    terminal.arguments = { "script", "-qec", "'" ONDREL_RENDER_PATH "' --demo -", "/dev/null" };
    terminal.errors = ChildStream::intoOutput();
    const auto run = runChild (terminal);
    ASSERT_NE (run.end, ChildRun::End::notStarted) << describe (run);
    // A timeout would mean the tool waited at the terminal instead of refusing.
    ASSERT_NE (run.end, ChildRun::End::timedOut) << run.out;
    const auto output = juce::String::fromUTF8 (run.out.data(), static_cast<int> (run.out.size()));
    EXPECT_EQ (exitStatus (run), 1);
    EXPECT_TRUE (output.contains ("the standard output (-) is a terminal")) << output;
}

namespace
{
juce::MemoryBlock contentsOf (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return data;
}

/** The RIFF and data chunk sizes of a WAV file's first 44 bytes. */
std::pair<juce::uint32, juce::uint32> headerSizes (const juce::File& file)
{
    const auto data = contentsOf (file);

    // A file shorter than the canonical 44-byte header yields {0, 0}.
    if (data.getSize() < 44)
        return {};

    const auto* bytes = static_cast<const char*> (data.getData());
    // Offset 4 holds the RIFF chunk size and offset 40 the data chunk size in the canonical
    // header.
    return { juce::ByteOrder::littleEndianInt (bytes + 4), juce::ByteOrder::littleEndianInt (bytes + 40) };
}
} // namespace

TEST_F (RenderTest, StandardOutputToAFileIsTheFileANamedOutputGets)
{
    writeInt24 (file ("in.wav"), quietLoudPassages (2, 48000, 48000.0, 74), 48000.0);
    // The named-file renders that each standard-output result must match byte for byte.
    ASSERT_EQ (runShell (folder, "ondrel-render --quiet in.wav alone.wav && ondrel-render --quiet in.wav alone.flac"), 0);

    struct Case
    {
        const char* command;
        const char* output;
        const char* before; // what the shell writes around the render in the same file
        const char* after;
        const char* sameAs;
    };
    // In the third case the shell writes abc, the tool writes into the same open file, and then
    // xyz follows. The result must be abc, then alone.wav's exact bytes, then xyz, so the finished
    // header describes the audio from where the tool began writing.
    const Case cases[] {
        { "sox -V1 in.wav -t wav - | ondrel-render - - --quiet > out.wav", "out.wav", "", "", "alone.wav" },
        { "ondrel-render in.wav - --format flac --quiet > out.flac", "out.flac", "", "", "alone.flac" },
        { "{ printf abc && ondrel-render - - --quiet < in.wav && printf xyz; } > out.bin", "out.bin", "abc", "xyz", "alone.wav" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.command);
        ASSERT_EQ (runShell (folder, c.command), 0);

        const auto named = contentsOf (file (c.sameAs));
        juce::MemoryBlock expected (c.before, std::strlen (c.before));
        expected.append (named.getData(), named.getSize());
        expected.append (c.after, std::strlen (c.after));
        EXPECT_TRUE (contentsOf (file (c.output)) == expected) << "not the bytes of " << c.sameAs;
    }

    // read back cleanly: no damage warning, the whole length and no more
    for (const auto* name : { "out.wav", "out.flac" })
    {
        SCOPED_TRACE (name);
        EXPECT_EQ (runShell (folder, "ondrel-render --analyse --quiet " + juce::String (name)), 0);
        // soxi -s reports samples per channel: one second at 48000 Hz.
        EXPECT_EQ (runShell (folder, "test \"$(soxi -s " + juce::String (name) + ")\" = 48000"), 0);
        // ffprobe must agree on the length, so no trailing bytes were read as audio.
        EXPECT_EQ (runShell (folder, "test \"$(ffprobe -v error -show_entries stream=duration_ts -of csv=p=0 " + juce::String (name) + ")\" = 48000"), 0);
    }
}

TEST_F (RenderTest, StandardOutputThatCannotSeekBackGetsTheStreamingHeader)
{
    writeInt24 (file ("in.wav"), quietLoudPassages (2, 4800, 48000.0, 75), 48000.0);

    // a pipe, and a file opened for appending, whose writes all go to its end
    for (const auto* command : { "ondrel-render - - --quiet < in.wav | cat > out.wav", "ondrel-render - - --quiet < in.wav >> out.wav" })
    {
        SCOPED_TRACE (command);
        file ("out.wav").deleteFile();
        ASSERT_EQ (runShell (folder, command), 0);
        // With no way back, both size fields keep 0xffffffff.
        EXPECT_EQ (headerSizes (file ("out.wav")), std::make_pair (0xffffffffu, 0xffffffffu));
    }
}
