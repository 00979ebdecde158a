// ondrel-render in a pipeline: "-" as input and output, end to end with sox, and
// the same bits as rendering the files.

#include "RenderTestSupport.h"

#include <sys/stat.h>

using namespace ondrel::test;

namespace
{
/** Runs a bash command line (pipefail) in the folder, with ondrel-render on the PATH; its exit status. */
int runShell (const juce::File& folder, const juce::String& commandLine)
{
    juce::ChildProcess shell;
    const auto toolFolder = juce::File (ONDREL_RENDER_PATH).getParentDirectory().getFullPathName();

    if (! shell.start (juce::StringArray { "/bin/bash", "-c", "set -o pipefail && cd \"$1\" && PATH=\"$2:$PATH\" && " + commandLine,
                                           "sh", folder.getFullPathName(), toolFolder }))
        return -1;

    const auto output = shell.readAllProcessOutput();
    shell.waitForProcessToFinish (60000);
    EXPECT_TRUE (output.isEmpty() || ! output.contains ("ondrel-render:")) << output;
    return static_cast<int> (shell.getExitCode());
}
} // namespace

TEST_F (RenderTest, PipesInAndOutGiveTheSameBitsAsFiles)
{
    writeInt24 (file ("in.wav"), programme (2, 48000, 48000.0, 70), 48000.0);
    writeInt24 (file ("in.flac"), programme (2, 48000, 48000.0, 70), 48000.0);

    struct Case
    {
        const char* pipeline;
        const char* alone; // the same render from and to files
    };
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
        file ("piped.wav").deleteFile();
        ASSERT_EQ (runShell (folder, c.pipeline), 0);
        ASSERT_EQ (runShell (folder, "ondrel-render --quiet --force " + juce::String (c.alone)), 0);

        const auto piped = readInt24 (file ("piped.wav"));
        ASSERT_EQ (piped.samples.size(), 2u);
        EXPECT_EQ (piped.samples, readInt24 (file ("alone.wav")).samples);
    }

    EXPECT_EQ (fileNames (folder), juce::StringArray ({ "alone.wav", "in.flac", "in.wav", "piped.wav" })) << "something was left behind";
}

TEST_F (RenderTest, ReportGoesToStderrWhenTheAudioGoesToStdout)
{
    writeInt24 (file ("in.wav"), programme (2, 48000, 48000.0, 71), 48000.0);
    ASSERT_EQ (runShell (folder, "ondrel-render in.wav - --json 2> report.json | sox -V1 -t wav - -b 24 out.wav"), 0);
    EXPECT_EQ (readInt24 (file ("out.wav")).samples[0].size(), 48000u);
    EXPECT_EQ (juce::JSON::parse (file ("report.json")).getProperty ("output", {}).toString(), "standard output");
}

TEST_F (RenderTest, OutputThatIsNotARegularFileIsRefused)
{
    writeInt24 (file ("in.wav"), programme (2, 4800, 48000.0, 72), 48000.0);
    ASSERT_EQ (mkfifo (path ("fifo.wav").toRawUTF8(), 0644), 0);

    const auto run = runTool ({ path ("in.wav"), path ("fifo.wav"), "--force" });
    EXPECT_EQ (run.exitCode, 1);
    EXPECT_TRUE (run.output.contains ("ondrel-render: " + path ("fifo.wav") + " is not a regular file")) << run.output;
}
