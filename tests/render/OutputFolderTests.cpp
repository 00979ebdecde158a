// The batch's output folder, and the README's examples run as a user types them.

#include "RenderTestSupport.h"

using namespace ondrel::test;

namespace
{
/** Every line of the documentation's shell code blocks that runs ondrel-render. */
juce::StringArray documentedCommands()
{
    const juce::File root (ONDREL_SOURCE_DIR);
    juce::Array<juce::File> pages { root.getChildFile ("README.md") };
    // The documentation pages are searched recursively for .md files, and the README is searched
    // as well.
    pages.addArray (root.getChildFile ("docs").findChildFiles (juce::File::findFiles, true, "*.md"));
    juce::StringArray commands;

    for (const auto& page : pages)
    {
        auto inShellBlock = false;

        for (const auto& line : juce::StringArray::fromLines (page.loadFileAsString()))
        {
            // A fence opens a block only when no block is open and the fence is exactly ```sh; any
            // other fence closes an open block. So ```bash opens nothing, and a plain ``` after
            // ```sh closes it.
            if (line.startsWith ("```"))
                inShellBlock = ! inShellBlock && line.trim() == "```sh";
            else if (inShellBlock && line.startsWith ("ondrel-render "))
                commands.add (line);
        }
    }

    // Only lines that begin with "ondrel-render " are kept, so indented lines are skipped.
    return commands;
}
} // namespace

TEST_F (RenderTest, OutputFolderIsCreatedWithItsParents)
{
    writeInt24 (file ("a.wav"), sine (2, 48000, 48000.0, -20.0), 48000.0);
    ASSERT_TRUE (file ("taken").replaceWithText ("a file"));

    // Neither new nor new/deeper exists yet; both must be created.
    const auto run = runTool ({ path ("a.wav"), "--output-dir", path ("new/deeper"), "--quiet" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_EQ (fileNames (file ("new/deeper")), juce::StringArray ({ "a.wav" }));

    // taken is a regular file, so it cannot serve as the output folder.
    const auto onFile = runTool ({ path ("a.wav"), "--output-dir", path ("taken"), "--quiet" });
    EXPECT_EQ (onFile.exitCode, 1);
    EXPECT_TRUE (onFile.output.contains ("is not a folder")) << onFile.output;

    // a plan that cannot run leaves no folder behind
    const auto clash = runTool ({ path ("a.wav"), path ("a.wav"), "--output-dir", path ("unused"), "--quiet" });
    EXPECT_EQ (clash.exitCode, 1);
    EXPECT_FALSE (file ("unused").exists());
}

TEST_F (RenderTest, ReadmeExamplesRunAsWritten)
{
    const auto commands = documentedCommands();
    // The floor of five stops a broken fence parser from passing by finding no commands.
    ASSERT_GE (commands.size(), 5) << "no ondrel-render examples found in the README";

    const auto tool = juce::File (ONDREL_RENDER_PATH);
    // The built tool's folder comes first, so a bare ondrel-render resolves to it; "/usr/bin:/bin"
    // is used when PATH is unset.
    const auto searchPath = tool.getParentDirectory().getFullPathName() + ":" + juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/bin:/bin");

    for (const auto& command : commands)
    {
        SCOPED_TRACE (command);

        // a fresh folder with the inputs the examples name
        const auto work = folder.getChildFile ("example").getNonexistentSibling();
        ASSERT_TRUE (work.createDirectory());
        // Three seconds at 44100 Hz, with a different seed for each file; the scaled ones are
        // quieter programme material.
        writeInt24 (work.getChildFile ("mix.wav"), programme (2, 3 * 44100, 44100.0, 1), 44100.0);
        writeInt24 (work.getChildFile ("mix.flac"), programme (2, 3 * 44100, 44100.0, 2), 44100.0);
        writeInt24 (work.getChildFile ("01 opening.wav"), scaled (programme (2, 3 * 44100, 44100.0, 3), 0.1), 44100.0);
        writeInt24 (work.getChildFile ("02 single.flac"), programme (2, 3 * 44100, 44100.0, 4), 44100.0);
        writeInt24 (work.getChildFile ("03 ballad.wav"), scaled (programme (2, 3 * 44100, 44100.0, 5), 0.3), 44100.0);

        juce::ChildProcess shell;
        ASSERT_TRUE (shell.start (juce::StringArray { "/usr/bin/env", "PATH=" + searchPath, "/bin/sh", "-c",
                                                      "cd '" + work.getFullPathName() + "' && " + command }));
        const auto output = shell.readAllProcessOutput();
        // Allows each example up to 120 seconds.
        ASSERT_TRUE (shell.waitForProcessToFinish (120000));
        EXPECT_EQ (shell.getExitCode(), 0u) << output;
    }
}
